// dbftool list next / add / remove: next month's pair from both samples and the real list
// (month 12 to 1, a leaver dropped, a hire kept, a worker without days, totals equal to the
// rows, no R1-R5 error), read back by dbfread and python3-dbf; a worker added and removed with
// the totals following, and nothing written for a worker with an error.
#include <gtest/gtest.h>

#include <set>

#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

// A copy of a list pair in a temporary folder; the wage file is one of the test's own.
class ListCycle : public ::testing::Test {
protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", (Config.Path()).c_str(), 1); }

  fs::path Copy(const fs::path& from) {
    for (const auto& entry : fs::directory_iterator(from))
      fs::copy_file(entry.path(), Folder / entry.path().filename());
    return Folder.Path();
  }
  static fs::path FileOf(const fs::path& folder, const std::string& word) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name.find(word) != std::string::npos && entry.is_regular_file()) return entry.path();
    }
    return {};
  }
  // The records' values as dbftool reads them; with `deleted` the deleted ones too.
  static json Records(const fs::path& table, bool deleted = false) {
    std::vector<std::string> args{"dump", table.string()};
    if (deleted) args.push_back("--deleted");
    json values = json::array();
    for (const json& record : ParseJson(Dbftool(args))) values.push_back(record["values"]);
    return values;
  }
  static void Set(const fs::path& table, int recNo, const std::string& assignment) {
    const TRun run = Dbftool({"set", table.string(), std::to_string(recNo), assignment});
    ASSERT_EQ(run.Status, 0) << run.Err;
  }
  // Every header total equals the sum the rows give.
  static void ExpectTotalsOfTheRows(const fs::path& folder) {
    for (const json& total : ParseJson(Dbftool({"list", "totals", folder.string()})))
      EXPECT_EQ(total["current"], total["computed"]) << total.dump();
  }
  // The checker's findings by rule, and no error of R1 to R5.
  static std::multiset<std::string> Rules(const fs::path& folder) {
    const TRun run = Dbftool({"list", "check", folder.string()});
    std::multiset<std::string> rules;
    for (const json& f : json::parse(run.Out)) {
      rules.insert(f["rule"].get<std::string>());
      const std::string rule = f["rule"];
      const bool totalsOrSameAsHeader = rule == "R1" || rule == "R2" || rule == "R3" || rule == "R4" || rule == "R5";
      EXPECT_FALSE(f["severity"] == "error" && totalsOrSameAsHeader) << f.dump();
    }
    return rules;
  }
  // dbfread and python3-dbf read the table's values as dbftool does.
  static void ExpectOtherReadersAgree(const fs::path& table) {
    const json ours = Records(table);
    const json theirs = Dbfread(table, "cp1256")["records"];
    ASSERT_EQ(ours.size(), theirs.size()) << table;
    for (std::size_t i = 0; i < ours.size(); ++i)
      for (const auto& [name, value] : ours[i].items()) {
        json expected = theirs[i][name];
        if (expected.is_string()) {
          std::string text = expected;
          text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
          expected = text;
        }
        EXPECT_EQ(value.is_null() ? json("") : value, expected.is_null() ? json("") : expected)
            << table << " record " << i + 1 << " " << name;
      }
    const TRun dbf = Python(
        "import sys, dbf\n"
        "t = dbf.Table(sys.argv[1], codepage='cp1256'); t.open()\n"
        "print(sum(1 for r in t if not dbf.is_deleted(r)), sum(len(t.field_names) for r in t))\n",
        {table.string()});
    ASSERT_EQ(dbf.Status, 0) << dbf.Err;
    const std::size_t fields = ours.empty() ? 0 : ours[0].size();
    EXPECT_EQ(dbf.Out, std::to_string(ours.size()) + " " + std::to_string(ours.size() * fields) + "\n");
  }

  TTempFolder Folder, Config;
};

