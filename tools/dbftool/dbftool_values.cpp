// Field values between JSON and the dataset: what kind of value a field holds, dates as text,
// and checked values in, so that nothing is cut, wrapped or replaced on the way to the file.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"
#include "tools/dbftool/dbftool.h"

namespace {

// Digits at text[at, at + count) as a number; -1 when they are not all digits.
int Digits(std::string_view text, size_t at, size_t count) {
  // Bounds are checked first, so short text gives -1 without reading past its end. Callers ask for
  // at most four digits, so `value` cannot overflow.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "YYYY-MM-DD", and with `withTime` also "YYYY-MM-DDTHH:MM:SS" and "...SS.mmm".
TDateTime ParseDateTime(const std::string& text, bool withTime) {
  const char* expected = withTime ? "a date YYYY-MM-DD or a date-time YYYY-MM-DDTHH:MM:SS.mmm"
                                  : "a date YYYY-MM-DD";
  // These are read before the length check; Digits gives -1 for text too short, which the check
  // below rejects.
  const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  TDateTime date;
  // TryEncodeDate rejects days that do not exist, such as 2023-02-30.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || year < 0 || month < 0 ||
      day < 0 || !TryEncodeDate(year, month, day, date))
    throw EToolError(Format("\"%s\" is not %s.", text, expected));
  // Exactly ten characters is a date alone. Anything longer fails below unless `withTime` is set.
  if (text.size() == 10) return date;
  const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  // Only exactly 23 characters with '.' at index 19 carry milliseconds. Any length other than 19
  // or 23 fails.
  const bool hasMs = text.size() == 23 && text[19] == '.';
  const int ms = hasMs ? Digits(text, 20, 3) : 0;
  TDateTime time;
  if (!withTime || (text.size() != 19 && !hasMs) || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || hour < 0 || minute < 0 || second < 0 || ms < 0 ||
      !TryEncodeTime(hour, minute, second, ms, time))
    throw EToolError(Format("\"%s\" is not %s.", text, expected));
  // The value is built from the day number and the milliseconds of the day, the same split
  // DateText reads back. For example, 12:30:15.250 gives 43200000 + 1800000 + 15000 + 250 =
  // 45015250.
  return TimeStampToDateTime({hour * 3600000 + minute * 60000 + second * 1000 + ms,
                              DateTimeToTimeStamp(date).Date});
}

// ---- Numbers ----

// A JSON number, or text that is one decimal number and nothing else.
double FloatValue(const TJson& value) {
  // from_chars must consume the whole string, so leading spaces, a '+' sign or trailing text all
  // fail. It also parses "inf" and "nan", which isfinite then rejects; out-of-range text such as
  // "1e400" reports an error.
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    double number;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size() && std::isfinite(number))
      return number;
  }
  throw EToolError(Format("%s is not a number.", value.dump()));
}

// Signed JSON integers pass as they are, and unsigned ones only up to INT64_MAX. Larger unsigned
// values fall through to FloatValue, give about 1.8e19, and fail the bound below.
int64_t IntegerValue(const TJson& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned() &&
      value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return static_cast<int64_t>(value.get<uint64_t>());
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    int64_t number;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size()) return number;
  }
  // The fallback accepts whole floats: 3.0 and "1e3" give 3 and 1000, while 2.5 fails. The 9.2e18
  // bound lies below 2^63, so the cast cannot overflow.
  const double number = FloatValue(value);
  if (number == std::trunc(number) && std::fabs(number) < 9.2e18)
    return static_cast<int64_t>(number);
  throw EToolError(Format("%s is not a whole number in the 64-bit range.", value.dump()));
}

// Only an object with the single key "hex" holding a string is accepted. {"hex":"0a0b"} gives two
// bytes, and any extra key is refused.
std::string BinaryValue(const TJson& value) {
  if (value.is_object() && value.size() == 1 && value.contains("hex") && value["hex"].is_string())
    return FromHex(value["hex"].get_ref<const std::string&>());
  throw EToolError(Format("%s is not {\"hex\": \"...\"}.", value.dump()));
}

}  // namespace

// Every dataset type not listed here, ftBytes among them, is Other, which SetValue refuses to
// write.
TValueKind ValueKind(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return TValueKind::Text;
    case ftMemo:
    case ftFmtMemo: return TValueKind::Memo;
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return TValueKind::Binary;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return TValueKind::Integer;
    case ftFloat:
    case ftCurrency:
    case ftBCD: return TValueKind::Float;
    case ftBoolean: return TValueKind::Boolean;
    case ftDate: return TValueKind::Date;
    case ftDateTime: return TValueKind::DateTime;
    default: return TValueKind::Other;
  }
}

