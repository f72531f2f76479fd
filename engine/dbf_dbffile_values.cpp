// TDbfFile field values: decoding and encoding every native type at every level inside a
// record buffer, null flags, the blank record. Never touches the file.
//
// Binary layouts (offsets inside the field):
//   I, +  level 25: int32 LE | other levels: int32 BE with the top bit inverted, 0 = no value
//   O     double BE, negatives complemented, others with the sign bit set (sorts bytewise)
//   @     double BE: time-stamp milliseconds (dtBDETimeStamp) or the date-time number
//   T     0..3 Julian day LE, 4..7 milliseconds since midnight LE
//   Y     int64 LE, amount x 10000          B (level 25)  double LE
//   M, G  size 4: int32 LE block number
// Every other field is text, space padded; a number too wide for its text is refused, never cut.
// Text that other dBase programs store for "no value": "?" in a logical field, "*" filling a
// numeric field (a value too wide for it), zeros filling a date or a memo block number. A
// binary field without a value is zero bytes; blanks, which earlier versions left in T and B
// fields, still read as no value.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_str.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

namespace {

constexpr int32_t kJulianDayDelta = 1721425;
constexpr uint64_t kSignBit = 0x8000000000000000ULL;

bool AllZero(const uint8_t* p, int n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

bool AllSpace(const uint8_t* p, int n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == ' '; });
}

// ---- Value buffers by requested type ----

void StoreInteger(TFieldType type, void* dest, int64_t value) {
  switch (type) {
    case ftSmallint: { int16_t v = static_cast<int16_t>(value); std::memcpy(dest, &v, sizeof v); break; }
    case ftWord: { uint16_t v = static_cast<uint16_t>(value); std::memcpy(dest, &v, sizeof v); break; }
    case ftLargeint:
    case ftBCD: std::memcpy(dest, &value, sizeof value); break;
    case ftFloat:
    case ftCurrency: { double v = static_cast<double>(value); std::memcpy(dest, &v, sizeof v); break; }
    default: { int32_t v = static_cast<int32_t>(value); std::memcpy(dest, &v, sizeof v); break; }
  }
}

int64_t LoadInteger(TFieldType type, const void* src) {
  switch (type) {
    case ftSmallint: { int16_t v; std::memcpy(&v, src, sizeof v); return v; }
    case ftWord: { uint16_t v; std::memcpy(&v, src, sizeof v); return v; }
    case ftLargeint:
    case ftBCD: { int64_t v; std::memcpy(&v, src, sizeof v); return v; }
    case ftFloat:
    case ftCurrency: { double v; std::memcpy(&v, src, sizeof v); return static_cast<int64_t>(v); }
    default: { int32_t v; std::memcpy(&v, src, sizeof v); return v; }
  }
}

double LoadFloat(TFieldType type, const void* src) {
  if (type == ftFloat || type == ftCurrency) {
    double v;
    std::memcpy(&v, src, sizeof v);
    return v;
  }
  if (type == ftBCD) return static_cast<double>(LoadInteger(type, src)) / 10000.0;
  return static_cast<double>(LoadInteger(type, src));
}

void StoreFloat(void* dest, double value) { std::memcpy(dest, &value, sizeof value); }

// Date values: a day number for native ftDate requests, a date-time number otherwise.
void StoreDate(TFieldType type, bool nativeFormat, void* dest, TDateTime value) {
  if (nativeFormat && type == ftDate) {
    int32_t day = DateTimeToTimeStamp(value).Date;
    std::memcpy(dest, &day, sizeof day);
  } else {
    StoreFloat(dest, value);
  }
}

TDateTime LoadDate(TFieldType type, bool nativeFormat, const void* src) {
  if (nativeFormat && type == ftDate) {
    int32_t day;
    std::memcpy(&day, src, sizeof day);
    return TimeStampToDateTime({0, day});
  }
  double v;
  std::memcpy(&v, src, sizeof v);
  return v;
}

// ---- Text parsing ----