// Next month from both bundled samples: the month after, every worker carried with the month's
// days (31 in the sixth month) or 0, the header's totals those of the new rows.
TEST_F(ListCycle, NextMonthOfBothSamples) {
  for (const char* sample : {"newer", "older"}) {
    SCOPED_TRACE(sample);
    TTempFolder folder;
    for (const auto& entry : fs::directory_iterator(fs::path(LB_SOURCE_DIR) / "samples" / sample))
      fs::copy_file(entry.path(), folder / entry.path().filename().string());
    const json old = Records(FileOf(folder.Path(), "DSKWOR"));
    const json oldHeader = Records(FileOf(folder.Path(), "DSKKAR"))[0];
    const TRun run = Dbftool({"list", "next", folder.Path().string()});
    const json result = ParseJson(run);
    const int year = 1300 + oldHeader["DSK_YY"].get<int>();
    const int month = oldHeader["DSK_MM"].get<int>() + 1;
    const fs::path next = folder / (std::to_string(year) + "-0" + std::to_string(month));
    EXPECT_EQ(result["header"], (next / "DSKKAR00.DBF").string());
    EXPECT_EQ(result["month"], month);
    // Who left by the end of the old month is not carried; the rest are, in their order.
    const std::string monthEnd = std::to_string(year * 100 + month - 1) + "99";
    std::vector<int> leavers;
    json stayers = json::array();
    for (std::size_t i = 0; i < old.size(); ++i) {
      const std::string leaving = old[i].value("DSW_EDATE", "");
      if (!leaving.empty() && leaving <= monthEnd)
        leavers.push_back(static_cast<int>(i) + 1);
      else
        stayers.push_back(old[i]);
    }
    std::vector<int> leftOut;
    for (const json& w : result["left_out"]) leftOut.push_back(w["recno"]);
    EXPECT_EQ(leftOut, leavers);
    const json workers = Records(next / "DSKWOR00.DBF");
    ASSERT_EQ(workers.size(), stayers.size());
    for (std::size_t i = 0; i < workers.size(); ++i) {
      const json& w = workers[i];
      EXPECT_EQ(w["DSW_MM"], month);
      EXPECT_EQ(w["DSW_DD"].get<int>(), stayers[i]["DSW_DD"].get<int>() == 0 ? 0 : 31);
      EXPECT_EQ(w["DSW_ROOZ"], stayers[i]["DSW_ROOZ"]);
      EXPECT_EQ(w["DSW_FNAME"], stayers[i]["DSW_FNAME"]);
      EXPECT_EQ(w["DSW_MAH"], w["DSW_ROOZ"].get<int64_t>() * w["DSW_DD"].get<int64_t>());
    }
    const json header = Records(next / "DSKKAR00.DBF")[0];
    EXPECT_EQ(header["DSK_MM"], month);
    EXPECT_EQ(header["DSK_ID"], oldHeader["DSK_ID"]);
    EXPECT_EQ(header["DSK_LISTNO"], oldHeader["DSK_LISTNO"]);
    ExpectTotalsOfTheRows(next);
    Rules(next);
    EXPECT_EQ(Dbfread(next / "DSKWOR00.DBF", "cp1256")["fields"], Dbfread(FileOf(folder.Path(), "DSKWOR"), "cp1256")["fields"]);
    EXPECT_EQ(Dbfread(next / "DSKWOR00.DBF", "cp1256")["language_driver"], 0x7E);
    ExpectOtherReadersAgree(next / "DSKWOR00.DBF");
    ExpectOtherReadersAgree(next / "DSKKAR00.DBF");

    // A list is there now: not replaced without the go-ahead.
    const std::string before = ReadFile(next / "DSKWOR00.DBF");
    Set(next / "DSKWOR00.DBF", 1, "DSW_DD=1");
    const TRun again = Dbftool({"list", "next", folder.Path().string()});
    EXPECT_EQ(again.Status, 1);
    EXPECT_NE(again.Err.find("--force replaces it"), std::string::npos) << again.Err;
    EXPECT_EQ(Records(next / "DSKWOR00.DBF")[0]["DSW_DD"], 1);
    EXPECT_EQ(Dbftool({"list", "next", folder.Path().string(), "--force"}).Status, 0);
    EXPECT_EQ(ReadFile(next / "DSKWOR00.DBF"), before);
  }
}

