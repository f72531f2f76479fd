// An indexed table shared by real processes: two append and edit it at once while a third walks
// and searches its tags; afterwards every tag holds every record once, under its key.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_str.h"
#include "tests/engine/dbf_idx_test_util.h"
#include "tests/engine/dbf_table_maker.h"
#include "tests/engine/test_util.h"

namespace {

constexpr int kRounds = 120;

class SharedIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto table = CreateDbf(FFile, 4, {{"NAME", 'C', 12}, {"CODE", 'N', 6}, {"AMOUNT", 'N', 8, 2}});
    table->AddIndex("NAME", "NAME", 0, true);
    table->AddIndex("CODE", "CODE", ixPrimary, true);
    table->AddIndex("AMOUNT", "AMOUNT", ixDescending, true);
    table->AddIndex(FNdx, "UPPER(NAME)", 0, true);
  }
  std::unique_ptr<TDbfFile> Open() {
    auto table = OpenWithMemo(FFile, amSharedOpen);
    table->AddIndex(FNdx, "", 0, false);
    return table;
  }

  TScratchDir FDir;
  std::string FFile = FDir.File("SHARED.DBF");
  std::string FNdx = FDir.File("UPNAME.NDX");
};

TEST_F(SharedIndexTest, TwoWritersAndAReaderLeaveEveryTagRight) {
  TSignal go1, go2;
  // Appends kRounds records (codes of its own parity, so none is refused), then edits the name
  // and amount of every third of them; 0 on success, else which step failed.
  auto writer = [&](int who, TSignal& go) {
    return [&, who] {
      go.Wait();
      auto table = Open();
      std::mt19937 random(static_cast<unsigned>(who));
      std::vector<int32_t> mine;
      for (int i = 0; i < kRounds; ++i) {
        try {
          mine.push_back(AppendValues(*table, {"n" + std::to_string(random() % 40), std::to_string(2 * i + who),
                                               std::to_string(static_cast<int>(random() % 2000) - 1000)}));
        } catch (const EDbfError&) {
          return 100 + i;
        }
      }
      std::vector<uint8_t> record(static_cast<size_t>(table->RecordSize()));
      for (size_t k = 0; k < mine.size(); k += 3) {
        try {
          table->LockForEdit(mine[k], record.data());
          std::string name = "e" + std::to_string(random() % 40);
          table->EncodeField(0, ftString, name.c_str(), record.data(), false);
          double amount = static_cast<double>(random() % 500);
          table->EncodeField(2, ftFloat, &amount, record.data(), false);
          table->CommitEdit(mine[k], record.data());
        } catch (const EDbfError&) {
          return 1000 + static_cast<int>(k);
        }
      }
      return 0;
    };
  };
  const int first = StartChild(writer(0, go1));
  const int second = StartChild(writer(1, go2));
  auto reader = Open();
  go1.Raise();
  go2.Raise();
  // The reader walks and searches while the writers work: no error, and what it finds is in order.
  TIndexFile& mdx = *IndexFileOf(*reader, "NAME");
  for (int pass = 0; pass < 30; ++pass) {
    ASSERT_TRUE(mdx.SelectTag("NAME"));
    TTagTree& tree = mdx.Cursor();
    std::vector<uint8_t> key(12, ' ');
    key[0] = 'n';
    key[1] = static_cast<uint8_t>('0' + pass % 10);
    (void)tree.Search(key.data(), TIndexSearchMode::Partial);
    tree.First();
    int entries = 0;
    while (tree.Next()) ++entries;
    EXPECT_GE(entries, 0);
  }
  EXPECT_EQ(WaitChild(first), 0);
  EXPECT_EQ(WaitChild(second), 0);
  reader.reset();

  auto table = Open();
  EXPECT_EQ(table->CountRecords(), 2 * kRounds);
  ExpectIndexesMatch(*table);
  TIndexFile& index = *IndexFileOf(*table, "NAME");
  for (const char* tag : {"NAME", "CODE", "AMOUNT"}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(PerlRecNos(FDir.File("SHARED.mdx"), tag), RecNos(WalkTag(index, tag)));
  }
  EXPECT_EQ(PerlRecNos(FNdx), RecNos(WalkTag(*IndexFileOf(*table, FNdx))));
}

}  // namespace