// Text fields are mostly padding, so blanks at the end are passed over eight at a time.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
  size_t end = text.size();
  for (uint64_t word; end >= sizeof word; end -= sizeof word) {
    std::memcpy(&word, text.data() + end - sizeof word, sizeof word);
    if (word != kEightBlanks) break;
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

// A decimal integer with an optional sign and nothing else; false otherwise.
bool ParseInteger(std::string_view text, int64_t& value) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Plain or exponent notation with '.', or with the process's decimal separator.
bool ParseFloat(std::string_view text, double& value) {
  auto parse = [&value](std::string_view t) {
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '.' || t[0] == '-'))
      return false;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size();
  };
  if (parse(text)) return true;
  char separator = DecimalSeparator();
  if (separator == '.' || text.find(separator) == std::string_view::npos) return false;
  std::string dotted(text);
  std::replace(dotted.begin(), dotted.end(), separator, '.');
  return parse(dotted);
}

// Characters first..last (1-based) as an integer, 1 when they do not parse.
int DatePart(std::string_view text, size_t first, size_t last) {
  if (text.size() < first) return 1;
  int32_t value = 1;
  return TryStrToInt(text.substr(first - 1, last - first + 1), value) ? value : 1;
}

TDateTime ParseDateText(std::string_view text, bool withTime) {
  TDateTime date = 0;
  if (!TryEncodeDate(DatePart(text, 1, 4), DatePart(text, 5, 6), DatePart(text, 7, 8), date))
    return 0;
  if (!withTime) return date;
  TDateTime time = 0;
  if (!TryEncodeTime(DatePart(text, 9, 10), DatePart(text, 11, 12), DatePart(text, 13, 14), 0, time))
    return 0;
  return date + time;
}

// ---- Text formatting ----

// Fixed notation with `decimals` decimals after rounding to at most `size` significant digits;
// empty for NaN. Never cut: whether the text fits its field is the caller's question.
std::string FloatText(double value, int size, int decimals) {
  if (std::isnan(value)) return {};
  char buf[400];
  char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                            std::max(size - 1, 0)).ptr;
  double rounded = value;  // kept when rounding up overflows: far too wide either way
  std::from_chars(buf, end, rounded);
  const int places = std::max(decimals, 0);
  // Sign, every integer digit a double can have, the point and the decimals.
  std::string text(std::numeric_limits<double>::max_exponent10 + 3 + places, '\0');
  end = std::to_chars(text.data(), text.data() + text.size(), rounded, std::chars_format::fixed,
                      places).ptr;
  text.resize(static_cast<size_t>(end - text.data()));
  return text;
}

// Whether keeping only the first `size` characters of a number's text leaves its value as it
// is: all that goes is decimal zeros, perhaps with the point ("100.00" in 5 is "100.0").
bool FitsField(std::string_view text, int size) {
  if (static_cast<int>(text.size()) <= size) return true;
  size_t point = text.find('.');
  if (point == std::string_view::npos || static_cast<int>(point) > size) return false;
  return std::all_of(text.begin() + size, text.end(), [](char c) { return c == '0' || c == '.'; });
}

// Text longer than the field keeps only its first `size` characters.
void PutRightAligned(uint8_t* field, int size, std::string_view text, char pad) {
  if (static_cast<int>(text.size()) >= size) {
    std::memcpy(field, text.data(), static_cast<size_t>(size));
    return;
  }
  size_t padding = static_cast<size_t>(size) - text.size();
  std::memset(field, pad, padding);
  std::memcpy(field + padding, text.data(), text.size());
}

// A number whose text the field cannot hold would be stored as another number.
[[noreturn]] void RaiseTooWide(const TDbfFieldDef& def, int size) {
  RaiseDbfError(Format(STRING_NUMBER_TOO_WIDE, def.FieldName(), size));
}

// Digits of `value` zero-padded to `width`.
void PutDigits(uint8_t* p, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<uint8_t>('0' + value % 10);
    value /= 10;
  }
}

// The largest magnitude an I or + field holds outside level 25: the stored bytes of
// -2147483648 would be all zero, which is no value.
constexpr int64_t kMaxBiasedInteger = std::numeric_limits<int32_t>::max();

void CheckIntegerRange(const TDbfFieldDef& def, int64_t value, int64_t lo, int64_t hi) {
  if (value < lo || value > hi)
    RaiseDbfError(Format(STRING_INTEGER_OUT_OF_RANGE, value, def.FieldName(), lo, hi));
}

// ---- Encoding ----

