// Float text of the run-time library: FloatToStrF's layouts, FloatToStr, StrToFloat and the
// process's decimal separator.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "platform/rtl/sysutils.h"

namespace {

// One process-wide separator is shared by formatting and by TryStrToFloat's parsing.
char GDecimalSeparator = '.';

// A value as decimal digits: value = 0.Digits x 10^Exponent. Digits has no trailing zeros and
// is empty for zero.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

TDecimal ToDecimal(double value, int precision) {
  TDecimal result;
  result.Negative = std::signbit(value);
  char buffer[64];
  // Produces precision significant digits through %e: 123.456 with precision 4 gives "1.235e+02",
  // so Digits "1235" and Exponent 3, meaning 0.1235 x 10^3.
  std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, std::fabs(value));
  // buffer: "d.ddddde[+-]xx"
  std::string text(buffer);
  const size_t e = text.find('e');
  // With precision 1 there is no '.', so e is 1 and only the leading digit is taken.
  result.Digits = text.substr(0, 1) + (e > 2 ? text.substr(2, e - 2) : "");
  result.Exponent = std::atoi(text.c_str() + e + 1) + 1;
  while (!result.Digits.empty() && result.Digits.back() == '0') result.Digits.pop_back();
  // Zero prints as "0.000e+00", its digits strip to nothing, and the exponent is reset so that
  // zero is always the empty, exponent-0 value.
  if (result.Digits.empty()) result.Exponent = 0;
  return result;
}

// Keeps the first `count` digits, rounding half up on the decimal digits (not the binary value).
void RoundTo(TDecimal& d, int count) {
  if (count >= static_cast<int>(d.Digits.size())) return;
  // A negative count means the value is below half a unit of the last kept place (0.0004 at 2
  // decimals: Exponent -3, count -1), so it becomes zero.
  if (count < 0) {
    d.Digits.clear();
    d.Exponent = 0;
    return;
  }
  // Carrying: "1995" kept to 3 digits becomes "199", then "200", then trimmed to "2"; "96" kept to
  // 1 digit carries past the front, becoming "1" with Exponent plus 1.
  const bool up = d.Digits[count] >= '5';
  d.Digits.resize(count);
  if (up) {
    int i = count - 1;
    while (i >= 0 && d.Digits[i] == '9') d.Digits[i--] = '0';
    if (i >= 0) {
      ++d.Digits[i];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Exponent;
    }
  }
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d.Exponent = 0;
}

char DigitAt(const TDecimal& d, int index) {
  // Positions past the stored digits read as '0', because trailing zeros were stripped.
  return index >= 0 && index < static_cast<int>(d.Digits.size()) ? d.Digits[index] : '0';
}

std::string Signed(const TDecimal& d, std::string text) {
  // A value that rounded to zero, including -0.0, prints without a minus sign.
  return d.Negative && !d.Digits.empty() ? "-" + text : text;
}

std::string ExponentText(int exponent, int minDigits, bool plusSign) {
  std::string digits = std::to_string(std::abs(exponent));
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  return std::string("E") + (exponent < 0 ? "-" : (plusSign ? "+" : "")) + digits;
}

std::string General(const TDecimal& d, int precision, int expDigits) {
  if (d.Digits.empty()) return "0";
  const int count = static_cast<int>(d.Digits.size());
  std::string text;
  // Scientific form is used when there are more integer digits than precision or the value is
  // below 0.0001; for example, 0.00001 has Exponent -4 and prints "1E-5".
  if (d.Exponent > precision || d.Exponent < -3) {
    text = d.Digits.substr(0, 1);
    if (count > 1) text += GDecimalSeparator + d.Digits.substr(1);
    text += ExponentText(d.Exponent - 1, expDigits, false);
  } else if (d.Exponent <= 0) {
    // Values such as 0.0012 (Digits "12", Exponent -2) print as "0.0012".
    text = std::string("0") + GDecimalSeparator + std::string(-d.Exponent, '0') + d.Digits;
  } else {
    // DigitAt supplies the zeros dropped from whole numbers: 1200 has Digits "12" and Exponent 4.
    for (int i = 0; i < d.Exponent; ++i) text += DigitAt(d, i);
    if (count > d.Exponent) text += GDecimalSeparator + d.Digits.substr(d.Exponent);
  }
  return Signed(d, text);
}

