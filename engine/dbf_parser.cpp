// Table-bound expressions: field variables and TDbfParser / TDbfIndexParser.
#include "engine/dbf_parser.h"

#include <algorithm>
#include <cstring>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_str.h"
#include "platform/os/codepage.h"
#include "platform/os/collation.h"

namespace {

// Longest key, in bytes, that an index expression may give; AfterParse refuses a longer one.
constexpr int32_t kMaxKeyLength = 100;

}  // namespace

// ---- Field variables ----

TFieldVar::TFieldVar(const TDbfFieldDef& fieldDef, TDbfFile& dbfFile)
    : FFieldDef(fieldDef),
      FDbfFile(dbfFile),
      FFieldIndex(fieldDef.Index()),
      FFieldName(fieldDef.FieldName()) {}

// A header may declare fields reaching past the record; only the bytes inside it are read.
TStringFieldVar::TStringFieldVar(const TDbfFieldDef& fieldDef, TDbfFile& dbfFile)
    : TFieldVar(fieldDef, dbfFile),
      FSpan(std::clamp(std::min(fieldDef.Size(), dbfFile.RecordSize() - fieldDef.Offset()), 0,
                       fieldDef.Size())) {}

// The word may be attached after raw mode was chosen, so it learns its fixed length here too.
void TStringFieldVar::SetExprWord(TExprWord* word) {
  TFieldVar::SetExprWord(word);
  UpdateFixedLength();
}

// In raw mode FText points straight at the record's bytes, so no buffer is kept. Otherwise FText
// owns a buffer of three bytes per field byte plus one; Refresh writes its trimmed, translated
// text there and ends it with a zero.
void TStringFieldVar::SetRawMode(bool raw) {
  if (raw != FRaw) {
    FRaw = raw;
    if (raw) {
      FOwnBuffer.reset();
      FText = nullptr;
    } else {
      // Translation never makes a text longer than its bytes; the room is generous anyway.
      FOwnBuffer = std::make_unique<char[]>(static_cast<size_t>(FSpan) * 3 + 1);
      FText = FOwnBuffer.get();
    }
  }
  UpdateFixedLength();
}

// Raw text has no terminating zero, so the word reads exactly FSpan bytes. Translated text is
// zero-terminated, and -1 leaves its length to that zero.
void TStringFieldVar::UpdateFixedLength() {
  if (FExprWord) FExprWord->SetFixedLength(FRaw ? FSpan : -1);
}

// Raw mode only repoints FText into `record`, so the text lives no longer than that buffer.
// Otherwise trailing blanks are cut before the copy: a span of 10 holding "ABC" and seven blanks
// gives length 3 and FText "ABC".
void TStringFieldVar::Refresh(const uint8_t* record) {
  const char* bytes = reinterpret_cast<const char*>(record) + FFieldDef.Offset();
  if (FRaw) {
    FText = const_cast<char*>(bytes);
    return;
  }
  int length = FSpan;
  while (length > 0 && bytes[length - 1] == ' ') --length;
  // A table without a code page, or one already in the ANSI page, needs a plain copy; any other
  // page is translated into the ANSI page.
  int codePage = FDbfFile.UseCodePage();
  if (codePage == 0 || codePage == AnsiCodePage()) {
    std::memcpy(FText, bytes, length);
  } else {
    length = TranslateText(codePage, AnsiCodePage(), bytes, length, FText);
  }
  FText[length] = '\0';
}

// A field that does not decode reads as 0.0.
void TFloatFieldVar::Refresh(const uint8_t* record) {
  if (!FDbfFile.DecodeField(FFieldIndex, ftFloat, record, &FValue, false)) FValue = 0.0;
}

