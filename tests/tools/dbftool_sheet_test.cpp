// dbftool list export: the workbook and CSV files as independent readers see them (Debian's
// openpyxl and LibreOffice Calc), cell by cell against the tables as python3-dbfread reads them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

// Sample pairs kept in the source tree; k652 is a shared fixture that is present only when the
// shared folder is available.
const std::string kSamples = std::string(LB_SOURCE_DIR) + "/samples";
const std::string k652 = FixturePath("lists/sap-export-652");

// Every sheet of a workbook as openpyxl reads it: name, direction, frozen cell, and each cell's
// value with its type and number format.
constexpr char kOpenpyxlJson[] = R"(
import sys, json, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = []
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows():
        rows.append([{"v": c.value, "t": type(c.value).__name__, "f": c.number_format} for c in row])
    out.append({"name": sheet.title, "rtl": bool(sheet.sheet_view.rightToLeft),
                "freeze": sheet.freeze_panes, "rows": rows})
print(json.dumps(out))
)";

// Gives null JSON when the script fails, so a test indexing the result fails on it after the
// status expectation has already reported stderr.
json Openpyxl(const fs::path& book) {
  const TRun run = Python(kOpenpyxlJson, {book.string()});
  EXPECT_EQ(run.Status, 0) << run.Err;
  return run.Status == 0 ? json::parse(run.Out) : json();
}

// dbfread decodes with Latin-1 so that each character is one stored byte.
std::string Bytes(const json& latin1) {
  // dbfread wrote each stored byte as one Latin-1 character, which JSON carries as UTF-8. Only
  // one- and two-byte sequences can occur, so a lead byte of 0x80 or more is joined with the next
  // byte: stored 0xE9 arrives as C3 A9, and ((0xC3 & 0x1F) << 6) | (0xA9 & 0x3F) gives 0xE9 back.
  const std::string utf8 = latin1.get<std::string>();
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    bytes += b < 0x80 ? static_cast<char>(b) : static_cast<char>(((b & 0x1F) << 6) | (utf8[++i] & 0x3F));
  }
  return bytes;
}

std::string_view TrimRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(std::string_view(" \0", 2));
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Fields stored as Iran System bytes, which the sheet must show as Persian Unicode.
const std::set<std::string> kPersian = {"DSK_NAME", "DSK_FARM", "DSK_ADRS", "DSK_DISC",
                                        "DSW_FNAME", "DSW_LNAME", "DSW_DNAME", "DSW_IDPLC",
                                        "DSW_SEX", "DSW_NAT", "DSW_OCP"};
const std::set<std::string> kDates = {"DSW_IDATE", "DSW_BDATE", "DSW_SDATE", "DSW_EDATE"};

// Compares one sheet's data rows with the table's live records, field by field.
void ExpectSheetHolds(const json& sheet, const fs::path& table) {
  const json dbf = Dbfread(table, "latin-1");
  const json& rows = sheet["rows"];
  // Row 0 holds the titles and row 1 the field names, so data starts at row 2 and the sheet has
  // two rows more than the table has live records.
  ASSERT_EQ(rows.size(), dbf["records"].size() + 2) << sheet["name"];
  const json& names = rows[1];
  for (std::size_t r = 0; r < dbf["records"].size(); ++r) {
    const json& record = dbf["records"][r];
    const json& row = rows[r + 2];
    for (std::size_t c = 0; c < names.size(); ++c) {
      const std::string field = names[c]["v"];
      const json& cell = row[c];
      const json& stored = record[field];
      // r + 3 is the spreadsheet's 1-based row number of the record.
      SCOPED_TRACE(field + " row " + std::to_string(r + 3));
      // The order of the branches matters. Numbers must arrive as ints. Blank values, Persian
      // fields included, must be empty cells. Only then are Persian text, dates and the rest told
      // apart.
      if (stored.is_number()) {
        EXPECT_EQ(cell["t"], "int");
        EXPECT_EQ(cell["v"], stored);
      } else if (stored.is_null() || Bytes(stored).find_first_not_of(' ') == std::string::npos) {
        EXPECT_TRUE(cell["v"].is_null()) << cell;
      } else if (kPersian.count(field)) {
        const std::string text(TrimRight(Bytes(stored)));
        // The same decoding chain as the export: Iran System to display bytes, then Windows-1256
        // to UTF-8.
        EXPECT_EQ(cell["v"], Win1256ToPersianUtf8(IranSystemToDisplay(text)));
      } else if (kDates.count(field) && Bytes(stored).size() == 8 &&
                 Bytes(stored).find('/') == std::string::npos) {
        const std::string d = Bytes(stored);
        // An eight-digit date without slashes is shown split, for example 14030512 as 1403/05/12.
        EXPECT_EQ(cell["v"], d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6, 2));
      } else if (field == "DSW_SPOUSE") {  // a C column the schema takes as an amount
        EXPECT_EQ(cell["v"], std::stoll(Bytes(stored)));
      } else {
        EXPECT_EQ(cell["v"], std::string(TrimRight(Bytes(stored))));
      }
    }
  }
}

