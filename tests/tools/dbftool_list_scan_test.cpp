// dbftool list scan: one JSON object or CSV line per list under a folder, in the walk's order
// whatever the threads, a list that cannot be read as a line that says why, and a folder that
// is not there refused.
#include <gtest/gtest.h>

#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

// Sample tables are copied out of this folder, so the scans below never touch the source tree.
const fs::path kSamples = fs::path(LB_SOURCE_DIR) / "samples";

// Two workshops' lists, and a month whose header table was lost.
void MakeTree(const TTempFolder& tree) {
  // Five files make three lists: alborz/05 and negin each get a header and a worker table, while
  // alborz/06 gets only the worker table renamed for month 06, so the header DSKKAR0693.DBF it
  // needs is absent.
  for (const auto& [from, to] : {std::pair{"newer/DSKKAR0593.DBF", "alborz/05/DSKKAR0593.DBF"},
                                 std::pair{"newer/DSKWOR0593.DBF", "alborz/05/DSKWOR0593.DBF"},
                                 std::pair{"newer/DSKWOR0593.DBF", "alborz/06/DSKWOR0693.DBF"},
                                 std::pair{"older/DSKKAR0592.DBF", "negin/DSKKAR0592.DBF"},
                                 std::pair{"older/DSKWOR0592.DBF", "negin/DSKWOR0592.DBF"}}) {
    // copy_file creates no folders, so each target's parent is made first.
    fs::create_directories((tree.Path() / to).parent_path());
    fs::copy_file(kSamples / from, tree.Path() / to);
  }
}

TEST(DbftoolListScanTest, PrintsOneObjectPerListInTheWalksOrder) {
  TTempFolder tree;
  MakeTree(tree);
  // The same three objects are expected with one thread and with two, so the order must come from
  // the walk, not from which thread finishes first.
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(threads);
    const json lists = ParseJson(Dbftool({"list", "scan", tree.Path().string(), "--threads", threads}));
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0], json::parse(R"({
      "folder": "alborz/05", "header": "DSKKAR0593.DBF", "worker": "DSKWOR0593.DBF",
      "workshop_code": "2100234512", "workshop_name": "شرکت ساختمانی البرز",
      "year": 1393, "month": 5, "list_no": "000000000001", "workers": 36,
      "insured_wages": 329576637, "total_due": 98872989, "errors": 0, "warnings": 0,
      "problem": ""})"));
    // The headerless list still gets its own object: its folder, an empty header, null counts and
    // a problem that names the missing file.
    EXPECT_EQ(lists[1]["folder"], "alborz/06");
    EXPECT_EQ(lists[1]["header"], "");
    EXPECT_EQ(lists[1]["errors"], nullptr);
    EXPECT_EQ(lists[1]["problem"], "The header table DSKKAR0693.DBF is missing.");
    EXPECT_EQ(lists[2]["workshop_name"], "تولیدی پوشاک نگین");
  }
}

TEST(DbftoolListScanTest, PrintsCsvWithTheSameColumns) {
  TTempFolder tree;
  MakeTree(tree);
  const TRun run = Dbftool({"list", "scan", tree.Path().string(), "--format", "csv"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Lines end in CRLF; a list that was read ends in a comma for its empty problem, and alborz/06
  // fills only folder, worker and problem.
  EXPECT_EQ(run.Out,
            "folder,header,worker,workshop_code,workshop_name,year,month,list_no,workers,"
            "insured_wages,total_due,errors,warnings,problem\r\n"
            "alborz/05,DSKKAR0593.DBF,DSKWOR0593.DBF,2100234512,شرکت ساختمانی البرز,1393,5,"
            "000000000001,36,329576637,98872989,0,0,\r\n"
            "alborz/06,,DSKWOR0693.DBF,,,,,,,,,,,The header table DSKKAR0693.DBF is missing.\r\n"
            "negin,DSKKAR0592.DBF,DSKWOR0592.DBF,1400567823,تولیدی پوشاک نگین,1392,5,"
            "000000000001,24,169839945,50951984,0,0,\r\n");
}

TEST(DbftoolListScanTest, RefusesAFolderThatIsNotThere) {
  TTempFolder tree;
  // The path lies inside a fresh temporary folder and is never created.
  const TRun run = Dbftool({"list", "scan", (tree / "nowhere").string()});
  EXPECT_EQ(run.Status, 1);
  // Exit status 1, the path quoted in the message, and nothing on standard output.
  EXPECT_EQ(run.Err, "dbftool: No such folder: \"" + (tree / "nowhere").string() + "\".\n");
  EXPECT_EQ(run.Out, "");
}

}  // namespace
