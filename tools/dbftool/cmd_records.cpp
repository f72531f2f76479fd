// dbftool append, set and delete: records written through TDbf, the dataset the editor uses, so
// that locks, memo files and the header are kept as the editor keeps them.
#include <iostream>

#include "platform/rtl/sysutils.h"
#include "tools/dbftool/dbftool.h"

namespace {

struct TEditOptions {
  TTableOptions Table;
  int32_t RecNo = 0;
  std::vector<std::string> Assignments;
};

// NAME=VALUE pairs resolved against the table's fields before anything is written.
std::vector<std::pair<TField*, TJson>> ResolveAssignments(TOpenTable& table,
                                                          const std::vector<std::string>& list) {
  std::vector<std::pair<TField*, TJson>> values;
  for (const std::string& assignment : list) {
    const auto [name, text] = SplitAssignment(assignment);
    TField& field = table.Field(name);
    for (const auto& earlier : values)
      if (earlier.first == &field)
        throw EToolError(Format("Field \"%s\" is given twice.", name));
    values.emplace_back(&field, table.CommandValue(field, text));
  }
  return values;
}

// In edit or insert state. A refused value raises; the dataset is then closed without posting,
// which drops the pending record and releases its lock.
void StoreAndPost(TOpenTable& table, const std::vector<std::pair<TField*, TJson>>& values) {
  for (const auto& [field, value] : values) table.SetValue(*field, value);
  table.Dataset().Post();
}

void Append(const TEditOptions& options) {
  TOpenTable table(options.Table, true);
  const auto values = ResolveAssignments(table, options.Assignments);
  table.Dataset().Append();
  StoreAndPost(table, values);
  std::cout << table.Dataset().PhysicalRecNo() << '\n';
}

// A value the table refuses stops the command before the record is locked: locking a record
// of a table with a _DBASELOCK field writes its stamp and dates the header. So the values are
// tried first on a new record that is never posted (memos are written only by a post).
void TryValues(TOpenTable& table, const std::vector<std::pair<TField*, TJson>>& values) {
  table.Dataset().Append();
  struct TCancel {
    TDbf& Dataset;
    ~TCancel() { Dataset.Cancel(); }
  } cancel{table.Dataset()};
  for (const auto& [field, value] : values) table.SetValue(*field, value);
}

void Set(const TEditOptions& options) {
  TOpenTable table(options.Table, true);
  const auto values = ResolveAssignments(table, options.Assignments);
  table.GotoRecord(options.RecNo);
  TryValues(table, values);
  table.GotoRecord(options.RecNo);
  table.Dataset().Edit();
  StoreAndPost(table, values);
}

void Delete(const TEditOptions& options) {
  TOpenTable table(options.Table, true);
  table.GotoRecord(options.RecNo);
  if (!table.Dataset().IsDeleted()) table.Dataset().Delete();
}

}  // namespace

void AddAppendCommand(CLI::App& app) {
  auto options = std::make_shared<TEditOptions>();
  CLI::App* append = app.add_subcommand("append", "add a record; prints its record number");
  AddTableOptions(*append, options->Table);
  AddNdxOption(*append, options->Table.NdxFiles);
  AddLocaleMismatchOption(*append, options->Table.LocaleMismatch);
  AddRepairOption(*append, options->Table.Repair);
  append->add_option("NAME=VALUE", options->Assignments, "field values")->required();
  append->callback([options] { Append(*options); });
}

void AddSetCommand(CLI::App& app) {
  auto options = std::make_shared<TEditOptions>();
  CLI::App* set = app.add_subcommand("set", "change fields of a record");
  AddTableOptions(*set, options->Table);
  AddNdxOption(*set, options->Table.NdxFiles);
  AddLocaleMismatchOption(*set, options->Table.LocaleMismatch);
  AddRepairOption(*set, options->Table.Repair);
  set->add_option("RECNO", options->RecNo, "record number, from 1")->required();
  set->add_option("NAME=VALUE", options->Assignments, "field values")->required();
  set->callback([options] { Set(*options); });
}

void AddDeleteCommand(CLI::App& app) {
  auto options = std::make_shared<TEditOptions>();
  CLI::App* del = app.add_subcommand("delete", "mark a record deleted");
  AddTableOptions(*del, options->Table);
  AddNdxOption(*del, options->Table.NdxFiles);
  AddLocaleMismatchOption(*del, options->Table.LocaleMismatch);
  AddRepairOption(*del, options->Table.Repair);
  del->add_option("RECNO", options->RecNo, "record number, from 1")->required();
  del->callback([options] { Delete(*options); });
}
