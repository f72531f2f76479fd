// Words of the expression language, the result holder and the sorted word lists.
#include "engine/dbf_prsdef.h"

#include <cstring>
#include <limits>

ExprValueType ExprCharToExprType(char letter) {
  switch (letter) {
    case 'I': return etInteger;
    case 'S': return etString;
    case 'B': return etBoolean;
    case 'L': return etLargeInt;
    case 'F': return etFloat;
    case 'D': return etDateTime;
    default: return etUnknown;
  }
}

// ---- TDynamicType ----

void TDynamicType::EnsureSpace(int64_t n) {
  // The bytes already written (write position minus start) plus the n requested; for example, 10
  // written, 8 requested and a capacity of 16 gives 18, which calls Resize(18, false).
  int64_t needed = (*FBufferPos - *FBufferStart) + n;
  if (*FBufferSize < needed) Resize(needed, false);
}

void TDynamicType::Resize(int64_t newSize, bool exact) {
  // Rounding to a multiple of 32 plus 32 leaves slack for later growth: 18 becomes 32, and 64
  // becomes 96.
  if (!exact) newSize = newSize / 32 * 32 + 32;
  // A text this long can only come from a runaway expression; refuse it like any allocation.
  if (newSize > std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
  char* buffer = new char[newSize];
  // Only the smaller of the old and new sizes is copied, so the copy never reads or writes past
  // either buffer.
  int64_t keep = newSize < *FBufferSize ? newSize : *FBufferSize;
  if (keep > 0) std::memcpy(buffer, *FBufferStart, keep);
  // The write offset is taken before the old buffer is freed, then reapplied to the new one, so
  // every reader of the shared cells sees the same position in the new buffer.
  int64_t offset = *FBufferPos - *FBufferStart;
  delete[] *FBufferStart;
  *FBufferStart = buffer;
  *FBufferSize = static_cast<int32_t>(newSize);
  *FBufferPos = buffer + offset;
}

void TDynamicType::Append(const char* bytes, int64_t length) {
  // Four bytes beyond the text are reserved, so the NUL written after the copied bytes always
  // fits.
  EnsureSpace(length + 4);
  std::memcpy(*FBufferPos, bytes, length);
  *FBufferPos += length;
  **FBufferPos = 0;
}

// ---- Value-word routines ----

namespace {

template <typename T>
void CopyValue(ExprNode* node) {
  // Writes sizeof(T) bytes of the word's value at the current write position without advancing it;
  // any rewind to the buffer's start happens elsewhere.
  node->result->EnsureSpace(sizeof(T));
  std::memcpy(node->result->Position(), node->argValue[0], sizeof(T));
}

}  // namespace

void FuncFloatCopy(ExprNode* node) { CopyValue<double>(node); }
void FuncBooleanCopy(ExprNode* node) { CopyValue<uint8_t>(node); }
void FuncDateTimeCopy(ExprNode* node) { CopyValue<double>(node); }
void FuncIntegerCopy(ExprNode* node) { CopyValue<int32_t>(node); }
void FuncLargeIntCopy(ExprNode* node) { CopyValue<int64_t>(node); }

void FuncStringConstantAppend(ExprNode* node) {
  const char* text = node->argValue[0];
  node->result->Append(text, std::strlen(text));
}

void FuncStringVariableAppend(ExprNode* node) {
  // argValue[0] is the caller's cell holding the text's address, read at each evaluation, so a
  // text moved by its owner is followed.
  const char* text = *reinterpret_cast<char**>(node->argValue[0]);
  int32_t fixedLength = *reinterpret_cast<int32_t*>(node->argValue[1]);
  // A fixed length of 5 copies exactly 5 bytes even when the text has no NUL; -1 measures up to
  // the NUL with strlen.
  int64_t length = fixedLength >= 0 ? fixedLength : static_cast<int64_t>(std::strlen(text));
  node->result->Append(text, length);
}

// ---- Words ----

namespace {
// A shared empty text lets the base accessors below return a reference without owning a string.
const std::string kEmpty;
}

const std::string& TExprWord::Description() const { return kEmpty; }
const std::string& TExprWord::TypeSpec() const { return kEmpty; }
const std::string& TExprWord::ShortName() const { return kEmpty; }

// Value words are recognised by their routine, so any word carrying one of these seven routines
// counts as a value word.
bool TExprWord::IsValueWord() const {
  return FEvalRoutine == FuncFloatCopy || FEvalRoutine == FuncBooleanCopy ||
         FEvalRoutine == FuncStringConstantAppend || FEvalRoutine == FuncStringVariableAppend ||
         FEvalRoutine == FuncDateTimeCopy || FEvalRoutine == FuncIntegerCopy ||
         FEvalRoutine == FuncLargeIntCopy;
}

// An empty literal yields 0.0 without calling the conversion, which would raise.
TFloatConstant::TFloatConstant(const std::string& text)
    : TConstant(text, etFloat, FuncFloatCopy), FValue(text.empty() ? 0.0 : StrToFloat(text)) {}

TFloatConstant::TFloatConstant(double value)
    : TConstant("", etFloat, FuncFloatCopy), FValue(value) {}

namespace {

// Quotes are stripped only when both ends are the same quote character, so 'abc" stays unchanged.
std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == text.back() &&
      (text.front() == '\'' || text.front() == '"'))
    return text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

// A lone quote counts as starting and ending with it, so it stands for the empty text.
TStringConstant::TStringConstant(const std::string& text)
    : TConstant(text, etString, FuncStringConstantAppend),
      FValue(text.size() == 1 && (text[0] == '\'' || text[0] == '"') ? std::string()
                                                                     : Unquoted(text)) {}

TIntegerConstant::TIntegerConstant(int32_t value)
    : TConstant(IntToStr(value), etInteger, FuncIntegerCopy), FValue(value) {}

namespace {

const std::string& CheckedTypeSpec(const std::string& typeSpec) {
  // The check runs inside the member initializers, so an oversized type string raises before the
  // word exists.
  if (typeSpec.size() > MaxArg) throw EParserException(STRING_PARSER_TOO_MANY_ARGUMENTS);
  return typeSpec;
}

}  // namespace

// An operator takes exactly as many arguments as its type string has letters: "FF" gives a minimum
// and maximum of 2.
TFunction::TFunction(std::string name, int priority, TExprFunc evalRoutine,
                     ExprValueType resultType, std::string typeSpec)
    : TExprWord(std::move(name), evalRoutine),
      FIsOperator(true),
      FPriority(priority),
      FMinArgs(static_cast<int>(CheckedTypeSpec(typeSpec).size())),
      FMaxArgs(FMinArgs),
      FTypeSpec(std::move(typeSpec)),
      FResultType(resultType) {}

// For a named function the maximum comes from the type string, while the minimum is given
// separately to allow optional trailing arguments.
TFunction::TFunction(std::string name, std::string description, TExprFunc evalRoutine,
                     ExprValueType resultType, int minArgs, std::string typeSpec,
                     std::string shortName)
    : TExprWord(std::move(name), evalRoutine),
      FIsOperator(false),
      FPriority(0),
      FMinArgs(minArgs),
      FMaxArgs(static_cast<int>(CheckedTypeSpec(typeSpec).size())),
      FDescription(std::move(description)),
      FTypeSpec(std::move(typeSpec)),
      FShortName(std::move(shortName)),
      FResultType(resultType) {}

// ---- Word lists ----

int CompareWordNames(const char* a, const char* b) {
  // Only a to z are folded; bytes of 128 and above compare by raw value.
  auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  for (;; ++a, ++b) {
    int ca = upper(static_cast<unsigned char>(*a));
    int cb = upper(static_cast<unsigned char>(*b));
    if (ca != cb) return ca - cb;
    // Equal characters that are both NUL mean both names ended together, so they are equal.
    if (ca == 0) return 0;
  }
}

int TExpressShortList::Compare(const char* key1, const char* key2) const {
  return CompareWordNames(key1, key2);
}

int TExpressList::Compare(const char* key1, const char* key2) const {
  return CompareWordNames(key1, key2);
}

int TExpressList::Insert(TExprWord* word) {
  int index = TSortedCollection::Insert(word);
  // Each list holding the word adds one reference; the short list takes none because it only
  // mirrors this list.
  word->AddRef();
  if (!word->ShortName().empty()) FShortList.Insert(word);
  return index;
}

void TExpressList::DisposeItem(TExprWord* word) {
  int shortIndex = FShortList.RawIndexOf(word);
  // The word leaves the short list before it can be freed, so the short list never points at a
  // deleted word.
  if (shortIndex >= 0) FShortList.Delete(shortIndex);
  if (word->Release() == 0) delete word;
}

bool TExpressList::Search(const char* name, int& index) const {
  // The full name is tried first, so a full name wins over a matching short name.
  if (TSortedCollection::Search(name, index)) return true;
  int shortIndex;
  if (!FShortList.Search(name, shortIndex)) return false;
  // A short-name hit is translated to the word's place in the main list, because callers index the
  // main list.
  int mainIndex = IndexOf(FShortList.Items(shortIndex));
  if (mainIndex < 0) return false;
  index = mainIndex;
  return true;
}
