// dbftool eval: the type and value of a dBase expression for every record of a table, or one.
#include <cstring>
#include <iostream>
#include <vector>

#include "engine/dbf_parser.h"
#include "platform/os/codepage.h"
#include "tools/dbftool/dbftool.h"

namespace {

struct TEvalOptions {
  TTableOptions Table;
  std::string Expression;
  int32_t Record = 0;  // 0: every record
  bool Raw = false;
  bool IgnoreCase = false;
  bool Exact = false;
};

const char* TypeName(ExprValueType type) {
  switch (type) {
    case etInteger: return "integer";
    case etString: return "string";
    case etBoolean: return "boolean";
    case etLargeInt: return "large integer";
    case etFloat: return "float";
    case etDateTime: return "date-time";
    default: return "none";
  }
}

template <typename T>
T Read(const char* value) {
  T result;
  std::memcpy(&result, value, sizeof result);
  return result;
}

// `length` bytes of a raw text field, else up to the NUL; shown in `codePage`.
TJson ValueJson(ExprValueType type, const char* value, int32_t length, int codePage) {
  switch (type) {
    case etInteger: return Read<int32_t>(value);
    case etLargeInt: return Read<int64_t>(value);
    case etFloat: return Read<double>(value);
    case etBoolean: return value[0] != 0;
    case etDateTime: return DateTimeText(Read<double>(value));
    case etString:
      return CodePageToUtf8(length >= 0 ? std::string_view(value, length) : std::string_view(value),
                            codePage);
    default: return nullptr;
  }
}

void Evaluate(const TEvalOptions& options) {
  TOpenTable table(options.Table, false);
  TDbfFile& file = table.File();
  // Set up like a dataset filter, unless --raw asks for the stored bytes as index keys use them.
  TDbfParser parser(&file);
  parser.SetRawStrings(options.Raw);
  parser.SetCaseInsensitive(options.IgnoreCase);
  parser.SetPartialMatch(!options.Exact);
  // Raw texts stay in the table's code page; trimmed ones are translated to the ANSI one.
  const int codePage = options.Raw ? table.TextCodePage() : AnsiCodePage();
  parser.UseExpression(Utf8ToCodePage(options.Expression, codePage));

  int32_t first = 1;
  int32_t last = table.Dataset().RecordCount();
  if (options.Record != 0) {
    table.GotoRecord(options.Record);
    first = last = options.Record;
  }
  file.SetScanReadAhead(first != last);  // a walk over the table, as dump's
  std::vector<uint8_t> record(file.RecordSize());
  for (int32_t n = first; n <= last; ++n) {
    if (file.ReadRecordAt(n, record.data()) != file.RecordSize())
      throw EToolError(Format("Record %d could not be read.", n));
    const char* value = parser.EvaluateRecord(record.data());
    // A number beyond the 64-bit range makes a large-integer value a float in its record.
    const ExprValueType type = parser.ResultType();
    const TJson line = {{"record", n},
                        {"type", TypeName(type)},
                        {"value", ValueJson(type, value, parser.ResultLength(), codePage)}};
    std::cout << line.dump(-1, ' ', false) << '\n';
  }
}

}  // namespace

void AddEvalCommand(CLI::App& app) {
  auto options = std::make_shared<TEvalOptions>();
  CLI::App* eval = app.add_subcommand(
      "eval", "print the type and value of a dBase expression for each record, as JSON lines");
  AddTableOptions(*eval, options->Table);
  eval->add_option("EXPR", options->Expression, "the expression, e.g. \"UPPER(NAME) = 'A*'\"")
      ->required();
  eval->add_option("--record", options->Record, "only this record (physical number, from 1)");
  eval->add_flag("--raw", options->Raw,
                 "text fields as stored, trailing blanks included, untranslated (as index keys)");
  eval->add_flag("--ignore-case", options->IgnoreCase, "compare text without regard to case");
  eval->add_flag("--exact", options->Exact, "\"=\" compares whole texts, without * patterns");
  eval->callback([options] { Evaluate(*options); });
}
