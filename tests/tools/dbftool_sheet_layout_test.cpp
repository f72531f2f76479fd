// dbftool list export / import keep the tables' field layout: names, types, widths, decimals
// and order come back as they were (python3-dbfread compares), from the workbook's hidden
// layout sheet or the .csvt files beside CSV (as GDAL reads them), from a list named with
// --layout, or, for a sheet that carries none, the newest official layout; a layout the writer
// cannot honour writes nothing.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <tuple>

#include "codec/iransystem.h"
#include "list/list_schema.h"
#include "list/sheet_layout.h"
#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

const std::string kSamples = std::string(LB_SOURCE_DIR) + "/samples";
const std::string kRealList = FixturePath("lists/sap-export-652");

struct TList {
  std::string Name, Folder, Header, Worker;
};

void PrintTo(const TList& list, std::ostream* out) { *out << list.Name; }

const TList kNewer{"NewerSample", kSamples + "/newer", "DSKKAR0593.DBF", "DSKWOR0593.DBF"};
const TList kOlder{"OlderSample", kSamples + "/older", "DSKKAR0592.DBF", "DSKWOR0592.DBF"};
const TList kReal{"RealList", kRealList, "DSKKAR00.DBF", "DSKWOR00.DBF"};

// The table as dbfread sees it: fields [name, type, width, decimals] and the live records, each
// character a stored byte.
json Fields(const fs::path& table) { return Dbfread(table, "latin-1")["fields"]; }
json Records(const fs::path& table) { return Dbfread(table, "latin-1")["records"]; }

// The stored bytes of dbfread's Latin-1 text.
std::string Bytes(const std::string& latin1) {
  std::string bytes;
  for (std::size_t i = 0; i < latin1.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(latin1[i]);
    bytes += b < 0x80 ? static_cast<char>(b) : static_cast<char>(((b & 0x1F) << 6) | (latin1[++i] & 0x3F));
  }
  return bytes;
}

// The records hold the same values: Persian text as it reads (the letter shapes another writer
// chose may differ from ours), everything else as stored.
void ExpectSameValues(const json& original, const json& copy, TListTable table) {
  ASSERT_EQ(original.size(), copy.size());
  for (std::size_t r = 0; r < original.size(); ++r) {
    for (const auto& [name, value] : original[r].items()) {
      SCOPED_TRACE(name + " of record " + std::to_string(r + 1));
      const TListField* field = FindListField(table, name);
      if (field && field->Persian && value.is_string())
        EXPECT_EQ(IranSystemToDisplay(Bytes(value)), IranSystemToDisplay(Bytes(copy[r][name])));
      else
        EXPECT_EQ(value, copy[r][name]);
    }
  }
}

// Exports the list to `format` in `folder`; the sheet the import takes and its arguments.
std::vector<std::string> ExportForImport(const TList& list, const std::string& format, const TTempFolder& folder) {
  const std::string sheet = (folder / ("list." + format)).string();
  const TRun run = Dbftool({"list", "export", list.Folder, "--format", format, "--out", sheet});
  EXPECT_EQ(run.Status, 0) << run.Err;
  if (format == "xlsx") return {"list", "import", sheet, "--out", (folder / "out").string()};
  return {"list", "import", (folder / "list_workers.csv").string(), "--out", (folder / "out").string(),
          "--header-sheet", (folder / "list_header.csv").string()};
}

class SheetLayoutRoundTrip : public testing::TestWithParam<std::tuple<TList, std::string>> {};

