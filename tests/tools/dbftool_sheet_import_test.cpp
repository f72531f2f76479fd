// dbftool list import: round trips through our own workbook and CSV, sheets written by openpyxl
// and LibreOffice, a broken sheet that writes nothing, and the guard over an existing list.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "list/list_pair_data.h"
#include "list/list_schema.h"
#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

const std::string kSamples = std::string(LB_SOURCE_DIR) + "/samples";

struct TPairCase {
  std::string Folder, Header, Worker;
  bool OfficialWidths;  // the newer schema at the organisation's widths, nothing more
};

const TPairCase kPairs[] = {
    {kSamples + "/newer", "DSKKAR0593.DBF", "DSKWOR0593.DBF", true},
    {kSamples + "/older", "DSKKAR0592.DBF", "DSKWOR0592.DBF", false},
    {FixturePath("lists/sap-export-652"), "DSKKAR00.DBF", "DSKWOR00.DBF", false},
};

// A field as a person reads it: Persian text decoded, numbers as numbers, the rest as stored.
std::string Decoded(const TListTableData& table, TListTable kind, int recNo, int column) {
  const std::string name = table.Columns()[column].Name;
  const TListField* field = FindListField(kind, name);
  if (field && field->Persian)
    return Win1256ToPersianUtf8(IranSystemToDisplay(std::string(table.Text(recNo, column))));
  if (const std::optional<int64_t> number = table.Number(recNo, column)) return std::to_string(*number);
  return std::string(table.Text(recNo, column));
}

// Every live record of `original` is in `copy` in order, each field decoding to the same value;
// with `sameBytes` the records are byte for byte the same.
void ExpectSameTable(const std::string& original, const std::string& copy, TListTable kind,
                     bool sameBytes) {
  const TListTableData a = TListTableData::Read(original);
  const TListTableData b = TListTableData::Read(copy);
  int copyRecNo = 0;
  for (int recNo = 1; recNo <= a.RecordCount(); ++recNo) {
    if (a.Deleted(recNo)) continue;
    ++copyRecNo;
    ASSERT_LE(copyRecNo, b.RecordCount()) << copy;
    for (int column = 0; column < static_cast<int>(a.Columns().size()); ++column) {
      const int other = b.ColumnOf(a.Columns()[column].Name);
      ASSERT_GE(other, 0) << a.Columns()[column].Name;
      EXPECT_EQ(Decoded(a, kind, recNo, column), Decoded(b, kind, copyRecNo, other))
          << copy << " record " << copyRecNo << " " << a.Columns()[column].Name;
      if (sameBytes) EXPECT_EQ(a.Raw(recNo, column), b.Raw(copyRecNo, other));
    }
  }
  EXPECT_EQ(copyRecNo, b.RecordCount());
}

TEST(DbftoolSheetImport, ExportedListsComeBackFieldForField) {
  for (const TPairCase& pair : kPairs) {
    // The real export comes last: without the shared folder the samples are checked first.
    if (pair.Folder == kPairs[2].Folder) SKIP_WITHOUT_SHARED_FIXTURES();
    for (const std::string format : {"xlsx", "csv"}) {
      SCOPED_TRACE(pair.Folder + " " + format);
      TTempFolder folder;
      const std::string sheet = (folder / ("list." + format)).string();
      ASSERT_EQ(Dbftool({"list", "export", pair.Folder, "--format", format, "--out", sheet}).Status, 0);
      std::vector<std::string> args = {"list", "import", sheet, "--out", (folder / "out").string(), "--force"};
      if (format == "csv") {
        args[2] = (folder / "list_workers.csv").string();
        args.insert(args.end(), {"--header-sheet", (folder / "list_header.csv").string()});
      }
      const TRun run = Dbftool(args);
      ASSERT_EQ(run.Status, 0) << run.Err << run.Out.substr(0, 2000);
      ExpectSameTable(pair.Folder + "/" + pair.Header, (folder / "out/DSKKAR00.DBF").string(),
                      TListTable::Header, pair.OfficialWidths);
      ExpectSameTable(pair.Folder + "/" + pair.Worker, (folder / "out/DSKWOR00.DBF").string(),
                      TListTable::Worker, pair.OfficialWidths);
    }
  }
}

TEST(DbftoolSheetImport, ASoundListNeedsNoGoAheadButAnExistingOneIsNotReplacedWithoutIt) {
  TTempFolder folder;
  const std::string book = (folder / "list.xlsx").string();
  const std::string out = (folder / "out").string();
  ASSERT_EQ(Dbftool({"list", "export", kSamples + "/newer", "--out", book}).Status, 0);
  const TRun first = Dbftool({"list", "import", book, "--out", out});
  EXPECT_EQ(first.Status, 0) << first.Err;
  // Only the note that the year's wages (1393) are not in the table, which needs no go-ahead.
  const json findings = ParseJson(first);
  ASSERT_EQ(findings.size(), 1u) << findings.dump();
  EXPECT_EQ(findings[0]["severity"], "note");
  const std::string before = ReadFile(folder / "out/DSKWOR00.DBF");

  const TRun again = Dbftool({"list", "import", book, "--out", out});
  EXPECT_EQ(again.Status, 1);
  EXPECT_NE(again.Err.find("--force replaces it"), std::string::npos) << again.Err;
  EXPECT_EQ(ReadFile(folder / "out/DSKWOR00.DBF"), before);
  EXPECT_EQ(Dbftool({"list", "import", book, "--out", out, "--force"}).Status, 0);
  for (const auto& entry : fs::directory_iterator(folder / "out"))
    EXPECT_EQ(entry.path().extension(), ".DBF") << entry.path();  // no temporary left
}

