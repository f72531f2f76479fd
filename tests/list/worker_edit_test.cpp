// Hiring and leaving through list/: a removal undone and an add undone leave the list as it
// was, the totals following each step; a pack leaves no deleted record; the form computes the
// dependent amounts under the year's ceiling.
#include <gtest/gtest.h>

#include <filesystem>

#include "list/totals.h"
#include "list/worker_edit.h"

namespace fs = std::filesystem;

namespace {

class WorkerEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "workeredit-XXXXXX").string();
    Folder = mkdtemp(pattern.data());
    const fs::path samples = fs::path(LB_SOURCE_DIR) / "samples/newer";
    for (const char* name : {"DSKKAR0593.DBF", "DSKWOR0593.DBF"}) fs::copy_file(samples / name, Folder / name);
    Files = {(Folder / "DSKKAR0593.DBF").string(), (Folder / "DSKWOR0593.DBF").string()};
  }
  void TearDown() override { fs::remove_all(Folder); }

  void ExpectTotalsOfTheRows() const {
    for (const TListTotal& total : ComputeTotals(ReadListPair(Files)))
      EXPECT_FALSE(total.Differs()) << total.HeaderField;
  }
  int Workers() const { return static_cast<int>(ComputeTotals(ReadListPair(Files))[0].Computed); }

  fs::path Folder;
  TListPairFiles Files;
};

const TWorkerValues kWorker = {
    {"DSW_ID1", "12345678"}, {"DSW_FNAME", "مریم"}, {"DSW_LNAME", "کریمی"}, {"DSW_SEX", "زن"},
    {"DSW_NAT", "ايراني"},   {"DSW_DD", "31"},      {"DSW_ROOZ", "100000"}, {"DSW_JOB", "123456"},
    {"PER_NATCOD", "0012345679"}};

TEST_F(WorkerEditTest, RemovalAndAddAreUndoneAndAPackLeavesNoDeletedRecord) {
  const int before = Workers();
  const TWorkerMention removed = RemoveWorker(Files, 2, true);
  EXPECT_EQ(removed.RecNo, 2);
  EXPECT_EQ(Workers(), before - 1);
  ExpectTotalsOfTheRows();
  RestoreWorker(Files, 2, true);
  EXPECT_EQ(Workers(), before);
  ExpectTotalsOfTheRows();

  const TAddedWorker added = AddWorker(Files, kWorker, true);
  ASSERT_EQ(added.RecNo, before + 1) << (added.Check.Findings.empty() ? "" : added.Check.Findings[0].MessageEn);
  ExpectTotalsOfTheRows();
  RemoveWorker(Files, added.RecNo, true);  // the add undone
  RemoveWorker(Files, 5, true);
  ExpectTotalsOfTheRows();

  EXPECT_EQ(PackWorkers(Files), 2);
  const TListTableData workers = TListTableData::Read(Files.WorkerFile);
  EXPECT_EQ(workers.RecordCount(), before - 1);
  for (int r = 1; r <= workers.RecordCount(); ++r) EXPECT_FALSE(workers.Deleted(r)) << r;
  ExpectTotalsOfTheRows();
  EXPECT_THROW(RemoveWorker(Files, before, false), std::runtime_error);
}

// The sample's year, 1393, given a ceiling: benefits beyond what it leaves are not insured,
// but the total keeps them.
TEST_F(WorkerEditTest, TheFormComputesTheAmountsUnderTheCeiling) {
  TWageTable wages;
  wages.Set(1393, {50000, 4000000});
  const TNewWorker form(Files, wages);
  TWorkerValues values = kWorker;
  values["DSW_MAZ"] = "2,000,000";
  const TNewWorkerCheck check = form.Check(values);
  EXPECT_FALSE(check.HasError());
  EXPECT_EQ(check.Values.at("DSW_MAH"), "3100000");
  EXPECT_EQ(check.Values.at("DSW_MAZ"), "900000");
  EXPECT_EQ(check.Values.at("DSW_MASH"), "4000000");
  EXPECT_EQ(check.Values.at("DSW_TOTL"), "5100000");
  EXPECT_EQ(check.Values.at("DSW_BIME"), "280000");
  EXPECT_EQ(check.Values.at("DSW_MM"), "5");
  EXPECT_EQ(check.Values.at("DSW_LNAME"), "کریمی");
  for (const TFinding& f : check.Findings) EXPECT_NE(f.Severity, TSeverity::Error) << f.MessageEn;
}

}  // namespace