TEST_P(SheetLayoutRoundTrip, GivesBackTheTablesFieldForFieldAndValueForValue) {
  const auto& [list, format] = GetParam();
  if (!fs::exists(list.Folder)) GTEST_SKIP() << "no shared fixtures folder: " << list.Folder;
  TTempFolder folder;
  std::vector<std::string> args = ExportForImport(list, format, folder);
  args.push_back("--force");  // the real list has the checker's findings
  const TRun run = Dbftool(args);
  ASSERT_EQ(run.Status, 0) << run.Err << run.Out.substr(0, 2000);
  const std::tuple<TListTable, std::string, std::string> tables[] = {
      {TListTable::Header, list.Header, "DSKKAR00.DBF"}, {TListTable::Worker, list.Worker, "DSKWOR00.DBF"}};
  for (const auto& [table, original, copy] : tables) {
    SCOPED_TRACE(original);
    EXPECT_EQ(Fields(fs::path(list.Folder) / original), Fields(folder / "out" / copy));
    ExpectSameValues(Records(fs::path(list.Folder) / original), Records(folder / "out" / copy), table);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, SheetLayoutRoundTrip,
                         testing::Combine(testing::Values(kNewer, kOlder, kReal), testing::Values("xlsx", "csv")),
                         [](const auto& info) {
                           return std::get<0>(info.param).Name + "_" + std::get<1>(info.param);
                         });

// The layout sheet is hidden and lists the fields as dbfread reads them; the .csvt files give
// GDAL the same types and widths.
TEST(SheetLayout, TheWorkbookHidesItsLayoutAndGdalReadsTheCsvTypes) {
  TTempFolder folder;
  ASSERT_EQ(Dbftool({"list", "export", kOlder.Folder, "--out", (folder / "list.xlsx").string()}).Status, 0);
  const TRun sheet = Python(R"(
import sys, json, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
ws = book.worksheets[-1]
print(json.dumps({"names": book.sheetnames, "state": ws.sheet_state,
                  "rows": [list(r) for r in ws.iter_rows(values_only=True)]}))
)", {(folder / "list.xlsx").string()});
  ASSERT_EQ(sheet.Status, 0) << sheet.Err;
  const json book = json::parse(sheet.Out);
  EXPECT_EQ(book["names"], json({"سربرگ", "کارگران", kLayoutSheetName}));
  EXPECT_EQ(book["state"], "hidden");
  json expected = json::array({{"Table", "Field", "Type", "Width", "Decimals"}});
  for (const auto& [word, table] : {std::pair("DSKKAR", kOlder.Header), std::pair("DSKWOR", kOlder.Worker)})
    for (json field : Fields(fs::path(kOlder.Folder) / table)) {
      field.insert(field.begin(), word);
      expected.push_back(field);
    }
  EXPECT_EQ(book["rows"], expected);

  ASSERT_EQ(Dbftool({"list", "export", kOlder.Folder, "--format", "csv", "--out", (folder / "list.csv").string()}).Status, 0);
  const TRun gdal = RunProgram("ogrinfo", {"-ro", "-so", "-al", (folder / "list_workers.csv").string()});
  ASSERT_EQ(gdal.Status, 0) << gdal.Err;
  // GDAL names the columns by the first title row; the types are in the order of the fields.
  std::string types;
  for (const json& field : Fields(fs::path(kOlder.Folder) / kOlder.Worker)) {
    const int width = field[2];
    types += field[1] == "C" ? "String (" : width >= 10 ? "Integer64 (" : "Integer (";
    types += std::to_string(width) + ".0)\n";
  }
  std::string seen;
  const std::regex fieldLine(R"(^.*: ((String|Integer|Integer64|Real|Date) \(\d+\.\d+\))$)");
  std::istringstream lines(gdal.Out);
  std::smatch match;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_match(line, match, fieldLine)) seen += match[1].str() + "\n";
  EXPECT_EQ(seen, types) << gdal.Out;
}