// The last month of 1403 (a leap year, 30 days) to the first of 1404: a worker who left in it
// is dropped, one hired in it kept, one without days keeps none; the new year's minimum names
// everyone below it.
TEST_F(ListCycle, MonthTwelveToOneDropsTheLeaverAndKeepsTheHire) {
  const fs::path sample = Copy(fs::path(LB_SOURCE_DIR) / "samples/newer");
  const fs::path esfand = Folder / "esfand";
  ParseJson(Dbftool({"list", "next", sample.string(), "--year", "1403", "--month", "12", "--out", esfand.string()}));
  const fs::path workers = esfand / "DSKWOR00.DBF";
  EXPECT_EQ(Records(workers)[0]["DSW_DD"], 30);
  Set(workers, 1, "DSW_EDATE=14031215");  // left in the month
  Set(workers, 2, "DSW_SDATE=14031220");  // hired in it
  Set(workers, 3, "DSW_DD=0");
  Set(workers, 4, "DSW_EDATE=14040110");  // leaves in the next month: still carried
  ParseJson(Dbftool({"list", "totals", esfand.string(), "--write"}));
  const json old = Records(workers);

  const json result = ParseJson(Dbftool({"list", "next", esfand.string(), "--out", (Folder / "farvardin").string()}));
  EXPECT_EQ(result["year"], 1404);
  EXPECT_EQ(result["month"], 1);
  ASSERT_EQ(result["left_out"].size(), 1u);
  EXPECT_EQ(result["left_out"][0]["recno"], 1);
  EXPECT_EQ(result["left_out"][0]["insurance_no"], old[0]["DSW_ID1"]);
  EXPECT_EQ(result["minimum_daily_wage"], 3463656);

  const json now = Records(Folder / "farvardin" / "DSKWOR00.DBF");
  ASSERT_EQ(now.size(), old.size() - 1);
  EXPECT_EQ(now[0]["DSW_ID1"], old[1]["DSW_ID1"]);  // the hire
  EXPECT_EQ(now[0]["DSW_DD"], 31);
  EXPECT_EQ(now[1]["DSW_DD"], 0);                   // no days stays no days
  EXPECT_EQ(now[1]["DSW_MAH"], 0);
  EXPECT_EQ(now[2]["DSW_EDATE"], "14040110");
  std::set<int> below, expected;
  for (const json& w : result["below_minimum"]) below.insert(w["recno"].get<int>());
  for (std::size_t i = 0; i < now.size(); ++i) {
    EXPECT_EQ(now[i]["DSW_YY"], 4);
    if (now[i]["DSW_DD"] > 0 && now[i]["DSW_ROOZ"] < 3463656) expected.insert(static_cast<int>(i) + 1);
  }
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(below, expected);
  ExpectTotalsOfTheRows(Folder / "farvardin");
  EXPECT_EQ(Records(Folder / "farvardin" / "DSKKAR00.DBF")[0]["DSK_YY"], 4);
  ExpectOtherReadersAgree(Folder / "farvardin" / "DSKWOR00.DBF");
}

// The real 652-worker list of 1404/07: its leavers dropped, the rest carried into a month of 30
// days within the year's ceiling, the result passing the wage rules and the totals.
TEST_F(ListCycle, NextMonthOfTheReal652WorkerList) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const fs::path list = Copy(FixturePath("lists/sap-export-652"));
  const json old = Records(list / "DSKWOR00.DBF");
  // Its leavers all left in the list's month, their dates written YY/MM/DD.
  std::set<std::string> leavers;
  for (const json& w : old)
    if (!w["DSW_EDATE"].get<std::string>().empty()) leavers.insert(w["DSW_ID1"].get<std::string>());
  EXPECT_EQ(leavers.size(), 44u);
  const json result = ParseJson(Dbftool({"list", "next", list.string()}));
  EXPECT_EQ(result["month"], 8);
  std::set<std::string> leftOut;
  for (const json& w : result["left_out"]) leftOut.insert(w["insurance_no"].get<std::string>());
  EXPECT_EQ(leftOut, leavers);
  EXPECT_EQ(result["below_minimum"], json::array());  // no change of year
  const fs::path next = list / "1404-08";
  const json now = Records(next / "DSKWOR00.DBF");
  EXPECT_EQ(now.size(), old.size() - leavers.size());
  for (const json& w : now) {
    EXPECT_TRUE(w["DSW_DD"] == 30 || w["DSW_DD"] == 0) << w.dump();
    EXPECT_LE(w["DSW_MASH"].get<int64_t>(), 727367760);
    EXPECT_EQ(w["DSW_MASH"], w["DSW_MAH"].get<int64_t>() + w["DSW_MAZ"].get<int64_t>());
  }
  ExpectTotalsOfTheRows(next);
  const std::multiset<std::string> rules = Rules(next);
  EXPECT_EQ(rules.count("R21") + rules.count("R22"), 0u);
  ExpectOtherReadersAgree(next / "DSKWOR00.DBF");
}

// A valid new worker for the bundled sample list, as a person types it.
std::vector<std::string> NewWorker(const std::string& nationalCode) {
  return {"DSW_ID1=12345678",    "DSW_FNAME=مریم",     "DSW_LNAME=کریمی",
          "DSW_DNAME=علی",       "DSW_IDNO=1234",      "DSW_IDPLC=تهران",
          "DSW_IDATE=1370/01/15", "DSW_BDATE=1370/01/01", "DSW_SEX=زن",
          "DSW_NAT=ايراني",      "DSW_OCP=کارگر",      "DSW_SDATE=1393/05/01",
          "DSW_DD=31",           "DSW_ROOZ=100,000",   "DSW_MAZ=50000",
          "DSW_PRATE=0",         "DSW_JOB=123456",     "PER_NATCOD=" + nationalCode};
}