// Dates go by the day number and the milliseconds of the day, so that dates before 1899 keep
// their time of day the way TDateTime counts it.
std::string DateText(int32_t dayNumber) {
  // The day is decoded with zero milliseconds. The year is padded to four digits, so year 800
  // prints as "0800".
  int year, month, day;
  DecodeDate(TimeStampToDateTime({0, dayNumber}), year, month, day);
  return Format("%.4d-%.2d-%.2d", year, month, day);
}

std::string DateTimeText(TDateTime value) {
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  const int32_t ms = stamp.Time;
  // For 45015250 ms: 45015250 / 3600000 = 12, 750 % 60 = 30, 45015 % 60 = 15, and the remainder is
  // 250, giving "T12:30:15.250". Milliseconds are always written, so ParseDateTime's 23-character
  // form reads the text back.
  return DateText(stamp.Date) + Format("T%.2d:%.2d:%.2d.%.3d", ms / 3600000, ms / 60000 % 60,
                                       ms / 1000 % 60, ms % 1000);
}

void TOpenTable::SetValue(TField& field, const TJson& value) {
  const TDbfFieldDef& def = FieldDef(field);
  try {
    // Null clears a field of any kind, before the kind is looked at.
    if (value.is_null()) {
      field.Clear();
      return;
    }
    switch (ValueKind(field.DataType())) {
      case TValueKind::Text: {
        if (!value.is_string()) throw EToolError(Format("%s is not text.", value.dump()));
        const std::string bytes =
            Utf8ToCodePage(value.get_ref<const std::string&>(), FTextCodePage);
        // The limit is checked on the code-page bytes, not the UTF-8: "é" is two UTF-8 bytes but
        // one byte in a single-byte page that has it. Text too long is refused rather than cut.
        if (static_cast<int>(bytes.size()) > def.Size())
          throw EToolError(Format("the text takes %d bytes; the field holds %d.",
                                  static_cast<int>(bytes.size()), def.Size()));
        field.SetAsString(bytes);
        return;
      }
      case TValueKind::Memo:
        // A string is memo text in the table's code page; anything else must be {"hex": ...} raw
        // bytes. No size limit is checked here.
        field.SetAsString(value.is_string()
                              ? Utf8ToCodePage(value.get_ref<const std::string&>(), FTextCodePage)
                              : BinaryValue(value));
        return;
      case TValueKind::Binary: field.SetAsString(BinaryValue(value)); return;
      case TValueKind::Integer: {
        field.SetAsLargeInt(IntegerValue(value));
        return;
      }
      case TValueKind::Float: {
        field.SetAsFloat(FloatValue(value));
        return;
      }
      case TValueKind::Boolean:
        if (!value.is_boolean()) throw EToolError(Format("%s is not true or false.", value.dump()));
        field.SetAsBoolean(value.get<bool>());
        return;
      case TValueKind::Date:
      case TValueKind::DateTime:
        if (!value.is_string()) throw EToolError(Format("%s is not a date.", value.dump()));
        // Date fields accept only "YYYY-MM-DD"; date-time fields accept it with or without a time.
        field.SetAsDateTime(ParseDateTime(value.get_ref<const std::string&>(),
                                          ValueKind(field.DataType()) == TValueKind::DateTime));
        return;
      case TValueKind::Other: break;
    }
    // Only TValueKind::Other reaches this point, since every other case returns or throws.
    throw EToolError("dbftool cannot write a field of this type.");
  } catch (const EToolError& error) {
    // Only EToolError gets the field name in front; other exceptions pass unchanged.
    throw EToolError(Format("Field \"%s\": %s", field.FieldName(), std::string(error.what())));
  }
}

TJson TOpenTable::CommandValue(TField& field, const std::string& text) {
  const TValueKind kind = ValueKind(field.DataType());
  // With exceptions off, text that is not JSON gives a discarded value instead of throwing.
  TJson value = TJson::parse(text, nullptr, false);
  // A VALUE that is not JSON is taken as the literal string, so NAME=abc means the text "abc".
  if (value.is_discarded()) return text;
  // For text and memo fields, JSON other than a string or null is kept as typed: NAME=42 stores
  // the text "42". A memo may still take a {"hex": ...} object.
  if ((kind == TValueKind::Text || kind == TValueKind::Memo) && !value.is_string() && !value.is_null() &&
      !(kind == TValueKind::Memo && value.is_object()))
    return text;
  return value;
}