std::string Exponent(const TDecimal& d, int precision, int expDigits) {
  std::string text(1, DigitAt(d, 0));
  if (precision > 1) {
    text += GDecimalSeparator;
    for (int i = 1; i < precision; ++i) text += DigitAt(d, i);
  }
  text += ExponentText(d.Digits.empty() ? 0 : d.Exponent - 1, expDigits, true);
  return Signed(d, text);
}

std::string Fixed(TDecimal d, int decimals, bool thousands) {
  // Rounds to decimals places after the point: 3.14159 with 2 decimals keeps 1 + 2 = 3 digits,
  // giving "314", so the text is "3.14".
  RoundTo(d, d.Exponent + decimals);
  std::string integer;
  for (int i = 0; i < d.Exponent; ++i) integer += DigitAt(d, i);
  if (integer.empty()) integer = "0";
  if (thousands) {
    // Groups from the right: "1234567" gets commas at indices 4 and then 1, giving "1,234,567";
    // the comma is fixed whatever DecimalSeparator is.
    for (int i = static_cast<int>(integer.size()) - 3; i > 0; i -= 3) integer.insert(i, 1, ',');
  }
  std::string text = integer;
  if (decimals > 0) {
    text += GDecimalSeparator;
    for (int i = 0; i < decimals; ++i) text += DigitAt(d, d.Exponent + i);
  }
  return Signed(d, text);
}

}  // namespace

char DecimalSeparator() { return GDecimalSeparator; }
void SetDecimalSeparator(char separator) { GDecimalSeparator = separator; }

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  precision = std::clamp(precision, 1, 18);
  digits = std::clamp(digits, 0, 18);
  const TDecimal d = ToDecimal(value, precision);
  switch (format) {
    case TFloatFormat::ffExponent:
      return Exponent(d, precision, std::min(digits, 4));
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
      // A number with more integer digits than precision cannot be written in fixed form, so it
      // falls back to General with no minimum exponent digits.
      if (d.Exponent > precision) return General(d, precision, 0);
      return Fixed(d, digits, format == TFloatFormat::ffNumber);
    case TFloatFormat::ffGeneral:
      break;
  }
  return General(d, precision, std::min(digits, 4));
}

std::string FloatToStr(double value) {
  return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0);
}

namespace {

// The run-time library's float syntax with the process's decimal separator, rewritten with
// '.' for the C conversion; false when the text does not follow it.
bool NormaliseFloatText(std::string_view text, std::string& normal) {
  size_t i = 0, end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  // Bounded by the end after trimming, so the trailing spaces are never taken for part of the
  // number.
  auto isDigit = [&](size_t k) { return k < end && text[k] >= '0' && text[k] <= '9'; };
  normal.clear();
  if (i < end && (text[i] == '+' || text[i] == '-')) normal += text[i++];
  bool anyDigit = false;
  while (isDigit(i)) normal += text[i++], anyDigit = true;
  if (i < end && text[i] == GDecimalSeparator) {
    normal += '.';
    ++i;
    while (isDigit(i)) normal += text[i++], anyDigit = true;
  }
  // At least one mantissa digit is required, so "-", "." and "e5" are refused.
  if (!anyDigit) return false;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    normal += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) normal += text[i++];
    if (!isDigit(i)) return false;
    while (isDigit(i)) normal += text[i++];
  }
  // Anything left over, such as a tab or a second separator, makes the whole text invalid.
  return i == end;
}

locale_t CLocale() {
  // Created once; strtod_l then always reads '.', whatever the process's locale is, because the
  // custom separator was already mapped to '.'.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

bool TryStrToFloat(std::string_view text, double& value) {
  std::string normal;
  if (!NormaliseFloatText(text, normal)) return false;
  const double parsed = strtod_l(normal.c_str(), nullptr, CLocale());
  if (std::isinf(parsed)) return false;  // beyond the double range; underflow gives 0
  value = parsed;
  return true;
}

double StrToFloat(std::string_view text) {
  double value;
  if (!TryStrToFloat(text, value))
    throw EConvertError(Format("'%s' is not a valid floating point value", text));
  return value;
}

double StrToFloatDef(std::string_view text, double fallback) {
  double value;
  // Any text TryStrToFloat refuses, including overflow, gives fallback instead of an exception.
  return TryStrToFloat(text, value) ? value : fallback;
}
