// dbftool dump: every record's values as JSON or CSV. The records are read from the table file
// in order, with the scan read-ahead of a shared reader: each record comes as it stood when its
// part of the file was read, as with one large read.
#include <algorithm>
#include <cstdio>

#include "tools/dbftool/dump.h"

namespace {

struct TDumpOptions {
  TTableOptions Table;
  std::string Format = "json";
  bool Deleted = false;
  std::vector<std::string> IranSystemFields;
};

// The steps other command files add through AddDumpOption, run in the order they were added.
std::vector<TDumpStep>& DumpSteps() {
  static std::vector<TDumpStep> steps;
  return steps;
}

void Dump(const TDumpOptions& options) {
  TOpenTable table(options.Table, false);
  TRecordCells cells(table, options.IranSystemFields);
  std::vector<TRecordTest> tests;
  for (const TDumpStep& step : DumpSteps())
    if (TRecordTest test = step ? step(table) : TRecordTest()) tests.push_back(std::move(test));
  auto accepts = [&](const uint8_t* record) {
    return std::all_of(tests.begin(), tests.end(),
                       [&](const TRecordTest& test) { return test(record); });
  };

  TDbfFile& file = table.File();
  file.SetScanReadAhead(true);
  const auto writer = MakeDumpWriter(options.Format, options.Deleted, stdout);
  writer->Begin(cells.Names());
  std::vector<uint8_t> record(static_cast<size_t>(file.RecordSize()));
  // As the dataset walks: records another process adds meanwhile are taken, a record cut short
  // by another process is the end.
  for (int32_t recNo = 1; file.RecordExists(recNo); ++recNo) {
    if (file.ReadRecordAt(recNo, record.data()) != file.RecordSize()) break;
    const bool deleted = record[0] == kDbfDeletedFlag;
    if ((deleted && !options.Deleted) || !accepts(record.data())) continue;
    writer->Record(recNo, deleted, cells.Decode(record.data()));
  }
  writer->End();
}

}  // namespace

void AddDumpCommand(CLI::App& app) {
  auto options = std::make_shared<TDumpOptions>();
  CLI::App* dump = app.add_subcommand("dump", "print the records as JSON or CSV");
  AddTableOptions(*dump, options->Table);
  dump->add_option("--format", options->Format, "json or csv")
      ->check(CLI::IsMember({"json", "csv"}))
      ->capture_default_str();
  dump->add_flag("--deleted", options->Deleted, "include deleted records");
  dump->add_option("--iransystem", options->IranSystemFields,
                   "text fields holding Iran System text, shown decoded")
      ->delimiter(',');
  dump->callback([options] { Dump(*options); });
}

void AddDumpOption(CLI::App& app, const std::function<TDumpStep(CLI::App& dump)>& addOption) {
  DumpSteps().push_back(addOption(*app.get_subcommand("dump")));
}
