// Format: the run-time library's "%" specifiers over a list of integer, float and text arguments.
#include "platform/rtl/sysutils.h"

#include <cstdlib>

namespace {

// Holds a view of the format and a reference to the argument list, so an instance must not outlive
// either; FormatArgs uses one for a single call.
class TFormatter {
public:
  TFormatter(std::string_view fmt, const std::vector<TFormatArg>& args) : FFmt(fmt), FArgs(args) {}

  // Literal text between specifiers is copied as it stands. A lone "%" at the end reaches
  // Specifier with nothing left, so Number returns -1 and the missing type raises Invalid.
  std::string Run() {
    std::string out;
    size_t i = 0;
    while (i < FFmt.size()) {
      const size_t percent = FFmt.find('%', i);
      if (percent == std::string_view::npos) {
        out.append(FFmt.substr(i));
        break;
      }
      out.append(FFmt.substr(i, percent - i));
      i = percent + 1;
      // "%%" yields one percent sign and uses no argument.
      if (i < FFmt.size() && FFmt[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      out += Specifier(i);
    }
    return out;
  }

private:
  [[noreturn]] void Invalid() const {
    throw EConvertError("Format '" + std::string(FFmt) + "' invalid or incompatible with argument");
  }

  // FNext is the running argument position. Each "*" and each conversion advances it, and an
  // "index:" resets it, so later specifiers continue from that index.
  const TFormatArg& NextArg() {
    if (FNext >= FArgs.size())
      throw EConvertError("No argument for format '" + std::string(FFmt) + "'");
    return FArgs[FNext++];
  }

  // A number of the specifier, "*" (taken from the next argument) or -1 when absent.
  int Number(size_t& i) {
    // A "*" takes its argument before the conversion's own: "%*d" with (5, 42) reads width 5, then
    // prints "   42".
    if (i < FFmt.size() && FFmt[i] == '*') {
      ++i;
      const TFormatArg& arg = NextArg();
      if (arg.Kind == TFormatArg::TKind::Integer) return static_cast<int>(arg.IntValue);
      if (arg.Kind == TFormatArg::TKind::Unsigned) return static_cast<int>(arg.UIntValue);
      Invalid();
    }
    // -1 marks an absent number, so an explicit "0" stays distinct from no number at all.
    int value = -1;
    // Digits accumulate left to right: "12" gives 0*10+1 = 1, then 1*10+2 = 12. Anything above
    // 1000000 is refused before it can grow further.
    while (i < FFmt.size() && FFmt[i] >= '0' && FFmt[i] <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (FFmt[i++] - '0');
      if (value > 1000000) Invalid();
    }
    return value;
  }

  std::string Specifier(size_t& i) {
    int number = Number(i);
    // The first number is an argument index only when ":" follows it. "%1:s" makes the second
    // argument the next one used, and "%:s" counts as index 0.
    if (i < FFmt.size() && FFmt[i] == ':') {  // argument index
      if (number < 0) number = 0;
      FNext = static_cast<size_t>(number);
      ++i;
      number = -1;
    }
    bool left = false;
    // "-" is accepted only when no width came first: "%-5d" left-aligns, while "%5-d" reads "-" as
    // the type and fails.
    if (number < 0 && i < FFmt.size() && FFmt[i] == '-') {
      left = true;
      ++i;
    }
    int width = number >= 0 ? number : Number(i);
    int precision = -1;
    if (i < FFmt.size() && FFmt[i] == '.') {
      ++i;
      precision = Number(i);
      // "%.s" counts as precision 0, which gives an empty text for "s".
      if (precision < 0) precision = 0;
    }
    if (i >= FFmt.size()) Invalid();
    const char type = FFmt[i++];
    std::string text = Convert(type, precision);
    // Padding only widens; longer text is never cut. For 42, "%5d" gives "   42" and "%-5d" gives
    // "42   ".
    if (width > static_cast<int>(text.size()))
      text = left ? text + std::string(width - text.size(), ' ')
                  : std::string(width - text.size(), ' ') + text;
    return text;
  }

  // Precision counts digits without the sign, so "-7" with precision 3 becomes "-007".
  static std::string MinDigits(std::string digits, int precision) {
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.erase(0, 1);
    if (precision > static_cast<int>(digits.size()))
      digits.insert(0, precision - digits.size(), '0');
    return negative ? "-" + digits : digits;
  }

  // Negative integers print as their two's complement in 32 bits when they fit, else 64.
  static uint64_t AsUnsigned(const TFormatArg& arg) {
    if (arg.Kind == TFormatArg::TKind::Unsigned) return arg.UIntValue;
    // -1 becomes 4294967295 for "%u" and "FFFFFFFF" for "%x", while -5000000000 keeps its 64-bit
    // pattern.
    if (arg.IntValue < 0 && arg.IntValue >= INT32_MIN)
      return static_cast<uint32_t>(static_cast<int32_t>(arg.IntValue));
    return static_cast<uint64_t>(arg.IntValue);
  }

  std::string Convert(char type, int precision) {
    const TFormatArg& arg = NextArg();
    const bool integer =
        arg.Kind == TFormatArg::TKind::Integer || arg.Kind == TFormatArg::TKind::Unsigned;
    // Type letters are case-insensitive. The integer types accept both signed and unsigned
    // arguments, but "d" prints the value with its own sign.
    switch (type) {
      case 'd': case 'D':
        if (!integer) Invalid();
        return MinDigits(arg.Kind == TFormatArg::TKind::Integer ? std::to_string(arg.IntValue)
                                                                : std::to_string(arg.UIntValue),
                         precision);
      case 'u': case 'U':
        if (!integer) Invalid();
        return MinDigits(std::to_string(AsUnsigned(arg)), precision);
      case 'x': case 'X':
        if (!integer) Invalid();
        return IntToHex(AsUnsigned(arg), precision);
      case 'e': case 'E':
        if (arg.Kind != TFormatArg::TKind::Float) Invalid();
        return FloatToStrF(arg.FloatValue, TFloatFormat::ffExponent,
                           precision < 0 ? 15 : precision, 3);
      case 'f': case 'F':
        if (arg.Kind != TFormatArg::TKind::Float) Invalid();
        // "f" asks for 18 significant digits and 2 decimals unless a precision is given; "n" does
        // the same below.
        return FloatToStrF(arg.FloatValue, TFloatFormat::ffFixed, 18, precision < 0 ? 2 : precision);
      case 'g': case 'G':
        if (arg.Kind != TFormatArg::TKind::Float) Invalid();
        return FloatToStrF(arg.FloatValue, TFloatFormat::ffGeneral,
                           precision < 0 ? 15 : precision, 0);
      case 'n': case 'N':
        if (arg.Kind != TFormatArg::TKind::Float) Invalid();
        return FloatToStrF(arg.FloatValue, TFloatFormat::ffNumber, 18, precision < 0 ? 2 : precision);
      case 's': case 'S':
        if (arg.Kind != TFormatArg::TKind::String) Invalid();
        // For text, precision is a maximum length: "%.3s" of "abcdef" gives "abc".
        return precision >= 0 && precision < static_cast<int>(arg.StrValue.size())
                   ? arg.StrValue.substr(0, precision)
                   : arg.StrValue;
      default:
        // An unknown type letter consumes its argument before failing.
        Invalid();
    }
  }

  std::string_view FFmt;
  const std::vector<TFormatArg>& FArgs;
  size_t FNext = 0;
};

}  // namespace

std::string FormatArgs(std::string_view fmt, const std::vector<TFormatArg>& args) {
  return TFormatter(fmt, args).Run();
}
