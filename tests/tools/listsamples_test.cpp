// Tests of the sample-list writer: the tables it writes as an independent dBase reader
// (python3-dbfread) sees them, and the committed samples kept identical to a fresh run.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "tests/common/shared_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Status stays -1 when popen fails or the command does not exit normally.
struct TCommandResult {
  int Status;
  std::string Output;  // stdout and stderr
};

TCommandResult RunCommand(const std::string& command) {
  TCommandResult result{-1, {}};
  // stderr is merged into the same pipe, so Output holds both streams in the order they were
  // written.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Output.append(buffer, count);
  const int status = pclose(pipe);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Returns an empty path when no folder could be made; callers assert it is not empty.
fs::path MakeTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "listsamples_test_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// Wraps the path in single quotes for the shell.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A table as dbfread reads it: header bytes, fields as "NAME:TYPE:LENGTH:DECIMALS", and each
// record's raw field bytes by field name.
struct TReadTable {
  // The header's version byte and language driver, as dbfread reports them.
  int Version = 0, LanguageDriver = 0;
  // Each field as "NAME:TYPE:LENGTH:DECIMALS", so comparisons also cover types and widths.
  std::vector<std::string> Fields;
  // One map per record, from field name to that field's raw bytes.
  std::vector<std::map<std::string, std::string>> Rows;
};

// Raw values travel as hex so that Iran System bytes pass the pipe untouched.
constexpr char kDbfreadScript[] =
    "import sys, dbfread\n"
    "t = dbfread.DBF(sys.argv[1], raw=True)\n"
    "print(t.header.dbversion, t.header.language_driver)\n"
    "print(\" \".join(\"%s:%s:%d:%d\" % (f.name, f.type, f.length, f.decimal_count) for f in "
    "t.fields))\n"
    "for r in t:\n"
    "    print(\" \".join(v.hex() for v in r.values()))\n";

// Splits on any run of whitespace; an empty line gives no words.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Reads pairs of hex digits, so "a2f8" gives the bytes A2 F8; a lone last digit is ignored.
std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TReadTable ReadWithDbfread(const fs::path& file) {
  TCommandResult run =
      RunCommand("/usr/bin/python3 -c '" + std::string(kDbfreadScript) + "' " + Quoted(file));
  TReadTable table;
  EXPECT_EQ(run.Status, 0) << file << ": " << run.Output;
  std::istringstream lines(run.Output);
  std::string line;
  // First line: version and language driver. Second line: the fields. Every later line is one
  // record.
  if (std::getline(lines, line)) std::istringstream(line) >> table.Version >> table.LanguageDriver;
  if (std::getline(lines, line)) table.Fields = Words(line);
  while (std::getline(lines, line)) {
    std::vector<std::string> values = Words(line);
    std::map<std::string, std::string> row;
    for (size_t i = 0; i < values.size() && i < table.Fields.size(); ++i)
      row[table.Fields[i].substr(0, table.Fields[i].find(':'))] = Unhex(values[i]);
    table.Rows.push_back(row);
  }
  return table;
}

// Trims spaces at both ends only; an all-blank value gives an empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int64_t Number(const std::map<std::string, std::string>& row, const std::string& field) {
  // stoll skips the leading blanks of a right-aligned numeric field. It throws if the field is
  // missing or holds no number.
  return std::stoll(row.at(field));
}

// Display text (Windows-1256) of a stored Persian field.
std::string Display(const std::map<std::string, std::string>& row, const std::string& field) {
  return Trimmed(IranSystemToDisplay(row.at(field)));
}

bool AllDigits(const std::string& text, size_t length) {
  return text.size() == length && text.find_first_not_of("0123456789") == std::string::npos;
}

// The first nine digits are weighted 10 down to 2, and the sum is taken modulo 11. The check digit
// is the remainder when that is below 2, otherwise 11 minus the remainder. For example, 000000001
// sums to 2, so the valid code is 0000000019.
bool ValidNationalCode(const std::string& code) {
  if (!AllDigits(code, 10)) return false;
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += (code[i] - '0') * (10 - i);
  const int remainder = sum % 11;
  return code[9] - '0' == (remainder < 2 ? remainder : 11 - remainder);
}

// The fields of the organisation's own tables, minus what the editor does not declare and,
// for the older schema, minus the five fields only the newer one has.
std::vector<std::string> ExpectedFields(const std::string& realTable, bool newer) {
  // Fields of the real tables that the written tables must not have.
  static const std::set<std::string> kUndeclared = {"DSK_INC", "DSK_SPOUSE", "DSW_INC",
                                                    "DSW_SPOUSE"};
  static const std::set<std::string> kNewerOnly = {"DSK_BIMH", "MON_PYM", "DSW_BDATE", "DSW_JOB",
                                                   "PER_NATCOD"};
  std::vector<std::string> fields;
  // Reads the real export's table from the shared fixtures, so only tests that skip without those
  // fixtures may call this. Field order is kept.
  for (const std::string& field :
       ReadWithDbfread(fs::path(FixturePath("lists/sap-export-652")) / realTable)
           .Fields) {
    const std::string name = field.substr(0, field.find(':'));
    if (!kUndeclared.count(name) && (newer || !kNewerOnly.count(name))) fields.push_back(field);
  }
  return fields;
}

struct TPairCase {
  const char* Folder;
  const char* Suffix;
  size_t Workers;
  bool Newer;
};

// Lets gtest print a case by its folder name in failure messages.
void PrintTo(const TPairCase& pair, std::ostream* out) { *out << pair.Folder; }

// Folder, file suffix, expected worker count, and whether the newer schema applies.
constexpr TPairCase kPairs[] = {{"newer", "0593", 36, true}, {"older", "0592", 24, false}};

class ListSamplesTest : public ::testing::TestWithParam<TPairCase> {
 protected:
  // Runs listsamples once for the whole suite into one shared folder. Every test and parameter
  // reads those tables, and the folder is removed only after the last test.
  static void SetUpTestSuite() {
    Folder = MakeTempFolder();
    ASSERT_FALSE(Folder.empty());
    TCommandResult run = RunCommand(std::string(LB_LISTSAMPLES) + " " + Quoted(Folder));
    ASSERT_EQ(run.Status, 0) << run.Output;
  }
  static void TearDownTestSuite() { fs::remove_all(Folder); }

  // For example, "DSKKAR" for the newer pair gives <folder>/newer/DSKKAR0593.DBF.
  fs::path TableFile(const char* word) const {
    return Folder / GetParam().Folder / (std::string(word) + GetParam().Suffix + ".DBF");
  }

  static fs::path Folder;
};

fs::path ListSamplesTest::Folder;

TEST_P(ListSamplesTest, TablesHaveTheFieldsAndWidthsOfTheOrganisationsLists) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const TReadTable header = ReadWithDbfread(TableFile("DSKKAR"));
  const TReadTable workers = ReadWithDbfread(TableFile("DSKWOR"));
  for (const TReadTable* table : {&header, &workers}) {
    // Both tables must carry the same version byte and language driver values.
    EXPECT_EQ(table->Version, 3);
    EXPECT_EQ(table->LanguageDriver, 0x7E);
  }
  EXPECT_EQ(header.Fields, ExpectedFields("DSKKAR00.DBF", GetParam().Newer));
  EXPECT_EQ(workers.Fields, ExpectedFields("DSKWOR00.DBF", GetParam().Newer));
  EXPECT_EQ(header.Rows.size(), 1u);
  EXPECT_EQ(workers.Rows.size(), GetParam().Workers);
}

TEST_P(ListSamplesTest, HeaderTotalsAgreeWithTheWorkerRows) {
  const TReadTable header = ReadWithDbfread(TableFile("DSKKAR"));
  const TReadTable workers = ReadWithDbfread(TableFile("DSKWOR"));
  ASSERT_EQ(header.Rows.size(), 1u);
  const auto& h = header.Rows[0];

  std::map<std::string, int64_t> sums;
  const std::map<std::string, std::string> kTotalOf = {
      {"DSK_TDD", "DSW_DD"},    {"DSK_TROOZ", "DSW_ROOZ"}, {"DSK_TMAH", "DSW_MAH"},
      {"DSK_TMAZ", "DSW_MAZ"},  {"DSK_TMASH", "DSW_MASH"}, {"DSK_TTOTL", "DSW_TOTL"},
      {"DSK_TBIME", "DSW_BIME"}};
  for (const auto& row : workers.Rows)
    for (const auto& [total, field] : kTotalOf) sums[total] += Number(row, field);

  EXPECT_EQ(Number(h, "DSK_NUM"), static_cast<int64_t>(workers.Rows.size()));
  for (const auto& [total, field] : kTotalOf) EXPECT_EQ(Number(h, total), sums[total]) << total;
  const int64_t covered = Number(h, "DSK_TMASH");
  // Both sides are scaled by 100, so a bound of 50 allows half a unit of rounding. With covered
  // 12,345, 3 percent is 370.35: a DSK_BIC of 370 differs by 35 and passes, while 371 differs by
  // 65 and fails.
  EXPECT_LE(std::abs(Number(h, "DSK_TKOSO") * 100 - covered * 20), 50);
  EXPECT_LE(std::abs(Number(h, "DSK_BIC") * 100 - covered * 3), 50);
}

TEST_P(ListSamplesTest, WorkerRowsFollowTheListRules) {
  // at(0) throws if the header table has no record.
  const auto h = ReadWithDbfread(TableFile("DSKKAR")).Rows.at(0);
  const TReadTable workers = ReadWithDbfread(TableFile("DSKWOR"));
  const std::set<std::string> sexes = {Utf8ToWin1256("مرد"), Utf8ToWin1256("زن")};
  ASSERT_EQ(workers.Rows.size(), GetParam().Workers);
  std::set<std::string> insuranceNumbers;
  for (const auto& w : workers.Rows) {
    SCOPED_TRACE(w.at("DSW_ID1"));
    EXPECT_EQ(w.at("DSW_ID"), h.at("DSK_ID"));
    EXPECT_EQ(w.at("DSW_LISTNO"), h.at("DSK_LISTNO"));
    EXPECT_EQ(Number(w, "DSW_YY"), Number(h, "DSK_YY"));
    EXPECT_EQ(Number(w, "DSW_MM"), Number(h, "DSK_MM"));

    const int64_t days = Number(w, "DSW_DD");
    EXPECT_TRUE(days >= 1 && days <= 31);
    // Each worker's DSW_MAH must equal DSW_ROOZ times DSW_DD, and DSW_MASH must equal DSW_MAH plus
    // DSW_MAZ.
    EXPECT_EQ(Number(w, "DSW_MAH"), Number(w, "DSW_ROOZ") * days);
    EXPECT_EQ(Number(w, "DSW_MASH"), Number(w, "DSW_MAH") + Number(w, "DSW_MAZ"));
    EXPECT_GE(Number(w, "DSW_TOTL"), Number(w, "DSW_MASH"));
    // The same half-unit rounding bound as the header totals, at 7 percent of DSW_MASH.
    EXPECT_LE(std::abs(Number(w, "DSW_BIME") * 100 - Number(w, "DSW_MASH") * 7), 50);

    EXPECT_TRUE(AllDigits(w.at("DSW_ID1"), 8));
    // insert reports false for a number already seen, which flags a duplicate.
    EXPECT_TRUE(insuranceNumbers.insert(w.at("DSW_ID1")).second) << "insurance number used twice";
    for (const char* date : {"DSW_IDATE", "DSW_SDATE"})
      EXPECT_TRUE(AllDigits(w.at(date), 8)) << date;
    // The end date may be blank; otherwise it must be eight digits.
    EXPECT_TRUE(Trimmed(w.at("DSW_EDATE")).empty() || AllDigits(w.at("DSW_EDATE"), 8));
    if (GetParam().Newer) {
      EXPECT_TRUE(AllDigits(w.at("DSW_BDATE"), 8));
      EXPECT_TRUE(AllDigits(w.at("DSW_JOB"), 6));
      EXPECT_TRUE(ValidNationalCode(w.at("PER_NATCOD"))) << w.at("PER_NATCOD");
    }

    // Persian text reads back as words of the Arabic script.
    EXPECT_TRUE(sexes.count(Display(w, "DSW_SEX")));
    EXPECT_EQ(Display(w, "DSW_NAT"), Utf8ToWin1256("ايراني"));
    for (const char* field : {"DSW_FNAME", "DSW_LNAME", "DSW_DNAME", "DSW_IDPLC", "DSW_OCP"}) {
      const std::string text = Display(w, field);
      EXPECT_FALSE(text.empty()) << field;
      // Every byte must be a space or at least 0x80, so no ASCII letter or digit may appear in a
      // Persian field.
      for (unsigned char c : text) EXPECT_TRUE(c == ' ' || c >= 0x80) << field;
    }
  }
}

// The bytes of a table without its last-update date (bytes 1 to 3), which the engine rewrites
// whenever a table is opened for writing, for instance by the editor showing it.
std::string BytesWithoutDate(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Zeroes bytes 1 to 3. A file of fewer than four bytes is compared as it is.
  if (bytes.size() >= 4) bytes.replace(1, 3, 3, '\0');
  return bytes;
}

TEST_P(ListSamplesTest, CommittedSamplesEqualAFreshGeneration) {
  for (const char* word : {"DSKKAR", "DSKWOR"}) {
    const fs::path fresh = TableFile(word);
    // The committed copy sits at samples/<newer|older>/<same file name> under the source folder.
    const fs::path committed =
        fs::path(LB_SOURCE_DIR) / "samples" / fresh.parent_path().filename() / fresh.filename();
    ASSERT_TRUE(fs::exists(committed)) << committed;
    EXPECT_TRUE(BytesWithoutDate(committed) == BytesWithoutDate(fresh))
        << committed << " is stale: regenerate with listsamples " << LB_SOURCE_DIR << "/samples";
  }
}

// Tests are named after the folder, as in BothSchemas/ListSamplesTest.X/newer.
INSTANTIATE_TEST_SUITE_P(BothSchemas, ListSamplesTest, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.Folder); });

TEST(ListSamplesErrors, ReportsUsageAndUnwritableFolders) {
  TCommandResult noFolder = RunCommand(LB_LISTSAMPLES);
  // Run without a folder, listsamples must exit 2 and print its usage.
  EXPECT_EQ(noFolder.Status, 2);
  EXPECT_NE(noFolder.Output.find("usage: listsamples FOLDER"), std::string::npos);

  const fs::path folder = MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  const fs::path file = folder / "plain-file";
  std::ofstream(file) << "not a folder";
  // A plain file given as the folder must fail with status 1 and a message prefixed with the
  // program's name. The temporary folder is removed before the expectations, so it goes even when
  // they fail.
  TCommandResult blocked = RunCommand(std::string(LB_LISTSAMPLES) + " " + Quoted(file));
  fs::remove_all(folder);
  EXPECT_EQ(blocked.Status, 1);
  EXPECT_EQ(blocked.Output.rfind("listsamples: ", 0), 0u) << blocked.Output;
}

}  // namespace
