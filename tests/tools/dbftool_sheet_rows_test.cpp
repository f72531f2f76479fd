// dbftool list import of sheets that list far more rows than they fill: a million empty rows
// (bare, or of cells that hold only a format) in a workbook and a million rows of commas in CSV
// make the list of the rows that hold workers, with faults placed at their true rows; a value
// past a sheet's last row or column is refused with a clear message. The sheet never changes,
// and nothing is written where the import is refused.
#include <gtest/gtest.h>

#include <functional>

#include "list/list_pair_data.h"
#include "tests/list/raw_workbook.h"
#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

using raw_workbook::kWorkerTitles;
using raw_workbook::SoundWorker;

// The header's values as options: CSV has no header sheet.
std::vector<std::string> HeaderOptions() {
  std::vector<std::string> options;
  const char* const names[] = {"--workshop-code", "--workshop-name", "--employer", "--year", "--month"};
  for (std::size_t i = 0; i < raw_workbook::kHeaderValues.size(); ++i)
    options.insert(options.end(), {names[i], raw_workbook::kHeaderValues[i]});
  return options;
}

// `count` rows from `first` on whose cells hold a format and no value, as a range formatted to
// the sheet's end leaves them.
std::string FormattedEmptyRows(int first, int count) {
  std::string rows;
  for (int row = first; row < first + count; ++row) {
    rows += "<row r=\"" + std::to_string(row) + "\">";
    for (char column = 'A'; column < 'A' + static_cast<char>(kWorkerTitles.size()); ++column)
      rows += std::string("<c r=\"") + column + std::to_string(row) + "\" s=\"0\"/>";
    rows += "</row>";
  }
  return rows;
}

std::string TitlesAndWorkers(int workers) {
  std::string rows = raw_workbook::Row(1, kWorkerTitles);
  for (int i = 0; i < workers; ++i) rows += raw_workbook::Row(2 + i, SoundWorker());
  return rows;
}

std::string CsvLine(const std::vector<std::string>& values) {
  std::string line;
  for (const std::string& value : values) line += (line.empty() ? "" : ",") + value;
  return line + "\n";
}

struct TSheetCase {
  const char* Name;
  const char* File;  // in the test's folder
  std::function<void(const fs::path&)> Write;
  int Workers;            // the list written; -1: nothing written
  std::string Says;       // on standard output (findings) or standard error
};

const TSheetCase kCases[] = {
    {"a million bare empty rows under a used range that claims them", "bare.xlsx",
     [](const fs::path& file) {
       std::string rows = TitlesAndWorkers(2);
       for (int row = 4; row < 4 + 1000000; ++row) rows += "<row r=\"" + std::to_string(row) + "\"/>";
       rows += "<row r=\"4000000000\"/>";  // an empty row claims nothing, wherever it says it is
       raw_workbook::Write(file.string(), {{"workers", rows, "A1:O1000003"}});
     },
     2, ""},
    {"formatted empty rows, then a worker whose fault is placed at its row", "formatted.xlsx",
     [](const fs::path& file) {
       const std::string rows = TitlesAndWorkers(1) + FormattedEmptyRows(3, 20000) +
                                raw_workbook::Row(20003, SoundWorker("3x"));
       raw_workbook::Write(file.string(), {{"workers", rows, "A1:O20003"}});
     },
     -1, "\"row\": 20003"},
    {"a value past the last row", "past_row.xlsx",
     [](const fs::path& file) {
       raw_workbook::Write(file.string(), {{"workers", TitlesAndWorkers(2) + raw_workbook::Row(1048577, {"x"})}});
     },
     -1, "a value lies past the last row or column a sheet has (XFD1048576)"},
    {"a value past the last column", "past_column.xlsx",
     [](const fs::path& file) {
       raw_workbook::Write(file.string(),
                           {{"workers", TitlesAndWorkers(2) + "<row r=\"4\"><c r=\"ZZZZZZZZZZZZ4\"><v>1</v></c></row>"}});
     },
     -1, "a value lies past the last row or column a sheet has (XFD1048576)"},
    {"a million rows of commas", "commas.csv",
     [](const fs::path& file) {
       std::string text = CsvLine(kWorkerTitles) + CsvLine(SoundWorker()) + CsvLine(SoundWorker());
       const std::string commas(kWorkerTitles.size() - 1, ',');
       for (int i = 0; i < 1000000; ++i) text += commas + "\r\n";
       WriteFile(file, text);
     },
     2, ""},
};

TEST(DbftoolSheetRows, RowsWithoutValuesCostNothingAndValuesPastTheSheetAreRefused) {
  for (const TSheetCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TTempFolder folder;
    const fs::path sheet = folder / c.File;
    c.Write(sheet);
    const std::string before = ReadFile(sheet);
    std::vector<std::string> args = {"list", "import", sheet.string(), "--out", (folder / "out").string()};
    const std::vector<std::string> header = HeaderOptions();
    args.insert(args.end(), header.begin(), header.end());
    const TRun run = Dbftool(args);
    EXPECT_EQ(ReadFile(sheet), before);
    if (c.Workers < 0) {
      EXPECT_EQ(run.Status, 1);
      EXPECT_NE((run.Out + run.Err).find(c.Says), std::string::npos) << run.Err << run.Out.substr(0, 2000);
      EXPECT_FALSE(fs::exists(folder / "out"));
      continue;
    }
    ASSERT_EQ(run.Status, 0) << run.Err << run.Out.substr(0, 2000);
    json findings = json::array();  // but the note that the year's wages are not known
    for (const json& f : ParseJson(run))
      if (f["severity"] != "note") findings.push_back(f);
    EXPECT_EQ(findings, json::array());
    EXPECT_EQ(TListTableData::Read((folder / "out/DSKWOR00.DBF").string()).RecordCount(), c.Workers);
  }
}

}  // namespace
