// dbftool dump, append, set and delete: records read and written through TDbf, the dataset the
// editor uses, so that locks, memo files and the header are kept as the editor keeps them.
#include <iostream>
#include <set>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "platform/rtl/sysutils.h"
#include "tools/dbftool/dbftool.h"

namespace {

// ---- dump ----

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

// Writes records one at a time as they are read; nothing of the table is kept.
class TRecordWriter {
 public:
  virtual ~TRecordWriter() = default;
  virtual void Begin(const std::vector<std::string>& names) = 0;
  virtual void Record(int32_t recNo, bool deleted, const TJson& values) = 0;
  virtual void End() = 0;
};

// [{"recno": 1, "deleted": false, "values": {...}}, ...], one record a line.
class TJsonWriter : public TRecordWriter {
 public:
  explicit TJsonWriter(std::ostream& out) : FOut(out) {}
  void Begin(const std::vector<std::string>&) override { FOut << '['; }
  void Record(int32_t recNo, bool deleted, const TJson& values) override {
    const TJson record = {{"recno", recNo}, {"deleted", deleted}, {"values", values}};
    FOut << (FFirst ? "\n" : ",\n") << record.dump();
    FFirst = false;
  }
  void End() override { FOut << (FFirst ? "]\n" : "\n]\n"); }

 private:
  std::ostream& FOut;
  bool FFirst = true;
};

// RFC 4180: CRLF line ends; a value holding a comma, a quote or a line break is quoted, its
// quotes doubled. Null is empty, binary values are their hex digits.
class TCsvWriter : public TRecordWriter {
 public:
  TCsvWriter(std::ostream& out, bool withDeleted) : FOut(out), FWithDeleted(withDeleted) {}
  void Begin(const std::vector<std::string>& names) override {
    std::vector<std::string> header;
    if (FWithDeleted) header.push_back("deleted");
    header.insert(header.end(), names.begin(), names.end());
    WriteRow(header);
  }
  void Record(int32_t, bool deleted, const TJson& values) override {
    std::vector<std::string> row;
    if (FWithDeleted) row.push_back(deleted ? "true" : "false");
    for (const auto& [name, value] : values.items()) row.push_back(Text(value));
    WriteRow(row);
  }
  void End() override {}

 private:
  static std::string Text(const TJson& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object()) return value["hex"].get<std::string>();
    return value.dump();
  }
  void WriteRow(const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) FOut << ',';
      const std::string& cell = cells[i];
      if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        FOut << cell;
        continue;
      }
      FOut << '"';
      for (char c : cell) FOut << (c == '"' ? "\"\"" : std::string(1, c));
      FOut << '"';
    }
    FOut << "\r\n";
  }

  std::ostream& FOut;
  bool FWithDeleted;
};

// Stored Iran System text as a person reads it: display text in logical order, in UTF-8.
std::string IranSystemText(TField& field) {
  return Win1256ToUtf8(Trim(IranSystemToDisplay(field.AsString())));
}

void Dump(const TDumpOptions& options) {
  TOpenTable table(options.Table, false);
  TDbf& dbf = table.Dataset();
  std::set<TField*> iranSystem;
  for (const std::string& name : options.IranSystemFields) {
    TField& field = table.Field(name);
    if (!dynamic_cast<TStringField*>(&field))
      throw EToolError(Format("Field \"%s\" is not a text field.", name));
    iranSystem.insert(&field);
  }
  dbf.SetShowDeleted(options.Deleted);
  for (const TDumpStep& step : DumpSteps())
    if (step) step(dbf);

  std::ios::sync_with_stdio(false);
  std::unique_ptr<TRecordWriter> writer;
  if (options.Format == "csv")
    writer = std::make_unique<TCsvWriter>(std::cout, options.Deleted);
  else
    writer = std::make_unique<TJsonWriter>(std::cout);

  std::vector<TField*> fields;
  std::vector<std::string> names;
  for (int i = 0; i < dbf.FieldCount(); ++i) {
    TField* field = dbf.Fields()[i];
    if (field->FieldNo() <= 0) continue;
    fields.push_back(field);
    names.push_back(CodePageToUtf8(field->FieldName(), table.TextCodePage()));
  }
  writer->Begin(names);
  for (dbf.First(); !dbf.Eof(); dbf.Next()) {
    TJson values = TJson::object();
    for (size_t i = 0; i < fields.size(); ++i) {
      TField& field = *fields[i];
      values[names[i]] = iranSystem.count(&field) && !field.IsNull() ? TJson(IranSystemText(field))
                                                                      : table.Value(field);
    }
    writer->Record(dbf.PhysicalRecNo(), dbf.IsDeleted(), values);
  }
  writer->End();
  std::cout.flush();
}

// ---- append, set, delete ----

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

void Set(const TEditOptions& options) {
  TOpenTable table(options.Table, true);
  const auto values = ResolveAssignments(table, options.Assignments);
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

void AddAppendCommand(CLI::App& app) {
  auto options = std::make_shared<TEditOptions>();
  CLI::App* append = app.add_subcommand("append", "add a record; prints its record number");
  AddTableOptions(*append, options->Table);
  append->add_option("NAME=VALUE", options->Assignments, "field values")->required();
  append->callback([options] { Append(*options); });
}

void AddSetCommand(CLI::App& app) {
  auto options = std::make_shared<TEditOptions>();
  CLI::App* set = app.add_subcommand("set", "change fields of a record");
  AddTableOptions(*set, options->Table);
  set->add_option("RECNO", options->RecNo, "record number, from 1")->required();
  set->add_option("NAME=VALUE", options->Assignments, "field values")->required();
  set->callback([options] { Set(*options); });
}

void AddDeleteCommand(CLI::App& app) {
  auto options = std::make_shared<TEditOptions>();
  CLI::App* del = app.add_subcommand("delete", "mark a record deleted");
  AddTableOptions(*del, options->Table);
  del->add_option("RECNO", options->RecNo, "record number, from 1")->required();
  del->callback([options] { Delete(*options); });
}
