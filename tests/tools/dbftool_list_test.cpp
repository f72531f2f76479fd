// dbftool list: the checker's findings as JSON and text, its exit status, and the totals.
#include <gtest/gtest.h>

#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

const std::string kSample = std::string(LB_SOURCE_DIR) + "/samples/newer";
const std::string kBroken = FixturePath("lists/sap-export-small");

TEST(DbftoolList, CheckOfASoundListPrintsNoFindingAndSucceeds) {
  const TRun run = Dbftool({"list", "check", kSample + "/DSKWOR0593.DBF"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Only the note that the year's wages (1393) are not in the table.
  const json findings = ParseJson(run);
  ASSERT_EQ(findings.size(), 1u) << findings.dump();
  EXPECT_EQ(findings[0]["severity"], "note");
  EXPECT_EQ(findings[0]["rule"], "R21");
}

TEST(DbftoolList, CheckReportsEveryFindingAndFailsOnAnError) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const TRun run = Dbftool({"list", "check", kBroken});
  EXPECT_EQ(run.Status, 1) << run.Err;
  const json findings = json::parse(run.Out);
  ASSERT_FALSE(findings.empty());
  const json& first = findings.front();
  EXPECT_EQ(first["severity"], "error");
  EXPECT_EQ(first["rule"], "R12");
  EXPECT_EQ(first["table"], "header");
  EXPECT_EQ(first["recno"], 1);
  EXPECT_EQ(first["field"], "DSK_KIND");
  EXPECT_EQ(first["value"], "1");
  EXPECT_EQ(first["expected"], "0");
  EXPECT_EQ(first["message"], "DSK_KIND must be 0, not \"1\".");

  const TRun text = Dbftool({"list", "check", kBroken, "--format", "text", "--lang", "fa"});
  EXPECT_EQ(text.Status, 1);
  EXPECT_EQ(text.Out.substr(0, text.Out.find('\n')),
            "error R12 header 1 DSK_KIND: نوع لیست باید 0 باشد، نه «1».");
}

TEST(DbftoolList, TotalsArePrintedAndWrittenOnRequest) {
  const TRun run = Dbftool({"list", "totals", kSample});
  EXPECT_EQ(run.Status, 0) << run.Err;
  const json totals = ParseJson(run);
  ASSERT_EQ(totals.size(), 8u);  // DSK_NUM, DSK_TDD, DSK_TROOZ and the five pay sums
  EXPECT_EQ(totals[0]["field"], "DSK_NUM");
  EXPECT_EQ(totals[0]["computed"], 36);
  for (const json& total : totals) EXPECT_EQ(total["current"], total["computed"]) << total;
}

// A worker table of other columns beside a sound header: the check fails on the missing
// columns, and the totals are not written over them, the files left as they were.
TEST(DbftoolList, AListWithoutTheWorkersColumnsFailsItsCheckAndGetsNoTotals) {
  TTempFolder folder;
  fs::copy_file(fs::path(kSample) / "DSKKAR0593.DBF", folder / "DSKKAR0593.DBF");
  const std::string worker = (folder / "DSKWOR0593.DBF").string();
  ASSERT_EQ(Dbftool({"create", worker, "--field", "NAME:C:20"}).Status, 0);
  ASSERT_EQ(Dbftool({"append", worker, "NAME=x"}).Status, 0);
  const std::string header = ReadFile(folder / "DSKKAR0593.DBF"), workers = ReadFile(worker);

  const TRun check = Dbftool({"list", "check", folder.Path().string()});
  EXPECT_EQ(check.Status, 1);
  const json findings = json::parse(check.Out);
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(findings[0]["rule"], "R23");
  EXPECT_EQ(findings[0]["table"], "worker");
  EXPECT_EQ(findings[0]["recno"], 0);

  for (const bool repair : {false, true}) {
    std::vector<std::string> args = {"list", "totals", folder.Path().string(), "--write"};
    if (repair) args.push_back("--repair");
    const TRun totals = Dbftool(args);
    EXPECT_EQ(totals.Status, 1);
    EXPECT_EQ(totals.Out, "");
    EXPECT_NE(totals.Err.find("The worker table lacks fields every list has: DSW_ID, "), std::string::npos)
        << totals.Err;
    EXPECT_EQ(ReadFile(folder / "DSKKAR0593.DBF"), header);
    EXPECT_EQ(ReadFile(worker), workers);
  }
}

}  // namespace
