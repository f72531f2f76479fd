// The field classes: how each reads, writes and spells its value buffer.
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/db/dataset.h"

// ---- TStringField -------------------------------------------------------------------------

TStringField::TStringField(std::string fieldName, int size, TFieldType type)
    : TField(type, std::move(fieldName), size) {}

std::string TStringField::AsString() const {
  // Sized by the bound definition: a table field wider than the declared size reads whole.
  std::vector<char> buffer(static_cast<size_t>(DataSize()) + 1, '\0');
  // A null value reads as empty text.
  if (!GetData(buffer.data(), false)) return {};
  // Translate works in place from the stored form (false); empty text skips it.
  if (Transliterate && buffer[0] != '\0') DataSet()->Translate(buffer.data(), buffer.data(), false);
  return std::string(buffer.data());
}

void TStringField::SetAsString(const std::string& value) {
  // Cut to the declared size, as the platform's string field does.
  std::string stored = value.substr(0, static_cast<size_t>(Size()));
  // The one extra zero byte terminates the text handed to SetData.
  std::vector<char> buffer(stored.size() + 1, '\0');
  std::memcpy(buffer.data(), stored.data(), stored.size());
  // The text is translated in place toward the stored form (true) before it is written.
  if (Transliterate && !stored.empty()) DataSet()->Translate(buffer.data(), buffer.data(), true);
  SetData(buffer.data(), false);
}

// Numeric and date conversions go through the text, e.g. SetAsInteger(42) stores "42", cut to
// Size() like any other text.
int32_t TStringField::AsInteger() const { return StrToInt(AsString()); }
void TStringField::SetAsInteger(int32_t value) { SetAsString(IntToStr(value)); }
int64_t TStringField::AsLargeInt() const { return StrToInt64(AsString()); }
void TStringField::SetAsLargeInt(int64_t value) { SetAsString(IntToStr(value)); }
double TStringField::AsFloat() const { return StrToFloat(AsString()); }
void TStringField::SetAsFloat(double value) { SetAsString(FloatToStr(value)); }

// True only when the text starts with T, t, Y or y, so "yes" and "True" read true, while "" and
// "No" read false.
bool TStringField::AsBoolean() const {
  std::string text = AsString();
  return !text.empty() && std::strchr("TtYy", text[0]) != nullptr;
}

// A single letter is written, which AsBoolean reads back.
void TStringField::SetAsBoolean(bool value) { SetAsString(value ? "T" : "F"); }
TDateTime TStringField::AsDateTime() const { return StrToDate(AsString()); }
void TStringField::SetAsDateTime(TDateTime value) { SetAsString(TVariant::FromDateTime(value).AsString()); }

// A null value stays null; otherwise the result is the translated text.
TVariant TStringField::AsVariant() const {
  if (IsNull()) return Null;
  return AsString();
}

// ---- Integer family -----------------------------------------------------------------------

TIntegerField::TIntegerField(std::string fieldName)
    : TIntegerField(ftInteger, std::move(fieldName), std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max()) {}

// Every integer type shares this class. The range kept here is what WriteInteger enforces, e.g.
// 0..65535 for TWordField.
TIntegerField::TIntegerField(TFieldType type, std::string fieldName, int64_t minValue,
                             int64_t maxValue)
    : TNumericField(type, std::move(fieldName), 0), FMinRange(minValue), FMaxRange(maxValue) {}

TSmallintField::TSmallintField(std::string fieldName)
    : TIntegerField(ftSmallint, std::move(fieldName), -32768, 32767) {}
TWordField::TWordField(std::string fieldName)
    : TIntegerField(ftWord, std::move(fieldName), 0, 65535) {}
TAutoIncField::TAutoIncField(std::string fieldName)
    : TIntegerField(ftAutoInc, std::move(fieldName), std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max()) {}
TLargeintField::TLargeintField(std::string fieldName)
    : TIntegerField(ftLargeint, std::move(fieldName), std::numeric_limits<int64_t>::min(),
                    std::numeric_limits<int64_t>::max()) {}

// Reads into a union wide enough for any integer type and picks the member matching the field's
// width; a null value sets isNull and returns 0.
int64_t TIntegerField::ReadInteger(bool& isNull) const {
  union {
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    int64_t i64;
  } data{};
  // Setting the widest member clears all 8 bytes, so a narrower value leaves no stray high bytes.
  data.i64 = 0;
  isNull = !GetData(&data, false);
  if (isNull) return 0;
  switch (DataType()) {
    case ftSmallint: return data.i16;
    // Word reads unsigned, so the bit pattern 0xFFFF gives 65535 rather than -1.
    case ftWord: return data.u16;
    case ftLargeint: return data.i64;
    default: return data.i32;
  }
}