// FValue is cleared first because the general branch ignores whether decoding worked. A smallint
// is decoded into 16 bits and then widened.
void TIntegerFieldVar::Refresh(const uint8_t* record) {
  FValue = 0;
  if (FFieldDef.FieldType() == ftSmallint) {
    int16_t small = 0;
    if (FDbfFile.DecodeField(FFieldIndex, ftSmallint, record, &small, false)) FValue = small;
  } else {
    FDbfFile.DecodeField(FFieldIndex, FFieldDef.FieldType(), record, &FValue, false);
  }
}

// FBeyond tells EvaluateRecord that this field's value lies beyond what TLargeIntFieldVar can
// decode into FValue. The record is then evaluated again by the beyond parser, and the nearest
// double found here is not kept.
void TLargeIntFieldVar::Refresh(const uint8_t* record) {
  if (!FDbfFile.DecodeField(FFieldIndex, ftLargeint, record, &FValue, false)) FValue = 0;
  double nearest;
  FBeyond = FDbfFile.DecodeBeyondLargeint(FFieldIndex, record, nearest);
}

void TDateTimeFieldVar::Refresh(const uint8_t* record) {
  if (!FDbfFile.DecodeField(FFieldIndex, ftDateTime, record, &FValue, false)) FValue = 0.0;
}

// Any nonzero decoded value becomes 1; a field that does not decode is 0.
void TBooleanFieldVar::Refresh(const uint8_t* record) {
  int16_t value = 0;
  bool present = FDbfFile.DecodeField(FFieldIndex, ftBoolean, record, &value, false);
  FValue = present && value != 0 ? 1 : 0;
}

// ---- TDbfParser ----

TDbfParser::TDbfParser(TDbfFile* dbfFile) : FDbfFile(dbfFile) { FillWords(); }

// Disposing the chain also disposes the field variables' words.
TDbfParser::~TDbfParser() { DisposeChain(); }

// The text is saved first because DisposeChain clears FExpressionText. The word list is then
// rebuilt from the base words plus the string comparisons chosen by the case and partial-match
// flags, and the saved text is compiled again against the new words.
void TDbfParser::FillWords() {
  std::string text = FExpressionText;
  DisposeChain();
  Words().DisposeAll();
  const TExprRegistry& registry = ExprRegistry();
  auto add = [this](const TExpressList& list) { Words().AddRange(list, 0, list.Count() - 1); };
  add(registry.BaseWords);
  if (FCaseInsensitive) {
    add(registry.StringOrderNoCase);
    add(FPartialMatch ? registry.StringLikeNoCase : registry.StringEqualNoCase);
  } else {
    add(registry.StringOrderCase);
    add(FPartialMatch ? registry.StringLikeCase : registry.StringEqualCase);
  }
  if (!text.empty()) UseExpression(text);
}

// Names are matched upper-cased; without a table no name is a field.
const TDbfFieldDef* TDbfParser::FindField(const std::string& name) const {
  if (!FDbfFile) return nullptr;
  return FDbfFile->FieldDefs().FindByName(AnsiUpperCase(name));
}