// Writes a workbook with openpyxl from a JSON description: sheets of rows, each cell a string,
// a number, {"date": "YYYY-MM-DD"} (stored as a serial day number) or null.
constexpr char kOpenpyxlWrite[] = R"(
import sys, json, datetime, openpyxl
book = openpyxl.Workbook()
book.remove(book.active)
for sheet in json.loads(sys.argv[2]):
    ws = book.create_sheet(sheet["name"])
    for row in sheet["rows"]:
        ws.append([datetime.datetime.fromisoformat(c["date"]) if isinstance(c, dict) else c for c in row])
book.save(sys.argv[1])
)";

void WriteWorkbook(const fs::path& file, const json& sheets) {
  const TRun run = Python(kOpenpyxlWrite, {file.string(), sheets.dump()});
  ASSERT_EQ(run.Status, 0) << run.Err;
}

// A worker sheet with only Persian titles, as a person makes it.
const json kPersianTitles = {"شماره بیمه", "نام", "نام خانوادگی", "کد ملی", "کد شغل", "جنسیت",
                             "ملیت", "تاریخ تولد", "شروع بکار", "کارکرد", "دستمزد روزانه",
                             "دستمزد ماهانه", "مزایای ماهانه مشمول",
                             "جمع دستمزد و مزایای ماهانه مشمول",
                             "جمع دستمزد و مزایای ماهانه مشمولو غیر مشمول", "سهم بیمه شده"};

json Worker(json surname, json daily, json birth) {
  return {"84315835", "لیلا", surname, "0048249866", "741101", "زن", "ایرانی", birth,
          "1392/01/22", 31, daily, 10524500, 550000, 11074500, 11074500, nullptr};
}

const std::vector<std::string> kHeaderOptions = {
    "--workshop-code", "2100234512", "--workshop-name", "کارگاه نمونه", "--employer", "کارفرما",
    "--address", "پلاک 12 واحد B", "--year", "1393", "--month", "5"};  // the wages' year

TEST(DbftoolSheetImport, APersonsWorkbookWithDatesAsDaysAndNumbersAsTextImports) {
  TTempFolder folder;
  const fs::path book = folder / "people.xlsx";
  // 1964-05-02 is 1343/02/12; "339,500" is a number stored as text.
  WriteWorkbook(book, json::array({{{"name", "Sheet1"},
                                    {"rows", {kPersianTitles,
                                              Worker("کاظمی", "339,500", {{"date", "1964-05-02"}}),
                                              Worker("رضایی", 339500, "1343/2/12")}}}}));
  std::vector<std::string> args = {"list", "import", book.string(), "--out", (folder / "out").string()};
  args.insert(args.end(), kHeaderOptions.begin(), kHeaderOptions.end());
  const TRun run = Dbftool(args);
  ASSERT_EQ(run.Status, 0) << run.Err << run.Out;

  const TListPair pair = ReadListPair(LocateListPair((folder / "out").string()));
  ASSERT_EQ(pair.Worker.RecordCount(), 2);
  for (int recNo = 1; recNo <= 2; ++recNo) {
    EXPECT_EQ(pair.Worker.Text(recNo, pair.Worker.ColumnOf("DSW_BDATE")), "13430212");
    EXPECT_EQ(pair.Worker.Number(recNo, pair.Worker.ColumnOf("DSW_ROOZ")), 339500);
    EXPECT_EQ(pair.Worker.Number(recNo, pair.Worker.ColumnOf("DSW_BIME")), 775215);  // R8
    EXPECT_EQ(pair.Worker.Text(recNo, pair.Worker.ColumnOf("DSW_ID")), "2100234512");
    EXPECT_EQ(pair.Worker.Number(recNo, pair.Worker.ColumnOf("DSW_YY")), 93);
  }
  EXPECT_EQ(Decoded(pair.Worker, TListTable::Worker, 2, pair.Worker.ColumnOf("DSW_LNAME")), "رضایی");
  const int row = pair.HeaderRecNo();
  EXPECT_EQ(pair.Header.Number(row, pair.Header.ColumnOf("DSK_NUM")), 2);
  EXPECT_EQ(pair.Header.Number(row, pair.Header.ColumnOf("DSK_TMASH")), 2 * 11074500);
  EXPECT_EQ(pair.Header.Number(row, pair.Header.ColumnOf("DSK_TBIME")), 2 * 775215);
  // Mixed Persian, Latin and digits come back in their order, through the sheet again too.
  EXPECT_EQ(Decoded(pair.Header, TListTable::Header, row, pair.Header.ColumnOf("DSK_ADRS")),
            "پلاک 12 واحد B");
  const fs::path again = folder / "again.csv";
  ASSERT_EQ(Dbftool({"list", "export", (folder / "out").string(), "--format", "csv", "--out",
                     again.string()}).Status, 0);
  EXPECT_NE(ReadFile(folder / "again_header.csv").find(",پلاک 12 واحد B,"), std::string::npos);
}