// The range is checked before narrowing, so a value never wraps. For example, 70000 in a
// TSmallintField raises SFieldRangeError showing -32768 and 32767.
void TIntegerField::WriteInteger(int64_t value) {
  if (value < FMinRange || value > FMaxRange)
    DatabaseErrorFmt(SFieldRangeError, {}, static_cast<double>(value), DisplayName(),
                     static_cast<double>(FMinRange), static_cast<double>(FMaxRange));
  union {
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    int64_t i64;
  } data{};
  switch (DataType()) {
    case ftSmallint: data.i16 = static_cast<int16_t>(value); break;
    case ftWord: data.u16 = static_cast<uint16_t>(value); break;
    case ftLargeint: data.i64 = value; break;
    default: data.i32 = static_cast<int32_t>(value); break;
  }
  SetData(&data, false);
}

// A null value reads as 0.
int64_t TIntegerField::AsLargeInt() const {
  bool isNull;
  return ReadInteger(isNull);
}

int32_t TIntegerField::AsInteger() const {
  int64_t value = AsLargeInt();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    AccessError("Integer");  // a large value must not come back as another number
  return static_cast<int32_t>(value);
}

void TIntegerField::SetAsInteger(int32_t value) { WriteInteger(value); }
void TIntegerField::SetAsLargeInt(int64_t value) { WriteInteger(value); }
double TIntegerField::AsFloat() const { return static_cast<double>(AsLargeInt()); }

// nearbyint under the default rounding mode rounds halves to even, e.g. 2.5 becomes 2.
void TIntegerField::SetAsFloat(double value) {
  double rounded = std::nearbyint(value);
  // The test is negated so that NaN, which compares false both ways, is refused too; the message
  // shows the unrounded value.
  if (!(rounded >= static_cast<double>(FMinRange) && rounded <= static_cast<double>(FMaxRange)))
    DatabaseErrorFmt(SFieldRangeError, {}, value, DisplayName(), static_cast<double>(FMinRange),
                     static_cast<double>(FMaxRange));
  WriteInteger(static_cast<int64_t>(rounded));
}

std::string TIntegerField::AsString() const {
  bool isNull;
  int64_t value = ReadInteger(isNull);
  return isNull ? std::string() : IntToStr(value);
}

// Empty text clears the field rather than failing to parse.
void TIntegerField::SetAsString(const std::string& value) {
  if (value.empty()) return Clear();
  int64_t number;
  if (!TryStrToInt64(value, number))
    DatabaseErrorFmt(SInvalidIntegerValue, {}, value, DisplayName());
  WriteInteger(number);
}

TVariant TIntegerField::AsVariant() const {
  bool isNull;
  int64_t value = ReadInteger(isNull);
  return isNull ? Null : TVariant(value);
}

// When the dataset reports the stored value beyond range, integer reads throw, while float, text
// and variant reads return the nearest double instead.
int32_t TLargeintField::AsInteger() const {
  double beyond;
  if (GetBeyondRange(beyond)) AccessError("Integer");
  return TIntegerField::AsInteger();
}

int64_t TLargeintField::AsLargeInt() const {
  double beyond;
  if (GetBeyondRange(beyond)) AccessError("LargeInt");
  return TIntegerField::AsLargeInt();
}

double TLargeintField::AsFloat() const {
  double beyond;
  return GetBeyondRange(beyond) ? beyond : TIntegerField::AsFloat();
}

std::string TLargeintField::AsString() const {
  double beyond;
  return GetBeyondRange(beyond) ? FloatToStr(beyond) : TIntegerField::AsString();
}

TVariant TLargeintField::AsVariant() const {
  double beyond;
  return GetBeyondRange(beyond) ? TVariant(beyond) : TIntegerField::AsVariant();
}

// ---- Floats -------------------------------------------------------------------------------

TFloatField::TFloatField(std::string fieldName, TFieldType type)
    : TNumericField(type, std::move(fieldName), 0) {}
TCurrencyField::TCurrencyField(std::string fieldName)
    : TFloatField(std::move(fieldName), ftCurrency) {}
TBCDField::TBCDField(std::string fieldName) : TFloatField(std::move(fieldName), ftBCD) {}

// A null value reads as 0.
double TFloatField::AsFloat() const {
  double value = 0;
  return GetData(&value, false) ? value : 0;
}

void TFloatField::SetAsFloat(double value) { SetData(&value, false); }

// The value is rounded first, then NaN and values outside int32 (e.g. 3e9) are refused instead of
// being cast.
int32_t TFloatField::AsInteger() const {
  double value = std::nearbyint(AsFloat());
  if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()))
    AccessError("Integer");
  return static_cast<int32_t>(value);
}

void TFloatField::SetAsInteger(int32_t value) { SetAsFloat(value); }

