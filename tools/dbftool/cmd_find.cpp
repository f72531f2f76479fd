// dbftool find: the first record of an index tag's key, printed as dump prints records.
#include <cstdio>
#include <memory>

#include "engine/dbf_idxtree.h"
#include "tools/dbftool/dump.h"
#include "tools/dbftool/index.h"

namespace {

// Options that the command line fills in before the callback runs. Index picks the index file or
// tag, NdxFiles adds NDX files to open, and Key is the text that KeyFromText converts to the tag's
// key.
struct TFindOptions {
  TTableOptions Table;
  std::string Index;
  std::vector<std::string> NdxFiles;
  std::string Key;
  bool Partial = false;
  std::string Format = "json";
  bool Deleted = false;
  std::vector<std::string> IranSystemFields;
};

// Searches the selected tag for the key and walks its entries while they still match. It prints
// the first record that reads whole and passes the deleted filter, then returns; if none
// qualifies, it throws "not found".
void Find(const TFindOptions& options) {
  TOpenTable table(options.Table, false);
  TTableIndexes indexes(table, options.NdxFiles, false);
  TIndexFile& index = indexes.Find(options.Index);
  const TIndexTag& tag = index.Tag(index.SelectedTag());
  const TTypedKey key = KeyFromText(tag, options.Key, table.TextCodePage());
  TRecordCells cells(table, options.IranSystemFields);
  TDbfFile& file = table.File();
  std::vector<uint8_t> record(static_cast<size_t>(file.RecordSize()));

  TTagTree tree(index, tag);
  tree.Search(key.Bytes.data(), TIndexSearchMode::Partial);
  // The loop is entered only when the search leaves the tree on an entry with a record number
  // above zero.
  for (bool on = tree.RecNo() > 0; on; on = tree.Next()) {
    const int order =
        options.Partial ? ComparePrefix(tag, tree.Key(), key) : tag.Order.Compare(tree.Key(), key.Bytes.data());
    if (order != 0) break;
    // A record that cannot be read whole is skipped, and the walk moves on to the key's next
    // entry.
    if (file.ReadRecordAt(tree.RecNo(), record.data()) != file.RecordSize()) continue;
    const bool deleted = record[0] == kDbfDeletedFlag;
    if (deleted && !options.Deleted) continue;
    // The writer is made only once there is a record to print, so a failed search prints nothing.
    const auto writer = MakeDumpWriter(options.Format, options.Deleted, stdout);
    writer->Begin(cells.Names());
    writer->Record(tree.RecNo(), deleted, cells.Decode(record.data()));
    writer->End();
    return;
  }
  throw EToolError("not found");
}

}  // namespace

void AddFindCommand(CLI::App& app) {
  // The options are shared with the callback, so they outlive this function until parsing runs it.
  auto options = std::make_shared<TFindOptions>();
  CLI::App* find = app.add_subcommand("find", "print the first record of a key in an index, as dump prints it");
  AddTableOptions(*find, options->Table);
  find->add_option("KEY", options->Key, "the key: text, a number, or a date (YYYY-MM-DD) for date keys")->required();
  find->add_option("--index", options->Index,
                   "a tag of the production MDX, or an NDX file given with --ndx");
  find->add_option("--ndx", options->NdxFiles, "an NDX file of the table");
  find->add_flag("--partial", options->Partial, "the first key that begins with KEY");
  find->add_option("--format", options->Format, "json or csv")
      ->check(CLI::IsMember({"json", "csv"}))
      ->capture_default_str();
  find->add_flag("--deleted", options->Deleted, "records marked deleted count too");
  find->add_option("--iransystem", options->IranSystemFields,
                   "text fields holding Iran System text, shown decoded")
      ->delimiter(',');
  find->callback([options] { Find(*options); });
}