TEST(DbftoolSheetImport, ABrokenSheetWritesNothingAndNamesEveryBadCell) {
  TTempFolder folder;
  const fs::path book = folder / "broken.xlsx";
  json tooLong = Worker("کاظمی", 339500, "1343/02/12");
  tooLong[1] = std::string(70, 'x');  // a first name wider than DSW_FNAME's 60
  WriteWorkbook(book, json::array({{{"name", "Sheet1"},
                                    {"rows", {kPersianTitles, tooLong,
                                              Worker("کاظمی", "سیصد", "1343/02/12"),
                                              Worker("کاظمی", 339500, "1403/13/40"),
                                              Worker(nullptr, 339500, "1343/02/12")}}}}));
  std::vector<std::string> args = {"list", "import", book.string(), "--out", (folder / "out").string(), "--force"};
  args.insert(args.end(), kHeaderOptions.begin(), kHeaderOptions.end());
  const TRun run = Dbftool(args);
  EXPECT_EQ(run.Status, 1);
  EXPECT_FALSE(fs::exists(folder / "out"));
  std::set<std::tuple<int, std::string, std::string>> found;
  for (const json& f : json::parse(run.Out))
    if (f["severity"] == "error")
      found.insert({f["row"].get<int>(), f["column"].get<std::string>(), f["field"].get<std::string>()});
  const std::set<std::tuple<int, std::string, std::string>> expected = {
      {2, "B", "DSW_FNAME"}, {3, "K", "DSW_ROOZ"}, {4, "H", "DSW_BDATE"}};
  EXPECT_EQ(found, expected) << run.Out;

  // With the cells mended the missing surname is the checker's error (R17), at its cell.
  WriteWorkbook(book, json::array({{{"name", "Sheet1"},
                                    {"rows", {kPersianTitles, Worker(nullptr, 339500, "1343/02/12")}}}}));
  const TRun checked = Dbftool(args);
  json findings = json::array();  // but the note on the year's wages
  for (const json& f : json::parse(checked.Out))
    if (f["severity"] != "note") findings.push_back(f);
  ASSERT_EQ(findings.size(), 1u) << checked.Out;
  EXPECT_EQ(findings[0]["rule"], "R17");
  EXPECT_EQ(findings[0]["row"], 2);
  EXPECT_EQ(findings[0]["column"], "C");
}

TEST(DbftoolSheetImport, MissingColumnsAndHeaderValuesAreNamed) {
  TTempFolder folder;
  const fs::path book = folder / "few.xlsx";
  WriteWorkbook(book, json::array({{{"name", "Sheet1"}, {"rows", {{"نام", "DSW_LNAME", "ردیف"}, {"a", "b", 1}}}}}));
  const TRun run = Dbftool({"list", "import", book.string(), "--out", (folder / "out").string()});
  EXPECT_EQ(run.Status, 1);
  const json findings = json::parse(run.Out);
  ASSERT_EQ(findings.size(), 2u) << run.Out;
  EXPECT_EQ(findings[0]["severity"], "note");
  EXPECT_EQ(findings[0]["column"], "C");  // ردیف is no field
  EXPECT_EQ(findings[1]["message"],
            "The sheet lacks required columns: DSW_ID1, DSW_DD, DSW_ROOZ, DSW_MAH, DSW_MASH.");
}

// LibreOffice's own workbook (shared strings, its own styles) of our export imports as ours does.
TEST(DbftoolSheetImport, AWorkbookSavedByLibreOfficeImports) {
  TTempFolder folder;
  ASSERT_EQ(Dbftool({"list", "export", kSamples + "/newer", "--out", (folder / "list.xlsx").string()}).Status, 0);
  const TRun office = RunProgram(
      "soffice", {"-env:UserInstallation=file://" + (folder / "profile").string(), "--headless",
                  "--convert-to", "xlsx", "--outdir", (folder / "office").string(),
                  (folder / "list.xlsx").string()});
  ASSERT_EQ(office.Status, 0) << office.Err;
  const TRun run = Dbftool({"list", "import", (folder / "office/list.xlsx").string(), "--out",
                            (folder / "out").string()});
  ASSERT_EQ(run.Status, 0) << run.Err << run.Out.substr(0, 2000);
  ExpectSameTable(kSamples + "/newer/DSKKAR0593.DBF", (folder / "out/DSKKAR00.DBF").string(),
                  TListTable::Header, true);
  ExpectSameTable(kSamples + "/newer/DSKWOR0593.DBF", (folder / "out/DSKWOR00.DBF").string(),
                  TListTable::Worker, true);
}

}  // namespace
