// The year's legal wages: the built-in years, the user's file and its faults by line, and the
// checker's rules on them (R21 above the ceiling, R22 below the minimum, one note for a year
// the table lacks), on the bundled sample judged by wage tables set at each bound and on the
// real 652-worker list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "list/checker.h"
#include "list/wage_table.h"
#include "tests/common/shared_fixtures.h"

namespace fs = std::filesystem;

namespace {

// The bundled newer list, whose header year is 1393.
const TListPairFiles kSample{std::string(LB_SOURCE_DIR) + "/samples/newer/DSKKAR0593.DBF",
                             std::string(LB_SOURCE_DIR) + "/samples/newer/DSKWOR0593.DBF"};
// 1393 is not among the built-in years, so the sample's wage rules run only under tables set for
// it here.
constexpr int kSampleYear = 1393;

class WageFile : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wages-XXXXXX").string();
    Folder = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(Folder); }
  // Each call overwrites the same wages.txt, so one fixture serves many cases.
  std::string Write(const std::string& text) {
    const std::string path = (Folder / "wages.txt").string();
    std::ofstream(path) << text;
    return path;
  }
  fs::path Folder;
};

// Each published ceiling is 210 times the minimum daily wage: 3,463,656 × 210 = 727,367,760 for
// 1404. Years outside 1401 to 1404 give nullptr.
TEST(WageTableTest, BuiltInYearsGiveThePublishedCeilings) {
  const TWageTable table = TWageTable::BuiltIn();
  const std::tuple<int, int64_t, int64_t> published[] = {{1401, 1393250, 292582500},
                                                        {1402, 1769428, 371579880},
                                                        {1403, 2388728, 501632880},
                                                        {1404, 3463656, 727367760}};
  for (const auto& [year, minimum, ceiling] : published) {
    ASSERT_NE(table.Of(year), nullptr) << year;
    EXPECT_EQ(table.Of(year)->MinimumDaily, minimum) << year;
    EXPECT_EQ(table.Of(year)->Ceiling, ceiling) << year;
  }
  EXPECT_EQ(table.Of(1400), nullptr);
  EXPECT_EQ(table.Of(1405), nullptr);
}

// Comments after #, blank lines, commas in amounts and tabs are all accepted, and a missing
// ceiling becomes 210 times the minimum. The file's 1404 replaces the built-in ceiling while 1403
// stays built-in. An absent file is read as nothing, leaving the table as it was.
TEST_F(WageFile, AUsersYearsAddToAndOverTheBuiltInOnes) {
  TWageTable table = TWageTable::BuiltIn();
  table.ReadFile(Write("# year  minimum daily  [ceiling]\n"
                       "\n"
                       "1405 4,500,000            # the law's ceiling\n"
                       "1404\t3463656 700000000\n"));
  ASSERT_NE(table.Of(1405), nullptr);
  EXPECT_EQ(table.Of(1405)->MinimumDaily, 4500000);
  EXPECT_EQ(table.Of(1405)->Ceiling, 4500000 * 210);
  EXPECT_EQ(table.Of(1404)->Ceiling, 700000000);
  EXPECT_EQ(table.Of(1403)->MinimumDaily, 2388728);

  table.ReadFile((Folder / "absent.txt").string());
  EXPECT_NE(table.Of(1405), nullptr);
}

// Each case starts from a fresh built-in table. After the error 1405 must still be absent, so a
// fault on any line discards the file's earlier lines too. Line numbers count blank lines, as the
// fourth case's 3 shows.
TEST_F(WageFile, AMalformedLineIsNamedAndNothingOfTheFileIsTaken) {
  const std::pair<const char*, int> cases[] = {
      {"1405 4500000\n05 100\n", 2},            // a two-digit year
      {"1405\n", 1},                            // no minimum
      {"1405 4.5e6\n", 1},                      // not whole rials
      {"\n\n1405 4500000 lots\n", 3},           // a ceiling that is no amount
      {"1405 4500000 1 2\n", 1},                // too many values
      {"1405 4500000\n1405 4600000\n", 2},      // a year twice
      {"1405 0\n", 1},                          // no wage at all
  };
  for (const auto& [text, line] : cases) {
    TWageTable table = TWageTable::BuiltIn();
    const std::string path = Write(text);
    try {
      table.ReadFile(path);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const EWageFileError& error) {
      EXPECT_EQ(error.Line(), line) << text;
      EXPECT_NE(std::string(error.what()).find(path + " line " + std::to_string(line) + ": "), std::string::npos)
          << error.what();
      EXPECT_NE(error.MessageFa().find("سطر " + std::to_string(line)), std::string::npos) << error.MessageFa();
    }
    EXPECT_EQ(table.Of(1405), nullptr) << text;
  }
}

// With XDG_CONFIG_HOME set, the file lies under it; otherwise it lies under HOME's .config. The
// variable is set back afterwards only if it was set before.
TEST(WageTableTest, TheUsersFileIsInTheConfigurationFolder) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = config ? config : "";
  setenv("XDG_CONFIG_HOME", "/config", 1);
  EXPECT_EQ(WageFilePath(), "/config/listeditor/wages.txt");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(WageFilePath(), std::string(std::getenv("HOME")) + "/.config/listeditor/wages.txt");
  if (config) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