// Writes a field stored in binary form; false, writing nothing, for a field that holds text.
bool EncodeBinary(const TDbfFile& table, const TDbfFieldDef& def, int size, TFieldType type,
                  const void* src, uint8_t* dst, bool nativeFormat) {
  const bool foxPro = table.TableLevel() == kLevelFoxPro;
  switch (def.NativeFieldType()) {
    case '+':
    case 'I': {
      if (size < 4) return true;
      const int64_t wide = src ? LoadInteger(type, src) : 0;
      if (foxPro)
        CheckIntegerRange(def, wide, std::numeric_limits<int32_t>::min(), kMaxBiasedInteger);
      else
        CheckIntegerRange(def, wide, -kMaxBiasedInteger, kMaxBiasedInteger);
      const auto value = static_cast<int32_t>(wide);
      if (foxPro)
        PutLE32(dst, static_cast<uint32_t>(value));
      else if (src)
        PutBE32(dst, static_cast<uint32_t>(value) ^ 0x80000000u);
      else
        PutBE32(dst, 0);
      return true;
    }
    case 'O': {
      if (size < 8) return true;
      if (!src) {
        std::memset(dst, 0, 8);
        return true;
      }
      uint64_t bits = std::bit_cast<uint64_t>(LoadFloat(type, src));
      bits = (bits & kSignBit) != 0 ? ~bits : (bits | kSignBit);
      PutBE64(dst, bits);
      return true;
    }
    case '@': {
      if (size < 8) return true;
      if (!src) {
        std::memset(dst, 0, 8);
        return true;
      }
      TDateTime value = LoadDate(type, nativeFormat, src);
      PutBEDouble(dst, table.DateTimeHandling() == dtBDETimeStamp
                           ? TimeStampToMSecs(DateTimeToTimeStamp(value))
                           : value);
      return true;
    }
    case 'T': {
      if (size < 8) return true;
      if (!src) {
        std::memset(dst, 0, 8);
        return true;
      }
      TTimeStamp stamp = DateTimeToTimeStamp(LoadDate(type, nativeFormat, src));
      PutLE32(dst, static_cast<uint32_t>(stamp.Date) + kJulianDayDelta);
      PutLE32(dst + 4, static_cast<uint32_t>(stamp.Time));
      return true;
    }
    case 'Y': {
      if (size < 8) return true;
      if (!src) {
        std::memset(dst, 0, 8);
      } else if (type == ftCurrency) {
        double amount;
        std::memcpy(&amount, src, sizeof amount);
        PutLE64(dst, static_cast<uint64_t>(static_cast<int64_t>(std::nearbyint(amount * 10000.0))));
      } else if (type == ftBCD) {
        PutLE64(dst, static_cast<uint64_t>(LoadInteger(ftBCD, src)));
      }
      return true;
    }
    case 'B':
      if (!foxPro) return false;
      if (size < 8) return true;
      if (src)
        PutLEDouble(dst, LoadFloat(type, src));
      else
        std::memset(dst, 0, 8);
      return true;
    case 'M':
    case 'G':
      if (def.Size() != 4) return false;
      if (size < 4) return true;
      PutLE32(dst, src ? static_cast<uint32_t>(LoadInteger(type, src)) : 0);
      return true;
    case '0':
      // The null flags as the dataset's bytes field gives them; no value clears every flag.
      if (type != ftBytes) return false;
      if (src)
        std::memcpy(dst, src, static_cast<size_t>(size));
      else
        std::memset(dst, 0, static_cast<size_t>(size));
      return true;
    default: return false;
  }
}