// A sheet that carries no layout makes the newest official layout: the real list's, whose
// DSW_SPOUSE is text of 10.
TEST(SheetLayout, ASheetWithoutALayoutMakesTheRealListsLayout) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  TTempFolder folder;
  WriteFile(folder / "people.csv",
            "DSW_ID1,DSW_FNAME,DSW_LNAME,DSW_DD,DSW_ROOZ,DSW_MAH,DSW_MASH\n"
            "84315835,Leila,Ahmadi,31,339500,10524500,10524500\n");
  const TRun run = Dbftool({"list", "import", (folder / "people.csv").string(), "--out", (folder / "out").string(),
                            "--workshop-code", "2100234512", "--workshop-name", "W", "--employer", "E",
                            "--year", "1403", "--month", "5", "--force"});
  ASSERT_EQ(run.Status, 0) << run.Err << run.Out;
  EXPECT_EQ(Fields(folder / "out/DSKKAR00.DBF"), Fields(fs::path(kRealList) / kReal.Header));
  EXPECT_EQ(Fields(folder / "out/DSKWOR00.DBF"), Fields(fs::path(kRealList) / kReal.Worker));
  EXPECT_EQ(Records(folder / "out/DSKWOR00.DBF")[0]["DSW_SPOUSE"], "0");
}

// --layout names a list whose layout the new tables take, over the one the workbook carries;
// the sheet's columns that layout lacks are left out with a note.
TEST(SheetLayout, ANamedListsLayoutIsTakenOverTheSheets) {
  TTempFolder folder;
  std::vector<std::string> args = ExportForImport(kNewer, "xlsx", folder);
  args.insert(args.end(), {"--layout", kOlder.Folder + "/" + kOlder.Worker});
  const TRun run = Dbftool(args);
  ASSERT_EQ(run.Status, 0) << run.Err << run.Out;
  EXPECT_EQ(Fields(folder / "out/DSKKAR00.DBF"), Fields(fs::path(kOlder.Folder) / kOlder.Header));
  EXPECT_EQ(Fields(folder / "out/DSKWOR00.DBF"), Fields(fs::path(kOlder.Folder) / kOlder.Worker));
  int notes = 0;
  for (const json& finding : json::parse(run.Out)) notes += finding["severity"] == "note";
  // DSW_BDATE, DSW_JOB, PER_NATCOD; DSK_BIMH, MON_PYM; the year (1392) the wage table lacks
  EXPECT_EQ(notes, 3 + 2 + 1) << run.Out;
}

// Changes one field's entry in the layout an export wrote: in the .csvt of the workers (the
// type token at the field's column; an empty token drops the column's type) or in the
// workbook's layout sheet (column C..E of the field's row, or the whole row with "delete").
struct TBadLayout {
  std::string Name;
  std::string Format;  // "csv" or "xlsx"
  std::string Field;
  std::string Cell;    // xlsx: "A".."E" or "delete"
  std::string Value;   // the new token or cell value
  // The first error expected: where (sheet, row, column) and its English message.
  std::string Sheet;
  int Row;
  std::string Column;
  std::string Message;
};

void PrintTo(const TBadLayout& layout, std::ostream* out) { *out << layout.Name; }