// The findings of R21 and R22 as (rule, record); the other rules' are not looked at.
std::set<std::pair<std::string, int>> WageFindings(const TListPair& pair, const TWageTable& wages) {
  std::set<std::pair<std::string, int>> found;
  for (const TFinding& f : CheckList(pair, wages))
    if ((f.Rule == "R21" || f.Rule == "R22") && f.Severity == TSeverity::Warning) found.insert({f.Rule, f.RecNo});
  return found;
}

// The lowest daily wage counts only workers with days, and ties keep every record at the bound. A
// minimum at the lowest wage, or a ceiling up to 10 rials under the highest insured wage, finds
// nothing. One rial more of minimum flags the lowest records under R22, and 11 under the ceiling
// flags the highest under R21.
TEST(WageRulesTest, EachBoundOfTheYearsWagesOnTheSample) {
  const TListPair pair = ReadListPair(kSample);
  const TListTableData& w = pair.Worker;
  // The sample's lowest daily wage of a worker with days, and its highest insured wage.
  int64_t lowest = INT64_MAX, highest = 0;
  std::set<int> lowestAt, highestAt;
  for (int r = 1; r <= w.RecordCount(); ++r) {
    const int64_t daily = *w.Number(r, w.ColumnOf("DSW_ROOZ")), covered = *w.Number(r, w.ColumnOf("DSW_MASH"));
    if (*w.Number(r, w.ColumnOf("DSW_DD")) > 0 && daily <= lowest) {
      if (daily < lowest) lowestAt.clear();
      lowest = daily;
      lowestAt.insert(r);
    }
    if (covered >= highest) {
      if (covered > highest) highestAt.clear();
      highest = covered;
      highestAt.insert(r);
    }
  }
  struct TCase {
    const char* Name;
    int64_t Minimum, Ceiling;
    std::set<std::pair<std::string, int>> Expected;
  };
  std::set<std::pair<std::string, int>> belowMinimum, aboveCeiling;
  for (int r : lowestAt) belowMinimum.insert({"R22", r});
  for (int r : highestAt) aboveCeiling.insert({"R21", r});
  const TCase cases[] = {
      {"at the minimum and the ceiling", lowest, highest, {}},
      {"one rial below the minimum", lowest + 1, highest, belowMinimum},
      {"within the rounding above the ceiling", lowest, highest - 10, {}},
      {"above the ceiling", lowest, highest - 11, aboveCeiling},
  };
  for (const TCase& c : cases) {
    TWageTable wages;
    // A table holding just the sample's year, so the year is not missing and R21 and R22 apply.
    wages.Set(kSampleYear, {c.Minimum, c.Ceiling});
    EXPECT_EQ(WageFindings(pair, wages), c.Expected) << c.Name;
  }
}

// A minimum far above any wage would flag every worker, yet only those with days may be flagged;
// the same huge ceiling leaves no R21.
TEST(WageRulesTest, AWorkerWithoutDaysIsNotBelowTheMinimum) {
  const TListPair pair = ReadListPair(kSample);
  const TListTableData& w = pair.Worker;
  TWageTable wages;
  wages.Set(kSampleYear, {INT64_MAX / 1000, INT64_MAX / 1000});
  for (const auto& [rule, recNo] : WageFindings(pair, wages))
    EXPECT_GT(*w.Number(recNo, w.ColumnOf("DSW_DD")), 0) << recNo;
}

// The built-in table lacks 1393, so instead of a finding per worker there is one note on the
// header's DSK_YY.
TEST(WageRulesTest, AYearTheTableLacksGetsOneNote) {
  const std::vector<TFinding> findings = CheckList(ReadListPair(kSample), TWageTable::BuiltIn());
  std::vector<TFinding> wage;
  std::copy_if(findings.begin(), findings.end(), std::back_inserter(wage),
               [](const TFinding& f) { return f.Rule == "R21" || f.Rule == "R22"; });
  ASSERT_EQ(wage.size(), 1u);
  EXPECT_EQ(wage[0].Severity, TSeverity::Note);
  EXPECT_EQ(wage[0].Table, TListTable::Header);
  EXPECT_EQ(wage[0].Field, "DSK_YY");
  EXPECT_EQ(wage[0].Value, "1393");
  EXPECT_EQ(wage[0].MessageEn,
            "The wage table has no minimum wage and ceiling for 1393; the year's wage rules (R21, R22) were "
            "not applied.");
}

// Skipped without the shared fixtures.
TEST(WageRulesTest, TheReal652WorkerListSitsWithinTheYearsWages) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const TListPair pair = ReadListPair(LocateListPair(FixturePath("lists/sap-export-652")));
  EXPECT_EQ(WageFindings(pair, TWageTable::BuiltIn()), (std::set<std::pair<std::string, int>>{}));
  // It sits on both bounds: one rial more of minimum or less of ceiling finds it.
  TWageTable tighter;
  // 1404's built-in bounds, tightened by one rial of minimum and 11 of ceiling (past the 10-rial
  // margin), find both rules.
  tighter.Set(1404, {3463656 + 1, 727367760 - 11});
  std::set<std::string> rules;
  for (const auto& [rule, recNo] : WageFindings(pair, tighter)) rules.insert(rule);
  EXPECT_EQ(rules, (std::set<std::string>{"R21", "R22"}));
}

}  // namespace