TEST(DbftoolSheet, WorkbookReadsInOpenpyxlAsTheTablesHoldIt) {
  struct TCase {
    std::string Pair, Header, Worker;
  };
  const TCase cases[] = {
      {kSamples + "/newer", "DSKKAR0593.DBF", "DSKWOR0593.DBF"},
      {kSamples + "/older", "DSKKAR0592.DBF", "DSKWOR0592.DBF"},
      {k652, "DSKKAR00.DBF", "DSKWOR00.DBF"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pair);
    // The real export comes last: without the shared folder the samples are checked first.
    if (c.Pair == k652) SKIP_WITHOUT_SHARED_FIXTURES();
    TTempFolder folder;
    const fs::path book = folder / "list.xlsx";
    // Each case exports its pair to a workbook and compares both visible sheets with the tables
    // they came from.
    const TRun run = Dbftool({"list", "export", c.Pair, "--format", "xlsx", "--out", book.string()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const json sheets = Openpyxl(book);
    ASSERT_EQ(sheets.size(), 3u);  // the third, hidden, holds the layout
    EXPECT_EQ(sheets[0]["name"], "سربرگ");
    EXPECT_EQ(sheets[1]["name"], "کارگران");
    // Both visible sheets read right to left and freeze at A3, which keeps the two title rows in
    // view.
    for (const json& sheet : {sheets[0], sheets[1]}) {
      EXPECT_TRUE(sheet["rtl"]);
      EXPECT_EQ(sheet["freeze"], "A3");
    }
    ExpectSheetHolds(sheets[0], fs::path(c.Pair) / c.Header);
    ExpectSheetHolds(sheets[1], fs::path(c.Pair) / c.Worker);
  }
}

// Without --format the output is still opened as a workbook here. The titles and the formats of
// the first data row are looked up by field name from row 1.
TEST(DbftoolSheet, TitlesAreTheGridsInPersianSpellingAndAmountsAreGrouped) {
  TTempFolder folder;
  const fs::path book = folder / "list.xlsx";
  ASSERT_EQ(Dbftool({"list", "export", kSamples + "/newer", "--out", book.string()}).Status, 0);
  const json workers = Openpyxl(book)[1]["rows"];
  std::map<std::string, json> title, first;
  for (std::size_t c = 0; c < workers[1].size(); ++c) {
    title[workers[1][c]["v"]] = workers[0][c]["v"];
    first[workers[1][c]["v"]] = workers[2][c];
  }
  EXPECT_EQ(title["DSW_LNAME"], "نام خانوادگی");  // Farsi yeh
  EXPECT_EQ(title["DSW_JOB"], "کد شغل");          // keheh
  EXPECT_EQ(title["DSW_ID1"], "شماره بیمه");
  EXPECT_EQ(first["DSW_ROOZ"]["f"], "#,##0");
  EXPECT_EQ(first["DSW_DD"]["f"], "0");
  EXPECT_EQ(first["DSW_ID1"]["t"], "str");  // leading zeros kept
  EXPECT_EQ(first["DSW_SDATE"]["f"], "@");
}

// LibreOffice's reading of every sheet, saved raw (not as shown), equals our CSV export.
TEST(DbftoolSheet, LibreOfficeConvertsTheWorkbookToTheValuesOfOurCsv) {
  TTempFolder folder;
  const fs::path book = folder / "list.xlsx";
  ASSERT_EQ(Dbftool({"list", "export", kSamples + "/newer", "--out", book.string()}).Status, 0);
  ASSERT_EQ(Dbftool({"list", "export", kSamples + "/newer", "--format", "csv", "--out",
                     (folder / "ours.csv").string()})
                .Status,
            0);
  // A separate profile folder keeps the conversion from using or changing the user's LibreOffice
  // settings. LibreOffice writes one file per sheet, named list-<sheet>.csv.
  const TRun office = RunProgram(
      "soffice", {"-env:UserInstallation=file://" + (folder / "profile").string(), "--headless",
                  "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                  "--outdir", (folder / "office").string(), book.string()});
  ASSERT_EQ(office.Status, 0) << office.Err;
  // utf-8-sig drops a byte order mark, and newline="" lets the csv module handle CRLF itself. On a
  // mismatch the script prints the first differing row and both row counts, then exits 1.
  constexpr char kSameRows[] = R"(
import sys, csv
def rows(path):
    with open(path, encoding="utf-8-sig", newline="") as f: return list(csv.reader(f))
a, b = rows(sys.argv[1]), rows(sys.argv[2])
if a != b:
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y: print(i, x, y); break
    print(len(a), len(b)); sys.exit(1)
)";
  // Each workbook sheet is paired with the suffix of our CSV file for it: the export to ours.csv
  // writes ours_header.csv and ours_workers.csv.
  const std::pair<const char*, const char*> sheets[] = {{"سربرگ", "header"}, {"کارگران", "workers"}};
  for (const auto& [sheet, ours] : sheets) {
    const TRun same = Python(kSameRows, {(folder / "office" / ("list-" + std::string(sheet) + ".csv")).string(),
                                         (folder / ("ours_" + std::string(ours) + ".csv")).string()});
    EXPECT_EQ(same.Status, 0) << sheet << ": " << same.Out << same.Err;
  }
}

TEST(DbftoolSheet, CsvOfTheWorkersOnlyStartsWithAByteOrderMarkAndNoTitles) {
  TTempFolder folder;
  const fs::path csv = folder / "w.csv";
  ASSERT_EQ(Dbftool({"list", "export", kSamples + "/newer", "--format", "csv", "--workers-only",
                     "--no-titles", "--out", csv.string()})
                .Status,
            0);
  const std::string text = ReadFile(csv);
  // A UTF-8 byte order mark comes first, then CRLF line ends. --workers-only writes no header
  // file.
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_FALSE(fs::exists(folder / "w_header.csv"));
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  // The ten characters after the three-byte mark are the first worker's DSW_ID.
  EXPECT_EQ(text.substr(3, 10), "2100234512");  // no title rows: the first worker's DSW_ID
}

}  // namespace
