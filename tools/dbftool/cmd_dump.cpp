// dbftool dump: every record's values as JSON or CSV. The records are read from the table file
// in order, with the scan read-ahead of a shared reader: each record comes as it stood when its
// part of the file was read, as with one large read.
#include <cstdio>
#include <memory>

#include "engine/dbf_parser.h"
#include "platform/os/codepage.h"
#include "tools/dbftool/dump.h"

namespace {

struct TDumpOptions {
  TTableOptions Table;
  std::string Format = "json";
  bool Deleted = false;
  std::vector<std::string> IranSystemFields;
  std::string Filter;
};

// Whether a record passes the filter expression, which compares as a dataset filter with the
// default options does; its literals are typed in the ANSI code page. Everything passes
// without an expression.
class TRecordFilter {
 public:
  TRecordFilter(TOpenTable& table, const std::string& expression) {
    if (expression.empty()) return;
    FParser = std::make_unique<TDbfParser>(&table.File());
    FParser->SetFilterOptions(0);
    FParser->UseExpression(Utf8ToCodePage(expression, AnsiCodePage()));
  }
  bool Accepts(const uint8_t* record) {
    return !FParser || FParser->EvaluateRecord(record)[0] != 0;
  }

 private:
  std::unique_ptr<TDbfParser> FParser;
};

void Dump(const TDumpOptions& options) {
  TOpenTable table(options.Table, false);
  TRecordCells cells(table, options.IranSystemFields);
  TRecordFilter filter(table, options.Filter);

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
    if ((deleted && !options.Deleted) || !filter.Accepts(record.data())) continue;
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
  dump->add_option("--filter", options->Filter,
                   "only the records this dBase expression accepts, e.g. \"SALARY > 1000\"");
  dump->callback([options] { Dump(*options); });
}