// The field's type chooses the variable. A large integer is read as a float only in a parser with
// FLargeintAsFloat set, which is how the beyond parser is built. A field of any other type stops
// the parse.
void TDbfParser::ResolveName(const std::string& name) {
  const TDbfFieldDef* def = FindField(name);
  if (!def) RaiseDbfError(Format(STRING_INDEX_BASED_ON_UNKNOWN_FIELD, name));
  std::unique_ptr<TFieldVar> var;
  switch (def->FieldType()) {
    case ftString: var = std::make_unique<TStringFieldVar>(*def, *FDbfFile); break;
    case ftSmallint:
    case ftInteger:
    case ftAutoInc: var = std::make_unique<TIntegerFieldVar>(*def, *FDbfFile); break;
    case ftBoolean: var = std::make_unique<TBooleanFieldVar>(*def, *FDbfFile); break;
    case ftFloat: var = std::make_unique<TFloatFieldVar>(*def, *FDbfFile); break;
    case ftDate:
    case ftDateTime: var = std::make_unique<TDateTimeFieldVar>(*def, *FDbfFile); break;
    case ftLargeint:
      if (FLargeintAsFloat)
        var = std::make_unique<TFloatFieldVar>(*def, *FDbfFile);
      else
        var = std::make_unique<TLargeIntFieldVar>(*def, *FDbfFile);
      break;
    default: RaiseDbfError(Format(STRING_INDEX_BASED_ON_INVALID_FIELD, name));
  }
  // The word reads through this pointer. For a string this is the address of FText, so the word
  // follows FText wherever Refresh moves it.
  void* value = var->ValueRef();
  TExprWord* word = nullptr;
  switch (var->FieldResultType()) {
    case etString: word = AddStringVariable(name, static_cast<char**>(value)); break;
    case etInteger: word = AddIntegerVariable(name, static_cast<int32_t*>(value)); break;
    case etBoolean: word = AddBooleanVariable(name, static_cast<uint8_t*>(value)); break;
    case etFloat: word = AddFloatVariable(name, static_cast<double*>(value)); break;
    case etDateTime: word = AddDateTimeVariable(name, static_cast<double*>(value)); break;
    default: word = AddLargeIntVariable(name, static_cast<int64_t*>(value)); break;
  }
  // Listed at once: clearing frees the word together with the storage it reads.
  TFieldVar* added = FFieldVars.emplace_back(name, std::move(var)).second.get();
  added->SetExprWord(word);
  if (added->FieldResultType() == etString)
    static_cast<TStringFieldVar*>(added)->SetRawMode(FRawStrings);
}

// A bare field name skips compiling: EvaluateRecord then hands back the field variable's value
// directly. A failure disposes whatever was built, and FExpressionText changes only on success.
void TDbfParser::UseExpression(const std::string& text) {
  DisposeChain();
  try {
    if (FindField(text)) {
      FIsExpression = false;
      ResolveName(text);
      FBareFieldType = FFieldVars.front().second->FieldResultType();
    } else {
      FIsExpression = true;
      CompileText(text);
    }
    AfterParse(text);
  } catch (...) {
    DisposeChain();
    throw;
  }
  FExpressionText = text;
}

// The beyond parser was built over the old table, so it is dropped.
void TDbfParser::SetDbfFile(TDbfFile* dbfFile) {
  FDbfFile = dbfFile;
  ForgetBeyondParser();
}

// Each variable is refreshed before the result is chosen. If any field is beyond a large integer,
// the whole result comes from the beyond parser.
char* TDbfParser::EvaluateRecord(const uint8_t* record) {
  FEvaluatedBeyond = false;
  for (auto& [name, var] : FFieldVars) {
    var->Refresh(record);
    FEvaluatedBeyond = FEvaluatedBeyond || var->Beyond();
  }
  // Read as the large integer it is not, the number would be 0.
  if (FEvaluatedBeyond) return BeyondParser().EvaluateRecord(record);
  if (FIsExpression || FFieldVars.empty()) {
    Evaluate();
    return ResultBuffer();
  }
  // A bare string field returns its text pointer; any other bare field returns the address of its
  // value bytes.
  void* value = FFieldVars.front().second->ValueRef();
  if (FBareFieldType == etString) return *static_cast<char**>(value);
  return static_cast<char*>(value);
}

// Built on first need with this parser's flags and text, and kept until a flag, the table or the
// expression changes.
TDbfParser& TDbfParser::BeyondParser() {
  if (!FBeyondParser) {
    auto parser = std::make_unique<TDbfParser>(FDbfFile);
    parser->FLargeintAsFloat = true;
    parser->FCaseInsensitive = FCaseInsensitive;
    parser->FPartialMatch = FPartialMatch;
    parser->FRawStrings = FRawStrings;
    parser->FillWords();
    parser->UseExpression(FExpressionText);
    FBeyondParser = std::move(parser);
  }
  return *FBeyondParser;
}

void TDbfParser::ForgetBeyondParser() {
  FBeyondParser.reset();
  FEvaluatedBeyond = false;
}