int64_t TFloatField::AsLargeInt() const {
  double value = std::nearbyint(AsFloat());
  // 9.2e18 stays below the int64 limit of about 9.22e18, so the cast cannot overflow; NaN is
  // refused as well.
  if (!(std::fabs(value) < 9.2e18)) AccessError("LargeInt");
  return static_cast<int64_t>(value);
}

void TFloatField::SetAsLargeInt(int64_t value) { SetAsFloat(static_cast<double>(value)); }

std::string TFloatField::AsString() const { return IsNull() ? std::string() : FloatToStr(AsFloat()); }

void TFloatField::SetAsString(const std::string& value) {
  if (value.empty()) return Clear();
  double number;
  if (!TryStrToFloat(value, number)) DatabaseErrorFmt(SInvalidFloatValue, {}, value, DisplayName());
  SetAsFloat(number);
}

TVariant TFloatField::AsVariant() const { return IsNull() ? Null : TVariant(AsFloat()); }

// BCD values are held as int64 scaled by 10000, four decimal places, so a stored 123450 reads as
// 12.345.
double TBCDField::AsFloat() const {
  int64_t scaled = 0;
  return GetData(&scaled, false) ? static_cast<double>(scaled) / 10000.0 : 0;
}

void TBCDField::SetAsFloat(double value) {
  // For example, 1.23456 becomes 12346, i.e. 1.2346. The same 9.2e18 bound on the scaled number is
  // reported as ±9.2e14 in value units.
  double scaled = std::nearbyint(value * 10000.0);
  if (!(std::fabs(scaled) < 9.2e18))
    DatabaseErrorFmt(SFieldRangeError, {}, value, DisplayName(), -9.2e14, 9.2e14);
  int64_t stored = static_cast<int64_t>(scaled);
  SetData(&stored, false);
}

std::string TBCDField::AsString() const {
  int64_t scaled = 0;
  // CurrToStr receives the scaled integer, not a double.
  return GetData(&scaled, false) ? CurrToStr(scaled) : std::string();
}

// ---- TBooleanField ------------------------------------------------------------------------

TBooleanField::TBooleanField(std::string fieldName)
    : TField(ftBoolean, std::move(fieldName), 0) {}

// The value is stored as int16_t with nonzero meaning true; null reads as false.
bool TBooleanField::AsBoolean() const {
  int16_t value = 0;
  return GetData(&value, false) && value != 0;
}

void TBooleanField::SetAsBoolean(bool value) {
  int16_t stored = value ? 1 : 0;
  SetData(&stored, false);
}

std::string TBooleanField::AsString() const {
  if (IsNull()) return {};
  return std::string(AsBoolean() ? STextTrue : STextFalse);
}

// Accepts any case-insensitive prefix of True or False, such as "t", "TR" or "f"; True is tried
// first, and empty text clears.
void TBooleanField::SetAsString(const std::string& value) {
  if (value.empty()) return Clear();
  auto isPrefixOf = [&](std::string_view word) {
    // Text longer than the word never matches, e.g. "Trues".
    return value.size() <= word.size() && SameText(value, word.substr(0, value.size()));
  };
  if (isPrefixOf(STextTrue))
    SetAsBoolean(true);
  else if (isPrefixOf(STextFalse))
    SetAsBoolean(false);
  else
    DatabaseErrorFmt(SInvalidBoolValue, {}, value, DisplayName());
}

TVariant TBooleanField::AsVariant() const { return IsNull() ? Null : TVariant(AsBoolean()); }

// ---- Dates and times ----------------------------------------------------------------------

TDateTimeField::TDateTimeField(std::string fieldName, TFieldType type)
    : TField(type, std::move(fieldName), 0) {}
TDateField::TDateField(std::string fieldName) : TDateTimeField(std::move(fieldName), ftDate) {}
TTimeField::TTimeField(std::string fieldName) : TDateTimeField(std::move(fieldName), ftTime) {}

// A null value reads as 0.
TDateTime TDateTimeField::AsDateTime() const {
  TDateTime value = 0;
  return GetData(&value, false) ? value : 0;
}

void TDateTimeField::SetAsDateTime(TDateTime value) { SetData(&value, false); }
// The date-time is returned as its numeric value: days plus a fraction of a day.
double TDateTimeField::AsFloat() const { return AsDateTime(); }
void TDateTimeField::SetAsFloat(double value) { SetAsDateTime(value); }

// Date fields show only the date, time fields a 24-hour hh:nn:ss, and date-times the variant's
// text.
std::string TDateTimeField::AsString() const {
  if (IsNull()) return {};
  TDateTime value = AsDateTime();
  switch (DataType()) {
    case ftDate: return DateToStr(value);
    case ftTime: return FormatDateTime("hh:nn:ss", value);
    default: return TVariant::FromDateTime(value).AsString();
  }
}