TEST_F(ListCycle, AddAndRemoveAWorkerWithTheTotals) {
  const fs::path list = Copy(fs::path(LB_SOURCE_DIR) / "samples/newer");
  const fs::path workers = list / "DSKWOR0593.DBF";
  const std::size_t count = Records(workers).size();
  std::vector<std::string> args{"list", "add", list.string()};
  for (const std::string& a : NewWorker("0012345679")) args.push_back(a);
  const json added = ParseJson(Dbftool(args));
  EXPECT_EQ(added["recno"], static_cast<int>(count) + 1);
  for (const json& f : added["findings"]) EXPECT_NE(f["severity"], "error") << f.dump();
  const json w = Records(workers).back();
  EXPECT_EQ(w["DSW_ID"], Records(list / "DSKKAR0593.DBF")[0]["DSK_ID"]);
  EXPECT_EQ(w["DSW_MM"], 5);
  EXPECT_EQ(w["DSW_IDATE"], "13700115");
  EXPECT_EQ(w["DSW_MAH"], 3100000);
  EXPECT_EQ(w["DSW_MASH"], 3150000);
  EXPECT_EQ(w["DSW_TOTL"], 3150000);
  EXPECT_EQ(w["DSW_BIME"], 220500);
  ExpectTotalsOfTheRows(list);
  EXPECT_EQ(Records(list / "DSKKAR0593.DBF")[0]["DSK_NUM"], static_cast<int>(count) + 1);

  const json removed = ParseJson(Dbftool({"list", "remove", list.string(), std::to_string(count + 1)}));
  EXPECT_EQ(removed["insurance_no"], "12345678");
  EXPECT_EQ(removed["last_name"], "کریمی");
  EXPECT_EQ(Records(workers).size(), count);
  EXPECT_EQ(Records(workers, true).size(), count + 1);
  ExpectTotalsOfTheRows(list);

  // Without totals the header stays.
  const std::string header = ReadFile(list / "DSKKAR0593.DBF");
  EXPECT_EQ(Dbftool({"list", "remove", list.string(), "1", "--no-totals"}).Status, 0);
  EXPECT_EQ(ReadFile(list / "DSKKAR0593.DBF"), header);
  EXPECT_EQ(Dbftool({"list", "remove", list.string(), "999"}).Status, 1);
}

TEST_F(ListCycle, AWorkerWithAnErrorIsNotWritten) {
  const fs::path list = Copy(fs::path(LB_SOURCE_DIR) / "samples/newer");
  const std::string before = ReadFile(list / "DSKWOR0593.DBF") + ReadFile(list / "DSKKAR0593.DBF");
  struct TCase {
    const char* Name;
    std::string Change;  // NAME=VALUE in place of the valid one
    std::string Rule, Field;
  };
  const TCase cases[] = {
      {"check digit", "PER_NATCOD=0012345678", "R18", "PER_NATCOD"},
      {"date", "DSW_BDATE=1370/13/01", "", "DSW_BDATE"},
      {"surname", "DSW_LNAME=", "R17", "DSW_LNAME"},
      {"width", "DSW_JOB=1234567", "", "DSW_JOB"},
      {"days", "DSW_DD=32", "R11", "DSW_DD"},
      {"field", "DSW_NONE=1", "", "DSW_NONE"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args{"list", "add", list.string()};
    const std::string changed = c.Change.substr(0, c.Change.find('=') + 1);
    for (const std::string& a : NewWorker("0012345679"))
      if (a.rfind(changed, 0) != 0) args.push_back(a);
    args.push_back(c.Change);
    const TRun run = Dbftool(args);
    EXPECT_EQ(run.Status, 1) << c.Name;
    const json out = json::parse(run.Out);
    EXPECT_TRUE(out["recno"].is_null()) << c.Name;
    bool found = false;
    for (const json& f : out["findings"])
      found = found || (f["severity"] == "error" && f["rule"] == c.Rule && f["field"] == c.Field);
    EXPECT_TRUE(found) << c.Name << ": " << out.dump();
  }
  EXPECT_EQ(ReadFile(list / "DSKWOR0593.DBF") + ReadFile(list / "DSKKAR0593.DBF"), before);
}

}  // namespace