// The type follows whichever parser produced the last result.
ExprValueType TDbfParser::ResultType() {
  if (FEvaluatedBeyond) return FBeyondParser->ResultType();
  return FIsExpression ? TCustomExpressionParser::ResultType() : FBareFieldType;
}

// This also clears the expression text and the beyond parser; a caller that must keep the text
// saves it first, as FillWords does.
void TDbfParser::DisposeChain() {
  // The chain points at the variables' values, so it goes first.
  TCustomExpressionParser::DisposeChain();
  for (auto& [name, var] : FFieldVars)
    if (var->ExprWord()) Words().DisposeObject(var->ExprWord());
  FFieldVars.clear();
  ForgetBeyondParser();
  FIsExpression = false;
  FBareFieldType = etUnknown;
  FExpressionText.clear();
}

// A fixed length is clipped to `limit`; otherwise the text is measured up to its zero, but never
// past `limit`.
size_t TDbfParser::ResultTextLength(const char* result, size_t limit) {
  const int32_t length = ResultLength();
  return length >= 0 ? std::min(static_cast<size_t>(length), limit) : strnlen(result, limit);
}

// -1 means the length is not fixed. A string has a fixed length only when it is a bare field in
// raw mode: its span.
int32_t TDbfParser::ResultLength() {
  switch (ResultType()) {
    case etInteger: return 4;
    case etString: {
      if (FIsExpression || FFieldVars.empty()) return -1;
      auto* var = static_cast<TStringFieldVar*>(FFieldVars.front().second.get());
      return var->RawMode() ? var->Span() : -1;
    }
    case etBoolean: return 1;
    case etFloat:
    case etDateTime: return 8;
    default: return -1;
  }
}

// The comparison words depend on this flag, so the word list is rebuilt and the beyond parser,
// which copied the flag, is dropped.
void TDbfParser::SetCaseInsensitive(bool value) {
  if (value == FCaseInsensitive) return;
  FCaseInsensitive = value;
  ForgetBeyondParser();
  FillWords();
}

// Same reason as SetCaseInsensitive: the like and equal words are chosen by this flag.
void TDbfParser::SetPartialMatch(bool value) {
  if (value == FPartialMatch) return;
  FPartialMatch = value;
  ForgetBeyondParser();
  FillWords();
}

// No word changes here: each string variable only switches how Refresh fills its text.
void TDbfParser::SetRawStrings(bool value) {
  if (value == FRawStrings) return;
  FRawStrings = value;
  ForgetBeyondParser();
  for (auto& [name, var] : FFieldVars)
    if (var->FieldResultType() == etString) static_cast<TStringFieldVar*>(var.get())->SetRawMode(value);
}

// Filters compare translated text; partial compare is on unless foNoPartialCompare is set.
void TDbfParser::SetFilterOptions(TFilterOptions options) {
  SetRawStrings(false);
  SetPartialMatch((options & foNoPartialCompare) == 0);
  SetCaseInsensitive((options & foCaseInsensitive) != 0);
}

// ---- TDbfIndexParser ----

void TDbfIndexParser::AfterParse(const std::string& text) {
  // When the length is not fixed, it is measured on a blank record. A bare raw string field of
  // span 10 needs no evaluation and gives 10.
  FKeyLength = ResultLength();
  if (FKeyLength == -1 && DbfFile()) {
    std::vector<uint8_t> record(DbfFile()->RecordSize());
    DbfFile()->BlankRecord(record.data());
    const char* key = EvaluateRecord(record.data());
    // A large integer is 8 bytes that need not hold a zero.
    FKeyLength = static_cast<int32_t>(ResultType() == etLargeInt ? strnlen(key, 8) : std::strlen(key));
  }
  // Keys longer than 100 bytes stop the parse with the expression and its length.
  if (FKeyLength > kMaxKeyLength)
    RaiseDbfError(Format(STRING_INDEX_EXPRESSION_TOO_LONG, text, FKeyLength));
}
