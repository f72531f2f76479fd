// Exceptions that need code, integer text and plain text helpers of the run-time library.
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <limits>

// ShowException in the application displays nothing for EAbort, so this ends an operation
// silently.
void Abort() { throw EAbort(); }

EFOpenError::EFOpenError(const std::string& fileName, const std::string& reason)
    : EStreamError(Format("Cannot open file \"%s\". %s", fileName, reason)) {}

// ---- Integers ---------------------------------------------------------------------------------

std::string IntToStr(int64_t value) { return std::to_string(value); }

// Trace for 125000: whole part 12, fraction 5000. Stripping zeros gives 500, 50, 5 with places 3,
// 2, 1, so the result is "12.5". For -1: "-0", fraction 1, four places, so "-0.0001".
std::string CurrToStr(int64_t tenThousandths, char separator) {
  constexpr uint64_t kScale = 10000;
  // The magnitude as unsigned: the most negative amount has no positive twin.
  const uint64_t magnitude = tenThousandths < 0 ? 0 - static_cast<uint64_t>(tenThousandths)
                                                : static_cast<uint64_t>(tenThousandths);
  std::string text = tenThousandths < 0 ? "-" : "";
  text += std::to_string(magnitude / kScale);
  uint64_t fraction = magnitude % kScale;
  // Whole amounts get no separator: 120000 gives "12".
  if (fraction == 0) return text;
  int places = 4;
  for (; fraction % 10 == 0; fraction /= 10) --places;
  const std::string digits = std::to_string(fraction);
  text += separator;
  // After stripping, the fraction has at most `places` digits, so the padding count is never
  // negative.
  text.append(static_cast<size_t>(places) - digits.size(), '0');
  return text + digits;
}

std::string CurrToStr(int64_t tenThousandths) {
  return CurrToStr(tenThousandths, DecimalSeparator());
}

// The do-while emits at least one digit, so zero gives "0". IntToHex(255, 4) gives "FF", then
// "00FF"; a larger value is never cut to `digits`.
std::string IntToHex(uint64_t value, int digits) {
  static const char hexDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), hexDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

namespace {

// The run-time library's integer syntax: blanks, sign, then decimal digits or "$"/"0x"/"x" and
// hexadecimal digits, nothing after. Decimal must fit [minValue, maxValue]; hexadecimal may use
// the full unsigned width of the type (it is a bit pattern), so "$FFFFFFFF" is -1 for 32 bits.
bool ParseInteger(std::string_view text, int bits, int64_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // The sign comes before the prefix: "-$10" is -16, while "$-10" fails because "-" is not a
  // digit.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Text that is empty or holds only blanks, a sign or a prefix fails, as do trailing blanks,
  // since a blank is not a digit.
  if (i == text.size()) return false;

  // Shifting a 64-bit value by 64 is undefined, so the full width is taken from numeric_limits.
  const uint64_t unsignedMax = bits == 64 ? std::numeric_limits<uint64_t>::max()
                                          : (uint64_t{1} << bits) - 1;
  // For 32 bits the limits are 2147483647 for positive decimal, 2147483648 for negative decimal,
  // and 4294967295 for hexadecimal.
  const uint64_t limit = hex ? unsignedMax
                             : (negative ? uint64_t{1} << (bits - 1) : (uint64_t{1} << (bits - 1)) - 1);
  const unsigned base = hex ? 16 : 10;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    // Checks magnitude*base+digit <= limit without overflowing. For "2147483648" in 32 bits:
    // 214748364 > (2147483647-8)/10 = 214748363, so it fails.
    if (magnitude > (limit - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  // Two's complement in unsigned arithmetic, so the most negative value stays defined.
  const uint64_t pattern = negative ? uint64_t{0} - magnitude : magnitude;
  // Only the low 32 bits are kept for 32: "$FFFFFFFF" gives 4294967295, read as int32 -1.
  value = bits == 64 ? static_cast<int64_t>(pattern)
                     : static_cast<int32_t>(static_cast<uint32_t>(pattern));
  return true;
}

[[noreturn]] void RaiseInvalidInteger(std::string_view text) {
  throw EConvertError(Format("'%s' is not a valid integer value", text));
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t& value) {
  int64_t parsed;
  if (!ParseInteger(text, 32, parsed)) return false;
  // ParseInteger with 32 bits has already produced a value in int32 range.
  value = static_cast<int32_t>(parsed);
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t value;
  // The message quotes the text as given, blanks included.
  if (!TryStrToInt(text, value)) RaiseInvalidInteger(text);
  return value;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
  int32_t value;
  // Any parse failure (malformed or out of range) gives the fallback.
  return TryStrToInt(text, value) ? value : fallback;
}

bool TryStrToInt64(std::string_view text, int64_t& value) { return ParseInteger(text, 64, value); }

int64_t StrToInt64(std::string_view text) {
  int64_t value;
  if (!TryStrToInt64(text, value)) RaiseInvalidInteger(text);
  return value;
}

int64_t StrToInt64Def(std::string_view text, int64_t fallback) {
  int64_t value;
  return TryStrToInt64(text, value) ? value : fallback;
}

// ---- Plain text -------------------------------------------------------------------------------

namespace {
// The unsigned cast keeps bytes 0x80 and above: as signed chars they would be negative and count
// as blanks.
bool IsTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }
// The case offset is 32, and only a to z change.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
}  // namespace

std::string TrimLeft(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && IsTrimmed(text[first])) ++first;
  return std::string(text.substr(first));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsTrimmed(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

// Trims the right end first, then the left; the result is the same in either order.
std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string UpperCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), AsciiUpper);
  return result;
}

std::string LowerCase(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), AsciiLower);
  return result;
}

int CompareStr(std::string_view a, std::string_view b) {
  const int order = a.compare(b);  // compares as unsigned char, like the RTL
  // Normalised to -1, 0 or 1.
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    // Both sides are upper-cased, so "_" (0x5F) sorts after every letter: "AB" comes before "a_".
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter comes first: "ab" before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }
