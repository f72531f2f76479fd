// dbftool list import of sheets made to exhaust a reader, each a small file: text nested
// 200,000 elements deep, a value in the last column on 20,000 rows, a styles part that unpacks
// to more than a workbook's part may, bytes that are not text. Each is refused with a message
// that says what is wrong, the process ending as usual, within bounded memory, and nothing is
// written; a finding quotes no more than the beginning of a long cell.
#include <gtest/gtest.h>

#include <functional>

#include "tests/list/raw_workbook.h"
#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

const std::vector<std::string> kHeaderOptions = {"--workshop-code", "2100234512", "--workshop-name", "a",
                                                 "--employer", "b", "--year", "1403", "--month", "5"};

std::string Nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<r>";
  xml += "<t>x</t>";
  for (int i = 0; i < depth; ++i) xml += "</r>";
  return xml;
}

const std::string kTitles = raw_workbook::Row(1, raw_workbook::kWorkerTitles);

struct TLimitCase {
  const char* Name;
  const char* File;
  std::function<void(const fs::path&)> Write;
  std::string Says;  // on standard error, after the file's name
};

const TLimitCase kCases[] = {
    {"a shared string nested 200,000 deep", "deep_string.xlsx",
     [](const fs::path& file) {
       raw_workbook::Write(file.string(), {{"workers", kTitles + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>"}},
                           {{"sharedStrings", "<sst><si>" + Nested(200000) + "</si></sst>"}});
     },
     "Cannot read xl/sharedStrings.xml of \"%\": text nests deeper than 32 elements."},
    {"an inline string nested 200,000 deep", "deep_cell.xlsx",
     [](const fs::path& file) {
       raw_workbook::Write(file.string(), {{"workers", kTitles + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is>" +
                                                           Nested(200000) + "</is></c></row>"}});
     },
     "Cannot read xl/worksheets/sheet1.xml of \"%\": text nests deeper than 32 elements."},
    {"a value in column XFD on 20,000 rows", "wide.xlsx",
     [](const fs::path& file) {
       std::string rows = kTitles;
       for (int row = 2; row < 20002; ++row)
         rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"XFD" + std::to_string(row) + "\"><v>1</v></c></row>";
       raw_workbook::Write(file.string(), {{"workers", rows}});
     },
     "The sheet \"workers\" of \"%\" is too large: a value lies in column XFD, past column IV: a list's sheet is "
     "at most 256 columns wide."},
    {"styles that unpack to 65 MiB", "styles.xlsx",
     [](const fs::path& file) {
       raw_workbook::Write(file.string(), {{"workers", kTitles}},
                           {{"styles", "<styleSheet>" + std::string(std::size_t{65} << 20, ' ') + "</styleSheet>"}});
     },
     "Cannot read xl/styles.xml of \"%\": it unpacks to more than 64 MiB, more than a workbook of a list needs."},
    {"a cell whose bytes are not UTF-8", "latin.xlsx",
     [](const fs::path& file) {
       raw_workbook::Write(file.string(), {{"workers", kTitles + raw_workbook::Row(2, {"84315835", "\xE9t\xE9"})}});
     },
     "Cannot read xl/worksheets/sheet1.xml of \"%\": a value is not UTF-8 text."},
    {"a CSV of binary bytes", "binary.csv",
     [](const fs::path& file) {
       std::string bytes = "DSW_ID1,DSW_FNAME\n";
       for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(i * 7 % 256);
       WriteFile(file, bytes);
     },
     "\"%\" is not UTF-8 text (line 2): save it from the spreadsheet as CSV UTF-8."},
    {"a CSV with a value past column IV", "wide.csv",
     [](const fs::path& file) { WriteFile(file, "DSW_ID1" + std::string(300, ',') + "x\n"); },
     "\"%\" is too large (line 1): a value lies in column KO, past column IV: a list's sheet is at most 256 "
     "columns wide."},
};

TEST(DbftoolSheetLimits, ASheetMadeToExhaustTheReaderIsRefusedWithWhatIsWrong) {
  for (const TLimitCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TTempFolder folder;
    const fs::path sheet = folder / c.File;
    c.Write(sheet);
    std::vector<std::string> args = {"list", "import", sheet.string(), "--out", (folder / "out").string()};
    args.insert(args.end(), kHeaderOptions.begin(), kHeaderOptions.end());
    const TRun run = Dbftool(args);
    EXPECT_EQ(run.Status, 1);
    std::string says = c.Says;
    says.replace(says.find('%'), 1, sheet.string());
    EXPECT_EQ(run.Err, "dbftool: " + says + "\n");
    EXPECT_FALSE(fs::exists(folder / "out"));
  }
}

// A number column given a megabyte of digits: the finding names the cell and quotes the first
// 200 characters of it, in its value and in its message.
TEST(DbftoolSheetLimits, AFindingQuotesOnlyTheBeginningOfALongCell) {
  TTempFolder folder;
  const fs::path sheet = folder / "long.csv";
  const std::string digits(1 << 20, '9');
  WriteFile(sheet, "DSW_ID1,DSW_FNAME,DSW_LNAME,DSW_DD,DSW_ROOZ,DSW_MAH,DSW_MASH\n84315835,a,b," + digits + ",1,1,1\n");
  std::vector<std::string> args = {"list", "import", sheet.string(), "--out", (folder / "out").string()};
  args.insert(args.end(), kHeaderOptions.begin(), kHeaderOptions.end());
  const TRun run = Dbftool(args);
  EXPECT_EQ(run.Status, 1);
  const json findings = json::parse(run.Out);
  ASSERT_EQ(findings.size(), 1u) << run.Out.substr(0, 2000);
  const std::string quoted = digits.substr(0, 200) + "\u2026";
  EXPECT_EQ(findings[0]["column"], "D");
  EXPECT_EQ(findings[0]["row"], 2);
  EXPECT_EQ(findings[0]["value"], quoted);
  EXPECT_EQ(findings[0]["message"], "DSW_DD: \"" + quoted + "\" is too long: the field holds 2 characters.");
}

}  // namespace
