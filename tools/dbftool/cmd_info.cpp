// dbftool info: the table's header facts and field definitions as one JSON object, in the
// shape scripts rely on.
#include <iostream>

#include "tools/dbftool/dbftool.h"

namespace {

// The dataset field types by ordinal, as the platform spells them.
constexpr const char* kFieldTypeNames[] = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
    "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
    "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle",
    "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString", "ftLargeint", "ftADT",
    "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
    "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd"};

// Names and type letters are bytes of the table; they are shown in its text code page.
TJson FieldJson(const TDbfFieldDef& def, int codePage) {
  const char letter = static_cast<char>(def.NativeFieldType());
  return {{"name", CodePageToUtf8(def.FieldName(), codePage)},
          {"type", CodePageToUtf8(std::string_view(&letter, 1), codePage)},
          {"field_type", kFieldTypeNames[def.FieldType()]},
          {"size", def.Size()},
          {"precision", def.Precision()},
          {"offset", def.Offset()},
          {"null_position", def.NullPosition()}};
}

void PrintInfo(const TTableOptions& options) {
  TOpenTable table(options, false);
  TDbfFile& file = table.File();
  TJson fields = TJson::array();
  for (int i = 0; i < file.FieldDefs().Count(); ++i)
    fields.push_back(FieldJson(file.FieldDefs().Items(i), table.TextCodePage()));
  const TJson info = {{"level", file.TableLevel()},
                      {"version_byte", file.Header()[0]},
                      {"language_driver", file.LanguageId()},
                      {"code_page", table.TextCodePage()},
                      {"record_count", table.Dataset().RecordCount()},
                      // Apart when the header counts records the file lacks (a copy cut short)
                      // or has not yet counted some it holds.
                      {"header_record_count", file.HeaderRecordCount()},
                      {"file_record_count", file.CountRecords()},
                      {"header_length", file.HeaderSize()},
                      {"record_length", file.RecordSize()},
                      {"fields", fields}};
  std::cout << info.dump(2, ' ', false) << '\n';
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  auto options = std::make_shared<TTableOptions>();
  CLI::App* info = app.add_subcommand("info", "print the table's header and fields as JSON");
  AddTableOptions(*info, *options);
  info->callback([options] { PrintInfo(*options); });
}
