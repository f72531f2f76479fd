// TField: binding-independent behaviour of every field: checks before writing, validation,
// text events, and the conversions a class does not support.
#include <algorithm>
#include <cstring>

#include "platform/db/dataset.h"

TField::TField(TFieldType dataType, std::string fieldName, int size)
    : FFieldName(std::move(fieldName)), FDataType(dataType), FSize(size) {}

namespace {
// A field not yet attached to a dataset may always change; once attached, it may change only while
// that dataset is closed, otherwise SDataSetOpen names the dataset.
void CheckInactive(const TDataSet* dataSet) {
  if (dataSet && dataSet->Active()) DatabaseError(SDataSetOpen, dataSet->Name());
}
}  // namespace

void TField::SetFieldName(std::string name) {
  CheckInactive(FDataSet);
  FFieldName = std::move(name);
}

void TField::SetFieldKind(TFieldKind kind) {
  CheckInactive(FDataSet);
  FFieldKind = kind;
}

void TField::SetSize(int size) {
  CheckInactive(FDataSet);
  FSize = size;
}

// Byte width of the field's value buffer. Text types add one byte for the terminating zero and use
// the larger of the declared and bound sizes, e.g. FSize 20 and FBoundSize 30 give 31.
int TField::DataSize() const {
  switch (FDataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return std::max(FSize, FBoundSize) + 1;
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    // These are native widths, a TTimeStamp's Date or Time as int32_t; the framework form passed
    // with nativeFormat false is an 8-byte TDateTime.
    case ftTime: return 4;
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDateTime: return 8;
    // The dataset fills the bound definition's width; unbound (calculated) the declared one.
    case ftBytes: return FBoundSize > 0 ? FBoundSize : FSize;
    // Blob, memo and every other unlisted type report 0 and so have no fixed-size buffer here.
    default: return 0;
  }
}

// Position in the owning dataset's field list, or -1 for a field with no dataset.
int TField::Index() const { return FDataSet ? FDataSet->Fields().IndexOf(this) : -1; }

// An explicit width wins; text fields default to their declared size and every other type to 10.
int TField::DisplayWidth() const {
  if (FDisplayWidth > 0) return FDisplayWidth;
  return (FDataType == ftString || FDataType == ftFixedChar || FDataType == ftWideString) ? FSize
                                                                                         : 10;
}

// Read-only, detached or closed fields are never modifiable; for kinds other than fkData the
// dataset's own CanModify is not consulted.
bool TField::CanModify() const {
  if (ReadOnly || !FDataSet || !FDataSet->Active()) return false;
  return FFieldKind != fkData || FDataSet->CanModify();
}

// ---- Raw data -----------------------------------------------------------------------------

void TField::CheckCanRead() const {
  // Every read and write starts here. A detached field reports its display name, and a closed
  // dataset reports the dataset's name.
  if (!FDataSet) DatabaseErrorFmt(SDataSetMissing, {}, DisplayName());
  if (!FDataSet->Active()) DatabaseError(SDataSetClosed, FDataSet->Name());
}

void TField::CheckCanWrite() const {
  CheckCanRead();
  TDataSetState state = FDataSet->State();
  // Writes are allowed in edit, insert, set-key, new-value and filter states; dsCalcFields admits
  // only non-fkData fields, so a calculation pass cannot overwrite stored data.
  bool calcState = state == dsCalcFields && FFieldKind != fkData;
  if (!calcState && state != dsEdit && state != dsInsert && state != dsSetKey &&
      state != dsNewValue && state != dsFilter)
    DatabaseError(SNotEditing, FDataSet->Name());
  // ReadOnly refuses edit, insert and new-value writes, but set-key, filter and calc-field states
  // may still set the value.
  if (ReadOnly && state != dsSetKey && state != dsFilter && state != dsCalcFields)
    DatabaseErrorFmt(SFieldReadOnly, {}, DisplayName());
}

// Returns false for a null value; buffer may be null to ask only that, as IsNull does.
bool TField::GetData(void* buffer, bool nativeFormat) const {
  CheckCanRead();
  if (FValidating) {
    // OnValidate reads the value being set; it travels in the framework's (non-native) form.
    if (!FValidateBuffer) return false;
    if (buffer) DataConvert(*this, FValidateBuffer, buffer, nativeFormat);
    return true;
  }
  return FDataSet->GetFieldData(const_cast<TField*>(this), buffer, nativeFormat);
}

// Asks the dataset whether the value lies beyond range, with nearest receiving a double. This is
// always false during OnValidate, whose reads come from FValidateBuffer and not the dataset.
bool TField::GetBeyondRange(double& nearest) const {
  CheckCanRead();
  return !FValidating && FDataSet->GetFieldBeyondRange(const_cast<TField*>(this), nearest);
}