namespace {

// "h:n" or "h:n:s" with the process's time separator; false when it is no time of day.
bool TryStrToTime(std::string_view text, TDateTime& value) {
  // Splits on TimeSeparator into at most three integer parts, e.g. "13:05" gives 13, 5, 0. A lone
  // "13", an empty part as in "13::05", or a fourth part fails, and TryEncodeTime rejects
  // out-of-range values.
  std::string trimmed = Trim(text);
  int parts[3] = {0, 0, 0};
  int count = 0;
  size_t start = 0;
  while (count < 3) {
    size_t end = trimmed.find(TimeSeparator(), start);
    std::string_view part = std::string_view(trimmed).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || !TryStrToInt(part, parts[count])) return false;
    ++count;
    if (end == std::string::npos) break;
    start = end + 1;
    // A separator after the third part would start a fourth, which is refused.
    if (count == 3) return false;
  }
  return count >= 2 && TryEncodeTime(parts[0], parts[1], parts[2], 0, value);
}

}  // namespace

void TDateTimeField::SetAsString(const std::string& value) {
  if (value.empty()) return Clear();
  // Parsing uses the trimmed text, but error messages quote the value as given.
  std::string text = Trim(value);
  TDateTime result;
  if (DataType() == ftTime) {
    if (!TryStrToTime(text, result)) throw EConvertError(Format("'%s' is not a valid time", value));
  } else if (DataType() == ftDate) {
    // Date fields parse with StrToDate directly, without the EConvertError message used for the
    // other two types.
    result = StrToDate(text);
  } else {
    // Date-time text is split at the first blank: the date before it is required and the time
    // after it is optional, e.g. "<date> 14:30" adds 14:30 to that date.
    size_t blank = text.find(' ');
    TDateTime time = 0;
    if (!TryStrToDate(text.substr(0, blank), result) ||
        (blank != std::string::npos && !TryStrToTime(text.substr(blank + 1), time)))
      throw EConvertError(Format("'%s' is not a valid date and time", value));
    // The time's day fraction is added to the day number.
    result += time;
  }
  SetAsDateTime(result);
}

TVariant TDateTimeField::AsVariant() const {
  return IsNull() ? Null : TVariant::FromDateTime(AsDateTime());
}

// ---- TBytesField --------------------------------------------------------------------------

TBytesField::TBytesField(std::string fieldName, int size)
    : TField(ftBytes, std::move(fieldName), size) {}

std::string TBytesField::AsString() const {
  // Returns all DataSize bytes, zeros included; a null value reads as empty.
  std::string bytes(static_cast<size_t>(DataSize()), '\0');
  return GetData(bytes.data(), false) ? bytes : std::string();
}

void TBytesField::SetAsString(const std::string& value) {
  // Longer text is cut to DataSize bytes and shorter text is padded with zeros, e.g. "ab" in 4
  // bytes becomes a, b, 0, 0.
  std::string bytes(static_cast<size_t>(DataSize()), '\0');
  value.copy(bytes.data(), bytes.size());
  SetData(bytes.data(), false);
}

TVariant TBytesField::AsVariant() const { return IsNull() ? Null : TVariant(AsString()); }

// ---- Blobs --------------------------------------------------------------------------------

TBlobField::TBlobField(std::string fieldName, TFieldType type)
    : TField(type, std::move(fieldName), 0) {}

TMemoField::TMemoField(std::string fieldName, TFieldType type)
    : TBlobField(std::move(fieldName), type) {
  // Memos start with Transliterate on, so their text is treated like a string field's.
  Transliterate = true;
}

// The whole stream is read from position 0 into a string of its size, so an empty stream gives
// empty text.
std::string TBlobField::AsString() const {
  CheckCanRead();
  TBlobStreamPtr stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  std::string bytes(static_cast<size_t>(stream->Size()), '\0');
  stream->SetPosition(0);
  stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

void TBlobField::SetAsString(const std::string& value) {
  // The same state and read-only checks as SetData apply, but OnValidate is not run for blob
  // writes.
  CheckCanWrite();
  TBlobStreamPtr stream = DataSet()->CreateBlobStream(this, bmWrite);
  stream->WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
}

TVariant TBlobField::AsVariant() const { return IsNull() ? Null : TVariant(AsString()); }

// The display text is a placeholder, lower case when null and upper case when data is present; the
// edit text is the content itself.
void TBlobField::GetText(std::string& text, bool displayText) const {
  if (!displayText) text = AsString();
  else text = IsNull() ? "(blob)" : "(BLOB)";
}

// As for blobs: the edit text is the memo's content, and the display text is a case-coded
// placeholder.
void TMemoField::GetText(std::string& text, bool displayText) const {
  if (!displayText) text = AsString();
  else text = IsNull() ? "(memo)" : "(MEMO)";
}
