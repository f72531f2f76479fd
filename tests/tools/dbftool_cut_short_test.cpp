// dbftool and a list whose worker table was cut short (its header counts rows the file lacks):
// every command that reads leaves table and index files as they were, intact or cut short;
// info shows both counts; the commands that write refuse such a table unless --repair is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

const fs::path kSample = fs::path(LB_SOURCE_DIR) / "samples/newer";

uint32_t Le(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value * 256 + static_cast<uint8_t>(bytes[at + i]);
  return value;
}

class DbftoolCutShort : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"DSKKAR0593.DBF", "DSKWOR0593.DBF"}) fs::copy_file(kSample / name, FFolder / name);
    const TRun index = Dbftool({"index", "create", Worker().string(), "--tag", "BYID", "--expr", "DSW_ID"});
    ASSERT_EQ(index.Status, 0) << index.Err;
    const std::string bytes = ReadFile(Worker());
    FCounted = Le(bytes, 4, 4);
    ASSERT_GT(FCounted, 2u);
  }
  fs::path Worker() const { return FFolder / "DSKWOR0593.DBF"; }
  // Leaves the worker table with its first two rows, its header as it was.
  void CutShort() {
    std::string bytes = ReadFile(Worker());
    bytes.resize(Le(bytes, 8, 2) + 2 * Le(bytes, 10, 2));
    WriteFile(Worker(), bytes);
  }
  // Every file of the list's folder.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(FFolder.Path()))
      files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
  }

  TTempFolder FFolder;
  uint32_t FCounted = 0;
};

TEST_F(DbftoolCutShort, CommandsThatReadLeaveEveryFileAsItWas) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut short" : "intact");
    if (cut) CutShort();
    const auto before = Files();
    const std::string table = Worker().string();
    const std::vector<std::vector<std::string>> commands = {
        {"info", table},
        {"dump", table},
        {"dump", table, "--format", "csv", "--index", "BYID"},
        {"find", table, "--index", "BYID", "--partial", "0"},
        {"eval", table, "DSW_ID", "--record", "1"},
        {"index", "list", table},
        {"index", "keys", table, "--tag", "BYID"},
        {"index", "check", table},
        {"list", "check", table},
        {"list", "totals", FFolder.Path().string()},
    };
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0] + " " + command[1]);
      (void)Dbftool(command);
      EXPECT_EQ(Files(), before);
    }
  }
}

TEST_F(DbftoolCutShort, InfoGivesTheHeadersCountAndTheFilesCount) {
  CutShort();
  const json info = ParseJson(Dbftool({"info", Worker().string()}));
  EXPECT_EQ(info["header_record_count"], FCounted);
  EXPECT_EQ(info["file_record_count"], 2);
  EXPECT_EQ(info["record_count"], 2) << "the records that read";
}

TEST_F(DbftoolCutShort, CommandsThatWriteRefuseItUnlessRepairIsGiven) {
  CutShort();
  const std::string table = Worker().string();
  const std::string refusal = "dbftool: \"" + table + "\" holds 2 of the " + std::to_string(FCounted) +
                              " records its header counts; nothing was written (--repair writes it, "
                              "storing the count it holds).\n";
  const auto before = Files();
  const std::vector<std::vector<std::string>> commands = {
      {"append", table, "DSW_ID=1"},
      {"set", table, "1", "DSW_DD=30"},
      {"delete", table, "1"},
      {"pack", table},
      {"index", "create", table, "--tag", "BYDD", "--expr", "DSW_DD"},
      {"index", "rebuild", table},
      {"list", "totals", FFolder.Path().string(), "--write"},
      {"list", "totals", FFolder.Path().string(), "--write", "--shares"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const TRun run = Dbftool(command);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, refusal);
    EXPECT_EQ(Files(), before);
  }

  const TRun repaired = Dbftool({"delete", table, "2", "--repair"});
  ASSERT_EQ(repaired.Status, 0) << repaired.Err;
  const std::string bytes = ReadFile(Worker());
  EXPECT_EQ(Le(bytes, 4, 4), 2u) << "the first write stores the count the file holds";
  const json info = ParseJson(Dbftool({"info", table}));
  EXPECT_EQ(info["header_record_count"], 2);
  EXPECT_EQ(Dbftool({"pack", table}).Status, 0) << "a repaired table is whole";
}

// The totals of the two rows left would overwrite the header's count of the rows that are
// missing; as a repair they are written, and the worker table's count with them.
TEST_F(DbftoolCutShort, ListTotalsWriteAsARepairStoresTheWorkerTablesCount) {
  CutShort();
  const TRun run = Dbftool({"list", "totals", FFolder.Path().string(), "--write", "--repair"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(Le(ReadFile(Worker()), 4, 4), 2u);
  const json totals = ParseJson(Dbftool({"list", "totals", FFolder.Path().string()}));
  for (const json& total : totals) EXPECT_EQ(total["current"], total["computed"]) << total["field"];
  EXPECT_EQ(totals[0]["field"], "DSK_NUM");
  EXPECT_EQ(totals[0]["computed"], 2);
}

}  // namespace