const TBadLayout kBadLayouts[] = {
    {"DateType", "csv", "DSW_BDATE", "", "Date", "list_workers.csvt", 1, "L",
     "DSW_BDATE: the type \"Date\" cannot be written; list fields are text (String) or numbers (Integer)."},
    {"TooWide", "csv", "DSW_FNAME", "", "String(300)", "list_workers.csvt", 1, "F",
     "DSW_FNAME: a C field is 1 to 254 characters wide, not 300."},
    {"Decimals", "csv", "DSW_ROOZ", "", "Real(12.2)", "list_workers.csvt", 1, "S",
     "DSW_ROOZ: the list's amounts are whole rials; a field with decimals cannot be written."},
    {"TextAsNumber", "csv", "DSW_FNAME", "", "Integer(20)", "list_workers.csvt", 1, "F",
     "DSW_FNAME: the field holds text, which a number field (N) cannot hold."},
    {"TypeMissing", "csv", "DSW_FNAME", "", "", "list_workers.csvt", 0, "",
     "The layout file gives 26 column types; the CSV's row of field names has 27 columns."},
    {"NameTooNarrow", "csv", "DSW_LNAME", "", "String(4)", "list_workers", 3, "G",
     "DSW_LNAME: \"کاظمی\" is too long: the field holds 4 characters."},
    {"LogicalType", "xlsx", "DSK_KIND", "C", "L", kLayoutSheetName, 6, "",
     "DSK_KIND: the type \"L\" cannot be written; list fields are text (C) or numbers (N)."},
    {"NotAName", "xlsx", "PER_NATCOD", "B", "PER NATCOD", kLayoutSheetName, 51, "",
     "\"PER NATCOD\" is not a dBase field name: up to 10 letters, digits or _, beginning with a letter."},
    {"Twice", "xlsx", "DSW_JOB", "B", "DSW_SEX", kLayoutSheetName, 50, "",
     "DSW_SEX: the field comes twice in the layout."},
    {"Missing", "xlsx", "DSW_ID1", "delete", "", kLayoutSheetName, 0, "",
     "The layout lacks fields every list has: DSW_ID1."},
    {"NoTable", "xlsx", "DSW_BDATE", "A", "DSKXXX", kLayoutSheetName, 36, "A",
     "The table \"DSKXXX\" is neither DSKKAR nor DSKWOR."},
};

constexpr char kEditLayoutSheet[] = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
ws = book[sys.argv[2]]
for row in ws.iter_rows(min_row=2):
    if row[1].value == sys.argv[3]:
        if sys.argv[4] == "delete":
            ws.delete_rows(row[0].row)
        else:
            ws[sys.argv[4] + str(row[0].row)] = sys.argv[5]
        break
book.save(sys.argv[1])
)";

class SheetLayoutRefused : public testing::TestWithParam<TBadLayout> {};

TEST_P(SheetLayoutRefused, WritesNothingAndSaysWhy) {
  const TBadLayout& bad = GetParam();
  TTempFolder folder;
  std::vector<std::string> args = ExportForImport(kNewer, bad.Format, folder);
  args.push_back("--force");
  if (bad.Format == "csv") {
    const fs::path csvt = folder / "list_workers.csvt";
    std::string line = ReadFile(csvt);
    const json fields = Fields(fs::path(kNewer.Folder) / kNewer.Worker);
    std::size_t column = 0;
    while (fields[column][0] != bad.Field) ++column;
    std::size_t start = 0;
    for (std::size_t c = 0; c < column; ++c) start = line.find(',', start) + 1;
    const std::size_t end = line.find_first_of(",\r", start);
    line.replace(start, end - start + (bad.Value.empty() ? 1 : 0), bad.Value.empty() ? "" : "\"" + bad.Value + "\"");
    WriteFile(csvt, line);
  } else {
    const TRun edit = Python(kEditLayoutSheet, {args[2], kLayoutSheetName, bad.Field, bad.Cell, bad.Value});
    ASSERT_EQ(edit.Status, 0) << edit.Err;
  }
  const TRun run = Dbftool(args);
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("the sheet has errors; nothing was written."), std::string::npos) << run.Err;
  EXPECT_FALSE(fs::exists(folder / "out"));
  json errors = json::array();
  for (const json& finding : json::parse(run.Out))
    if (finding["severity"] == "error") errors.push_back(finding);
  ASSERT_FALSE(errors.empty()) << run.Out;
  // A layout fault is the only error; a width too narrow for the values faults every value.
  for (const json& error : errors) EXPECT_EQ(error["field"], errors[0]["field"]) << run.Out;
  EXPECT_EQ(errors[0]["sheet"], bad.Sheet);
  EXPECT_EQ(errors[0]["row"], bad.Row);
  EXPECT_EQ(errors[0]["column"], bad.Column);
  EXPECT_EQ(errors[0]["message"], bad.Message);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SheetLayoutRefused, testing::ValuesIn(kBadLayouts),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
