// A pack stopped dead at each of its operating-system calls in turn (a child process that exits
// at the Nth call) leaves a table that opens with either all its old records or exactly the
// packed ones, memos readable and right, and no copy of the pack's left beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/dbf_memo.h"
#include "tests/engine/dying_os.h"
#include "tests/engine/dbf_table_maker.h"
#include "tests/engine/test_util.h"

namespace {

struct Row {
  std::string Name, Memo;
  bool operator==(const Row&) const = default;
};

std::vector<Row> LiveRows(TDbfFile& table, bool withDeleted) {
  std::vector<Row> rows;
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  for (int32_t i = 1; i <= table.CountRecords(); ++i) {
    table.ReadRecordAt(i, record.data());
    if (record[0] == '*' && !withDeleted) continue;
    rows.push_back({StringValue(table, i, 0), MemoText(table, i, 1)});
  }
  return rows;
}

class PackCrashTest : public ::testing::TestWithParam<int> {};

TEST_P(PackCrashTest, TableOpensWholeAfterAStopAtAnyStep) {
  const int level = GetParam();
  std::vector<Row> all, packed;
  TScratchDir dir;
  const std::string name = dir.File("DSKWOR.DBF");
  const int steps = StopAtEveryStep(
      [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) std::filesystem::remove(entry.path());
        auto table = CreateDbf(name, level, {{"NAME", 'C', 8}, {"NOTE", 'M', level == 25 ? 4 : 10}});
        for (int i = 0; i < 6; ++i) {
          AppendValues(*table, {"r" + std::to_string(i), std::string(100 + 300 * i, 'a' + i)}, i % 3 == 0);
        }
        table.reset();
        if (all.empty()) {
          table = OpenWithMemo(name);
          all = LiveRows(*table, true);
          packed = LiveRows(*table, false);
        }
      },
      [&](DyingOs& os) {
        auto table = OpenWithMemo(name);
        TOsServicesOverride use(os);
        table->PackFile();
      },
      [&](bool completed) {
        auto table = OpenWithMemo(name);
        // The open for writing finished or cleared what the pack left: no copy stays behind.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
          const std::string file = entry.path().filename().string();
          EXPECT_TRUE(file.rfind("DSKWOR.", 0) == 0 && file.find(".pack") == std::string::npos) << file;
        }
        std::vector<Row> rows = LiveRows(*table, true);
        EXPECT_TRUE(rows == all || rows == packed) << "records " << rows.size();
        if (completed) {
          EXPECT_EQ(rows, packed);
        }
      });
  EXPECT_GT(steps, 10) << "the pack was stopped at every one of its steps";
}

INSTANTIATE_TEST_SUITE_P(Levels, PackCrashTest, ::testing::Values(3, 4, 25),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