// Writes a field that holds text. A number whose text the field cannot hold is refused before
// anything is written: cutting it would store another number.
void EncodeText(const TDbfFieldDef& def, int size, TFieldType type, const void* src, uint8_t* dst,
                bool nativeFormat) {
  if (!src) {
    std::memset(dst, ' ', static_cast<size_t>(size));
    return;
  }
  switch (type) {
    case ftString: {
      const char* text = static_cast<const char*>(src);
      size_t length = strnlen(text, static_cast<size_t>(size));
      std::memcpy(dst, text, length);
      std::memset(dst + length, ' ', static_cast<size_t>(size) - length);
      break;
    }
    case ftBoolean:
      if (size > 0) dst[0] = LoadInteger(ftSmallint, src) != 0 ? 'T' : 'F';
      break;
    case ftSmallint:
    case ftInteger:
    case ftLargeint: {
      const int64_t value = LoadInteger(type, src);
      // A memo field without a memo is blank, as dBase programs leave it (some readers refuse
      // a block number of zeros); block numbers themselves are zero-padded.
      if (def.IsBlob() && value == 0) {
        std::memset(dst, ' ', static_cast<size_t>(size));
        break;
      }
      char digits[24];
      char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
      std::string_view text(digits, static_cast<size_t>(end - digits));
      if (!FitsField(text, size)) RaiseTooWide(def, size);
      PutRightAligned(dst, size, text, def.IsBlob() ? '0' : ' ');
      break;
    }
    case ftFloat:
    case ftCurrency: {
      double value;
      std::memcpy(&value, src, sizeof value);
      std::string text = FloatText(value, def.Size(), def.Precision());
      if (std::isinf(value) || !FitsField(text, size)) RaiseTooWide(def, size);
      PutRightAligned(dst, size, text, ' ');
      break;
    }
    case ftDate:
    case ftDateTime: {
      TDateTime value = LoadDate(type, nativeFormat, src);
      int year, month, day, hour, minute, second, msec;
      DecodeDate(value, year, month, day);
      DecodeTime(value, hour, minute, second, msec);
      uint8_t text[14];
      PutDigits(text, year, 4);
      PutDigits(text + 4, month, 2);
      PutDigits(text + 6, day, 2);
      PutDigits(text + 8, hour, 2);
      PutDigits(text + 10, minute, 2);
      PutDigits(text + 12, second, 2);
      // A date field narrower than the time stamp gets only what it holds.
      int length = std::min(type == ftDateTime ? 14 : 8, size);
      std::memcpy(dst, text, static_cast<size_t>(length));
      break;
    }
    default: break;
  }
}

// ---- Decoding ----

bool AllOf(std::string_view text, char c) {
  return std::all_of(text.begin(), text.end(), [c](char x) { return x == c; });
}

// Whether text without its trailing blanks is what dBase programs store for "no value" in this
// field.
bool MeansNoValue(const TDbfFieldDef& def, std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (text.empty()) return false;
  switch (def.NativeFieldType()) {
    case 'L': return text == "?";
    case 'N':
    case 'F': return AllOf(text, '*');
    case 'D': return AllOf(text, '0');
    default: return def.IsBlob() && AllOf(text, '0');
  }
}

}  // namespace

std::string_view TDbfFile::FieldText(int field, const uint8_t* record) const {
  const TDbfFieldDef& def = FFieldDefs.Items(field);
  return WithoutTrailingBlanks(std::string_view(reinterpret_cast<const char*>(record + def.Offset()),
                                                static_cast<size_t>(FieldSpan(def))));
}

int32_t TDbfFile::FieldSpan(const TDbfFieldDef& def) const {
  return std::clamp(RecordSize() - def.Offset(), 0, std::max(def.Size(), 0));
}

bool TDbfFile::NullBitSet(const uint8_t* record, const TDbfFieldDef& def) const {
  int32_t byte = def.NullPosition() / 8;
  if (byte >= FieldSpan(*FNullField)) return false;
  return (record[FNullField->Offset() + byte] >> (def.NullPosition() % 8)) & 1;
}

void TDbfFile::SetNullBit(uint8_t* record, const TDbfFieldDef& def, bool isNull) const {
  int32_t byte = def.NullPosition() / 8;
  if (byte >= FieldSpan(*FNullField)) return;
  uint8_t& flags = record[FNullField->Offset() + byte];
  uint8_t mask = static_cast<uint8_t>(1 << (def.NullPosition() % 8));
  flags = isNull ? (flags | mask) : (flags & ~mask);
}

