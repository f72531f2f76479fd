// dbftool dump: every record's values as JSON or CSV. The records are read from the table file
// in order, with the scan read-ahead of a shared reader: each record comes as it stood when its
// part of the file was read, as with one large read. With --index they come in the order of an
// index tag, from a key on and up to a key.
#include <cstdio>
#include <memory>
#include <optional>

#include "engine/dbf_idxtree.h"
#include "engine/dbf_parser.h"
#include "platform/os/codepage.h"
#include "tools/dbftool/dump.h"
#include "tools/dbftool/index.h"

namespace {

struct TDumpOptions {
  TTableOptions Table;
  std::string Format = "json";
  bool Deleted = false;
  std::vector<std::string> IranSystemFields;
  std::string Filter;
  std::string Index;
  std::vector<std::string> NdxFiles;
  std::string From, To;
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

// Calls `put` with the record numbers of a tag's entries from the first key at or after
// `from` on, while the key does not go beyond `to` (character keys: over the bytes typed).
template <class TPut>
void WalkIndex(TOpenTable& table, const TDumpOptions& options, TPut put) {
  TTableIndexes indexes(table, options.NdxFiles, false);
  TIndexFile& index = indexes.Find(options.Index);
  const TIndexTag& tag = index.Tag(index.SelectedTag());
  std::optional<TTypedKey> to;
  if (!options.To.empty()) to = KeyFromText(tag, options.To, table.TextCodePage());
  TTagTree tree(index, tag);
  bool on;
  if (options.From.empty()) {
    tree.First();
    on = tree.Next();
  } else {
    tree.Search(KeyFromText(tag, options.From, table.TextCodePage()).Bytes.data(), TIndexSearchMode::Partial);
    on = tree.RecNo() > 0;
  }
  for (; on; on = tree.Next()) {
    if (to && ComparePrefix(tag, tree.Key(), *to) > 0) break;
    put(tree.RecNo());
  }
}

void Dump(const TDumpOptions& options) {
  TOpenTable table(options.Table, false);
  TRecordCells cells(table, options.IranSystemFields);
  TRecordFilter filter(table, options.Filter);

  TDbfFile& file = table.File();
  const auto writer = MakeDumpWriter(options.Format, options.Deleted, stdout);
  writer->Begin(cells.Names());
  std::vector<uint8_t> record(static_cast<size_t>(file.RecordSize()));
  // False when the record cannot be read whole: another process cut the table short.
  auto put = [&](int32_t recNo) {
    if (file.ReadRecordAt(recNo, record.data()) != file.RecordSize()) return false;
    if (file.UnwrittenSlot(recNo, record.data())) return true;
    const bool deleted = record[0] == kDbfDeletedFlag;
    if ((deleted && !options.Deleted) || !filter.Accepts(record.data())) return true;
    writer->Record(recNo, deleted, cells.Decode(record.data()));
    return true;
  };
  const bool inIndexOrder = !options.Index.empty() || !options.NdxFiles.empty();
  if (!inIndexOrder && (!options.From.empty() || !options.To.empty()))
    throw EToolError("--from and --to need an index: name it with --index.");
  if (inIndexOrder) {
    // An entry naming a record the table does not have is passed over; index check finds it.
    WalkIndex(table, options, [&](int32_t recNo) { (void)put(recNo); });
  } else {
    file.SetScanReadAhead(true);
    // As the dataset walks: records another process adds meanwhile are taken, a record cut
    // short by another process is the end.
    int32_t recNo = 1;
    while (file.RecordExists(recNo) && put(recNo)) ++recNo;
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
  dump->add_option("--index", options->Index,
                   "in the order of this index: a tag of the production MDX or an NDX file given with --ndx");
  dump->add_option("--ndx", options->NdxFiles, "an NDX file of the table");
  dump->add_option("--from", options->From, "with --index: from the first key at or after this one");
  dump->add_option("--to", options->To, "with --index: up to the last key at or before this one");
  dump->callback([options] { Dump(*options); });
}