void TField::SetData(const void* buffer, bool nativeFormat) {
  // The checks run before OnValidate, so a handler never sees a write that would then be refused.
  CheckCanWrite();
  if (OnValidate) {
    std::vector<uint8_t> framework;
    const void* value = buffer;
    if (buffer && nativeFormat) {
      // The buffer is at least 8 bytes because date and time fields report their 4-byte native
      // size, while their framework form is an 8-byte TDateTime.
      framework.resize(std::max(DataSize(), 8));
      DataConvert(*this, buffer, framework.data(), false);
      value = framework.data();
    }
    // GetData reads this pointer while FValidating is set, so OnValidate sees the pending value
    // rather than the stored one.
    FValidateBuffer = value;
    FValidating = true;
    try {
      OnValidate(this);
    } catch (...) {
      FValidating = false;
      FValidateBuffer = nullptr;
      throw;
    }
    FValidating = false;
    FValidateBuffer = nullptr;
  }
  // Only after validation passes is the original buffer, in its original format, handed to the
  // dataset.
  FDataSet->SetFieldData(this, buffer, nativeFormat);
}

// Only date and time differ between native and framework form; text is copied up to its zero byte,
// and every other type is copied whole.
void DataConvert(const TField& field, const void* source, void* dest, bool toNative) {
  switch (field.DataType()) {
    case ftDate:
    case ftTime: {
      if (toNative) {
        TDateTime value;
        std::memcpy(&value, source, sizeof value);
        TTimeStamp stamp = DateTimeToTimeStamp(value);
        // A date field keeps the stamp's day number, and a time field keeps its time part.
        int32_t native = field.DataType() == ftDate ? stamp.Date : stamp.Time;
        std::memcpy(dest, &native, sizeof native);
      } else {
        int32_t native;
        std::memcpy(&native, source, sizeof native);
        // The initializer lists Time before Date, so a date gets time 0 and a time gets the
        // DateDelta day.
        TTimeStamp stamp = field.DataType() == ftDate ? TTimeStamp{0, native}
                                                      : TTimeStamp{native, DateDelta};
        TDateTime value = TimeStampToDateTime(stamp);  // a time alone lies on day 0
        std::memcpy(dest, &value, sizeof value);
      }
      break;
    }
    case ftString:
    case ftFixedChar:
    case ftWideString: {
      // Text buffers are only as long as their text; never read past its 0 byte.
      size_t length = strnlen(static_cast<const char*>(source),
                              static_cast<size_t>(field.DataSize() - 1));
      std::memmove(dest, source, length);
      static_cast<char*>(dest)[length] = '\0';
      break;
    }
    default:
      // Fixed-width types copy DataSize bytes; a type of size 0 copies nothing.
      std::memmove(dest, source, static_cast<size_t>(field.DataSize()));
  }
}

// ---- Values -------------------------------------------------------------------------------

bool TField::IsNull() const { return !GetData(nullptr); }

// Clearing writes a null buffer, so it passes the same state checks and OnValidate as any other
// value.
void TField::Clear() { SetData(nullptr); }

// The error names the field and the requested type, e.g. "Cannot access field 'Qty' as type
// Boolean".
void TField::AccessError(std::string_view typeName) const {
  DatabaseErrorFmt(SFieldAccessError, {}, DisplayName(), typeName);
}

// AccessError always throws, so these base accessors never return; each field class overrides the
// conversions it supports.
std::string TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
int32_t TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int32_t) { AccessError("Integer"); }
int64_t TField::AsLargeInt() const { AccessError("LargeInt"); }
void TField::SetAsLargeInt(int64_t) { AccessError("LargeInt"); }
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
TVariant TField::AsVariant() const { AccessError("Variant"); }

// The variant's type selects the setter, so the field's own class decides the conversion. Arrays
// are refused, and a variant type not listed changes nothing.
void TField::SetAsVariant(const TVariant& value) {
  switch (value.VarType()) {
    case varNull: Clear(); break;
    case varBoolean: SetAsBoolean(value.AsBoolean()); break;
    case varInt64: SetAsLargeInt(value.AsInt64()); break;
    case varDouble: SetAsFloat(value.AsDouble()); break;
    case varString: SetAsString(value.AsString()); break;
    case varDate: SetAsDateTime(value.AsDateTime()); break;
    case varArray: AccessError("Variant");
  }
}

// ---- Text ---------------------------------------------------------------------------------

void TField::GetText(std::string& text, bool) const { text = AsString(); }

// When OnGetText is set it replaces GetText entirely; false asks for the edit form, and
// DisplayText passes true.
std::string TField::Text() const {
  std::string text;
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, false);
  else
    GetText(text, false);
  return text;
}

std::string TField::DisplayText() const {
  std::string text;
  if (OnGetText)
    OnGetText(const_cast<TField*>(this), text, true);
  else
    GetText(text, true);
  return text;
}

// When OnSetText is set it replaces the string conversion; otherwise the text goes through
// SetAsString.
void TField::SetText(const std::string& text) {
  if (OnSetText)
    OnSetText(this, text);
  else
    SetAsString(text);
}

void TField::FocusControl() {
  // The field pointer travels as the event's integer argument; a detached field does nothing.
  if (FDataSet) FDataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(this));
}