bool TDbfFile::DecodeField(int field, TFieldType type, const uint8_t* record, void* dest,
                           bool nativeFormat) const {
  if (!record) return false;
  const TDbfFieldDef& def = FFieldDefs.Items(field);
  // Where the table keeps null flags, they alone say what is null: a set flag hides whatever
  // the bytes hold, and blank text or a memo without a block is an empty value, as FoxPro reads
  // it. Numbers, dates and logicals have no empty value: blank is no value there, as python3-dbf
  // and dbfread read them.
  if (FNullField && def.NullPosition() >= 0 && NullBitSet(record, def)) {
    if (dest && type == ftString) *static_cast<char*>(dest) = '\0';
    return false;
  }
  const bool emptyIsValue = FNullField && (def.FieldType() == ftString || def.IsBlob());
  const uint8_t* src = record + def.Offset();
  const int size = FieldSpan(def);
  const bool foxPro = FTableLevel == kLevelFoxPro;

  switch (def.NativeFieldType()) {
    case '+':
    case 'I': {
      if (size < 4) return false;
      if (foxPro) {
        if (dest) StoreInteger(type, dest, static_cast<int32_t>(GetLE32(src)));
        return true;
      }
      if (AllZero(src, 4)) return false;
      if (dest) StoreInteger(type, dest, static_cast<int32_t>(GetBE32(src) ^ 0x80000000u));
      return true;
    }
    case '@': {
      if (size < 8 || AllZero(src, 4) || AllZero(src + 4, 4)) return false;
      double stored = GetBEDouble(src);
      if (dest) {
        TDateTime value = FDateTimeHandling == dtBDETimeStamp
                              ? TimeStampToDateTime(MSecsToTimeStamp(stored))
                              : stored;
        StoreDate(type, nativeFormat, dest, value);
      }
      return true;
    }
    case 'O': {
      if (size < 8 || AllZero(src, 8)) return false;
      uint64_t bits = GetBE64(src);
      bits = (bits & kSignBit) == 0 ? ~bits : (bits & ~kSignBit);
      if (dest) StoreFloat(dest, std::bit_cast<double>(bits));
      return true;
    }
    case 'T': {
      // Blank date-times are zero bytes; some writers leave spaces, which mean the same.
      if (size < 8 || AllZero(src, 8) || AllSpace(src, 8)) return false;
      // Modulo 2^32, as written: a stored day near the 32-bit ends must not overflow.
      TTimeStamp stamp{static_cast<int32_t>(GetLE32(src + 4)),
                       static_cast<int32_t>(GetLE32(src) - kJulianDayDelta)};
      if (dest) {
        if (nativeFormat && type == ftDate)
          std::memcpy(dest, &stamp.Date, sizeof stamp.Date);
        else
          StoreFloat(dest, TimeStampToDateTime(stamp));
      }
      return true;
    }
    case 'Y': {
      if (size < 8) return false;
      int64_t amount = static_cast<int64_t>(GetLE64(src));
      if (dest) {
        if (type == ftCurrency)
          StoreFloat(dest, static_cast<double>(amount) / 10000.0);
        else
          std::memcpy(dest, &amount, sizeof amount);
      }
      return true;
    }
    case 'B':
      if (!foxPro) break;
      if (size < 8 || AllSpace(src, 8)) return false;
      if (dest) StoreFloat(dest, GetLEDouble(src));
      return true;
    case 'M':
    case 'G':
      if (def.Size() != 4) break;
      if (size < 4) return false;
      {
        // With a destination the answer is whether there is a block to read.
        int32_t block = static_cast<int32_t>(GetLE32(src));
        if (dest) StoreInteger(ftInteger, dest, block);
        return block != 0 || (emptyIsValue && !dest);
      }
    case '0':
      // Read as bytes (the dataset's bytes field), the null flags are the stored bytes; as
      // text they would mean nothing.
      if (type != ftBytes) break;
      if (dest) std::memcpy(dest, src, static_cast<size_t>(size));
      return true;
    default: break;
  }

  // Text fields.
  std::string_view text = WithoutTrailingBlanks(
      std::string_view(reinterpret_cast<const char*>(src), static_cast<size_t>(size)));
  if (type != ftString) {
    size_t first = text.find_first_not_of(' ');
    text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  }
  if (MeansNoValue(def, text)) text = {};
  if (text.empty()) {
    if (dest && type == ftString) *static_cast<char*>(dest) = '\0';
    return emptyIsValue && (!dest || type == ftString);
  }
  if (!dest) return true;
  switch (type) {
    case ftString:
      std::memcpy(dest, text.data(), text.size());
      static_cast<char*>(dest)[text.size()] = '\0';
      break;
    case ftBoolean: {
      // dBase programs write Y/N as well as T/F.
      int16_t v = std::string_view("TtYy").find(text[0]) != std::string_view::npos ? 1 : 0;
      std::memcpy(dest, &v, sizeof v);
      break;
    }
    case ftSmallint:
    case ftInteger:
    case ftLargeint: {
      int64_t value = 0;
      if (!ParseInteger(text, value)) value = 0;
      int64_t lo = type == ftSmallint ? std::numeric_limits<int16_t>::min()
                   : type == ftInteger ? std::numeric_limits<int32_t>::min()
                                       : std::numeric_limits<int64_t>::min();
      int64_t hi = type == ftSmallint ? std::numeric_limits<int16_t>::max()
                   : type == ftInteger ? std::numeric_limits<int32_t>::max()
                                       : std::numeric_limits<int64_t>::max();
      if (value < lo || value > hi) value = 0;
      StoreInteger(type, dest, value);
      break;
    }
    case ftFloat:
    case ftCurrency: {
      double value = 0;
      if (!ParseFloat(text, value)) value = 0;
      StoreFloat(dest, value);
      break;
    }
    case ftDate:
    case ftDateTime: {
      bool withTime = type == ftDateTime && def.FieldType() == ftDateTime;
      StoreDate(type, nativeFormat, dest, ParseDateText(text, withTime));
      break;
    }
    default: break;
  }
  return true;
}

bool TDbfFile::DecodeBeyondLargeint(int field, const uint8_t* record, double& nearest) const {
  // 9223372036854775808 has 19 digits: a narrower field holds no number beyond the range.
  constexpr int kDigitsBeyondLargeint = 19;
  if (!record) return false;
  const TDbfFieldDef& def = FFieldDefs.Items(field);
  if (def.FieldType() != ftLargeint || FieldSpan(def) < kDigitsBeyondLargeint) return false;
  if (FNullField && def.NullPosition() >= 0 && NullBitSet(record, def)) return false;
  std::string_view text = FieldText(field, record);
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  std::string_view digits = text.substr(!text.empty() && text[0] == '+' ? 1 : 0);
  int64_t value;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc::result_out_of_range || end != digits.data() + digits.size()) return false;
  return ParseFloat(text, nearest);
}

void TDbfFile::EncodeField(int field, TFieldType type, const void* src, uint8_t* record,
                           bool nativeFormat) const {
  const TDbfFieldDef& def = FFieldDefs.Items(field);
  uint8_t* dst = record + def.Offset();
  const int size = FieldSpan(def);
  // The value before its null flag, so that a refused one leaves the record as it was.
  if (!EncodeBinary(*this, def, size, type, src, dst, nativeFormat))
    EncodeText(def, size, type, src, dst, nativeFormat);
  if (FNullField && def.NullPosition() >= 0) SetNullBit(record, def, src == nullptr);
}

void TDbfFile::BuildBlankRecord() {
  FBlankRecord.assign(static_cast<size_t>(RecordSize()) + 1, ' ');
  uint8_t* record = FBlankRecord.data();
  if (FNullField) std::memset(record + FNullField->Offset(), 0xFF, static_cast<size_t>(FieldSpan(*FNullField)));
  // Each field as writing no value leaves it, which is how other dBase programs store a field
  // never set: blanks in text, zero bytes in binary fields (blanks there are a value to some,
  // and python3-dbf refuses a date-time of blanks).
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    const TDbfFieldDef& def = FFieldDefs.Items(i);
    if (&def != FNullField) EncodeField(i, def.FieldType(), nullptr, record, false);
  }
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    const TDbfFieldDef& def = FFieldDefs.Items(i);
    if (!def.HasDefault() || def.DefaultBuf() == nullptr) continue;
    std::memcpy(record + def.Offset(), def.DefaultBuf(), static_cast<size_t>(FieldSpan(def)));
    if (FNullField && def.NullPosition() >= 0) SetNullBit(record, def, false);
  }
}

void TDbfFile::BlankRecord(uint8_t* buffer) {
  if (FBlankRecord.size() != static_cast<size_t>(RecordSize()) + 1) BuildBlankRecord();
  std::memcpy(buffer, FBlankRecord.data(), static_cast<size_t>(RecordSize()));
}
