// The expression parser and evaluator, the function library and the word registry.
#include "engine/dbf_prscore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/os/codepage.h"
#include "platform/os/collation.h"
#include "platform/rtl/dateutils.h"

// ============================================================================================
// Function library. Operand i is at argValue[i] (4 bytes "I", 8 bytes "L", "F", "D", 1 byte
// "B", a NUL-terminated text "S"); numbers and booleans are written at the result position,
// which does not move; texts are appended.
// ============================================================================================

namespace {

// Reads operand i by copying sizeof(T) bytes out of its buffer with memcpy, so the buffer needs no
// particular alignment for T.
template <typename T>
T Arg(const ExprNode* node, int i) {
  T value;
  std::memcpy(&value, node->argValue[i], sizeof(T));
  return value;
}

// An operand that was not written has no buffer: LinkChain allocates argValue only for the leading
// argNode slots that are filled, so a null pointer here means the optional argument was left out.
bool HasArg(const ExprNode* node, int i) { return node->argValue[i] != nullptr; }

template <typename T>
void Put(ExprNode* node, T value) {
  // Position() is read only after EnsureSpace, so the copy goes into the buffer as EnsureSpace
  // left it, even if it had to grow.
  node->result->EnsureSpace(sizeof(T));
  std::memcpy(node->result->Position(), &value, sizeof(T));
}

// Appends rather than overwrites, so several writers into one buffer (the operands of a string
// "+") lay their texts end to end.
void PutText(ExprNode* node, std::string_view text) {
  node->result->Append(text.data(), static_cast<int64_t>(text.size()));
}

// ---- Arithmetic ----

// Integers wrap on overflow; division truncates toward zero.
template <typename T>
using Unsigned = std::make_unsigned_t<T>;

// Integers are added as unsigned values and cast back, which wraps two's-complement style instead
// of overflowing a signed type: INT32_MAX + 1 gives INT32_MIN.
struct OpAdd {
  template <typename T>
  static T Apply(T a, T b) {
    if constexpr (std::is_integral_v<T>)
      return static_cast<T>(static_cast<Unsigned<T>>(a) + static_cast<Unsigned<T>>(b));
    else
      return a + b;
  }
};
// Same unsigned round trip as OpAdd: INT32_MIN - 1 gives INT32_MAX.
struct OpSub {
  template <typename T>
  static T Apply(T a, T b) {
    if constexpr (std::is_integral_v<T>)
      return static_cast<T>(static_cast<Unsigned<T>>(a) - static_cast<Unsigned<T>>(b));
    else
      return a - b;
  }
};
// Same unsigned round trip, so a product that does not fit keeps only its low bits.
struct OpMul {
  template <typename T>
  static T Apply(T a, T b) {
    if constexpr (std::is_integral_v<T>)
      return static_cast<T>(static_cast<Unsigned<T>>(a) * static_cast<Unsigned<T>>(b));
    else
      return a * b;
  }
};
struct OpDiv {
  template <typename T>
  static T Apply(T a, T b) {
    if constexpr (std::is_integral_v<T>) {
      // An integer zero divisor raises EDivByZero before the division runs.
      if (b == 0) throw EDivByZero();
      // The one quotient that does not fit (minimum / -1) wraps like the others.
      if (b == -1) return static_cast<T>(Unsigned<T>(0) - static_cast<Unsigned<T>>(a));
      // C++ integer division truncates toward zero: -7 / 2 gives -3, not -4.
      return a / b;
    } else {
      // A float zero divisor raises EZeroDivide.
      if (b == 0) throw EZeroDivide();
      return a / b;
    }
  }
};

// An integer meets a float as a double, an integer meets a large integer as 64 bits.
template <typename L, typename R>
using Common = std::common_type_t<L, R>;

// Both operands are converted to their common type before Op runs, and the result is written in
// that type. An int32_t and an int64_t meet as int64_t, and an int32_t and a double meet as
// double. The result type registered for each pairing in RegisterArith has to match this: "IL" is
// etLargeInt and "FI" is etFloat.
template <typename L, typename R, typename Op>
void FuncArith(ExprNode* node) {
  using T = Common<L, R>;
  Put<T>(node, Op::Apply(static_cast<T>(Arg<L>(node, 0)), static_cast<T>(Arg<R>(node, 1))));
}

// ---- Comparisons ----

// Numbers compare with the operators themselves (a NaN is unequal to everything); texts by
// the sign of their collation.
struct CmpEq {
  // Apply serves the numeric comparisons; Test serves the text comparisons, reading only the sign
  // of a collation result.
  template <typename T> static bool Apply(T a, T b) { return a == b; }
  static bool Test(int c) { return c == 0; }
};
struct CmpLt {
  template <typename T> static bool Apply(T a, T b) { return a < b; }
  static bool Test(int c) { return c < 0; }
};
struct CmpGt {
  template <typename T> static bool Apply(T a, T b) { return a > b; }
  static bool Test(int c) { return c > 0; }
};
struct CmpLe {
  template <typename T> static bool Apply(T a, T b) { return a <= b; }
  static bool Test(int c) { return c <= 0; }
};
struct CmpGe {
  template <typename T> static bool Apply(T a, T b) { return a >= b; }
  static bool Test(int c) { return c >= 0; }
};
struct CmpNe {
  template <typename T> static bool Apply(T a, T b) { return a != b; }
  static bool Test(int c) { return c != 0; }
};

// Writes a one-byte boolean, 1 or 0. Operands meet in their common type, so 3 and 3.0 compare
// equal as doubles, and an int64_t beyond 2^53 is rounded when it meets a double.
template <typename L, typename R, typename Cmp>
void FuncCompare(ExprNode* node) {
  using T = Common<L, R>;
  Put<uint8_t>(node, Cmp::Apply(static_cast<T>(Arg<L>(node, 0)), static_cast<T>(Arg<R>(node, 1))));
}

// A string_view built from a char pointer ends at the first NUL, so an operand text is whatever
// precedes its terminator.
std::string_view TextArg(const ExprNode* node, int i) { return node->argValue[i]; }

// The comparison uses the user's default locale. With Flags NORM_IGNORECASE it ignores case; with
// 0 it does not.
template <unsigned Flags>
int Collate(std::string_view a, std::string_view b) {
  return CompareStringA(UserDefaultLCID(), Flags, a, b);
}

// Collates the two operand texts and stores 1 or 0 according to the sign test of Cmp.
template <unsigned Flags, typename Cmp>
void FuncStrCompare(ExprNode* node) {
  Put<uint8_t>(node, Cmp::Test(Collate<Flags>(TextArg(node, 0), TextArg(node, 1))));
}

// The inner text of a "*...*" pattern occurs in the text, at a character start.
template <unsigned Flags>
bool ContainsText(std::string_view text, std::string_view inner) {
  // An empty inner text matches nothing. The pattern "*" (one star counts as both first and last)
  // and "**" are therefore false for every text.
  if (inner.empty()) return false;
  // Ignoring case, both sides are searched in upper case.
  std::string upperText, upperInner;
  // Both sides are brought to upper case, so the byte comparison below can find a candidate that
  // differs only in case.
  if (Flags & NORM_IGNORECASE) {
    upperText = AnsiUpperCase(text);
    upperInner = AnsiUpperCase(inner);
    text = upperText;
    inner = upperInner;
  }
  int codePage = AnsiCodePage();
  bool doubleByte = !IsSingleByteCodePage(codePage);
  // A candidate start moves forward by whole characters. In a double-byte code page a lead byte
  // advances two bytes, so no match is tried from a trail byte.
  for (size_t pos = 0; pos + inner.size() <= text.size();) {
    // Byte equality picks the candidate cheaply, and the collation confirms it under the locale
    // and the flags.
    if (text.compare(pos, inner.size(), inner) == 0 &&
        Collate<Flags>(text.substr(pos, inner.size()), inner) == 0)
      return true;
    pos += doubleByte && IsDBCSLeadByteEx(codePage, static_cast<unsigned char>(text[pos])) ? 2 : 1;
  }
  return false;
}

// "=" with star patterns: "*x*" contains, "*x" ends with, "x*" begins with, else equality.
template <unsigned Flags>
bool MatchPattern(std::string_view text, std::string_view pattern) {
  // Only a star at either end is special; a star elsewhere in the pattern is compared as an
  // ordinary character.
  size_t n = pattern.size();
  bool starFirst = n >= 1 && pattern.front() == '*';
  bool starLast = n >= 1 && pattern.back() == '*';
  if (starFirst && starLast)
    return ContainsText<Flags>(text, n >= 2 ? pattern.substr(1, n - 2) : std::string_view());
  if (starFirst || starLast) {
    // The fixed part of a one-star pattern is n - 1 bytes long, so a shorter text cannot match.
    if (text.size() < n - 1) return false;
    // For "ab*" the fixed part is "ab" and it is compared with the text's first 2 bytes, so "abc"
    // matches. For "*c" the fixed part "c" is compared with the text's last byte.
    std::string_view given = starFirst ? pattern.substr(1) : pattern.substr(0, n - 1);
    std::string_view part = starFirst ? text.substr(text.size() - (n - 1)) : text.substr(0, n - 1);
    return Collate<Flags>(part, given) == 0;
  }
  // A pattern without a star at either end is plain collation equality.
  return Collate<Flags>(text, pattern) == 0;
}

// The routine behind "=" in the Like lists: a star at either end of the right operand makes it a
// pattern.
template <unsigned Flags>
void FuncStrLike(ExprNode* node) {
  Put<uint8_t>(node, MatchPattern<Flags>(TextArg(node, 0), TextArg(node, 1)));
}

// ---- Logic ----

void FuncNot(ExprNode* node) { Put<uint8_t>(node, Arg<uint8_t>(node, 0) ? 0 : 1); }
// There is no short-circuit. Both operands are earlier nodes of the chain and have already been
// evaluated when this runs.
void FuncAnd(ExprNode* node) {
  Put<uint8_t>(node, Arg<uint8_t>(node, 0) != 0 && Arg<uint8_t>(node, 1) != 0);
}
// As with AND, both operands are already evaluated; any nonzero byte counts as true.
void FuncOr(ExprNode* node) {
  Put<uint8_t>(node, Arg<uint8_t>(node, 0) != 0 || Arg<uint8_t>(node, 1) != 0);
}

// ---- STR ----

// Widths and decimal counts beyond this are taken as this: a typing slip must not ask for
// gigabytes. No dBase text field or index key comes near it.
constexpr int32_t kMaxStrWidth = 255;

// Caps only from above. Negative values pass through and each caller decides what they mean.
int32_t Clamped(int32_t value) { return std::min(value, kMaxStrWidth); }

// Adds one to a string of decimal digits, growing it on carry out.
void IncrementDigits(std::string& digits) {
  // Carries from the right: "199" becomes "200". When every digit carries, a new "1" is put in
  // front, so "99" becomes "100".
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// Fixed-point text with `decimals` digits after ".", rounded half away from zero from the
// value's 18 most significant digits.
std::string FixedText(double value, int decimals) {
  // NaN and the infinities have no digits to round, so they get fixed words instead.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char scientific[40];
  // "%.17e" of the absolute value yields one digit, ".", 17 digits, "e" and the signed exponent.
  // That gives 18 significant digits, and the exponent begins at index 20.
  std::snprintf(scientific, sizeof scientific, "%.17e", std::fabs(value));
  std::string significant;
  significant += scientific[0];
  significant.append(scientific + 2, 17);
  int exponent = std::atoi(scientific + 20);
  // Digits of |value| * 10^decimals before its decimal point.
  int keep = exponent + 1 + decimals;
  std::string digits;
  // When keep is negative the value is below a tenth of the last kept place, so it rounds to 0.
  // For example, 0.0004 with 2 decimals gives exponent -4 and keep -1.
  if (keep < 0) {
    digits = "0";
  } else if (keep == 0) {
    // When keep is 0, only the first significant digit decides. 0.006 with 2 decimals has exponent
    // -3 and keep 0, and '6' gives "1", which becomes "0.01" below.
    digits = significant[0] >= '5' ? "1" : "0";
  } else {
    digits = significant.substr(0, std::min<size_t>(keep, significant.size()));
    if (keep < static_cast<int>(significant.size())) {
      if (significant[keep] >= '5') IncrementDigits(digits);
    } else {
      // A value with more integer digits than the 18 kept is padded with zeros. For 1e20 with 0
      // decimals, keep is 21, so 3 zeros are appended.
      digits.append(keep - significant.size(), '0');
    }
  }
  // Left-pads with zeros so that at least one digit stands before the point: "5" with 2 decimals
  // becomes "005", giving "0.05".
  if (static_cast<int>(digits.size()) <= decimals)
    digits.insert(0, decimals + 1 - digits.size(), '0');
  // A value that rounds to all zeros gets no minus sign, so -0.001 with 2 decimals gives "0.00",
  // not "-0.00".
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string text = value < 0 && !zero ? "-" : "";
  text.append(digits, 0, digits.size() - decimals);
  if (decimals > 0) text.append(".").append(digits, digits.size() - decimals, decimals);
  return text;
}

// STR(x [, width [, decimals]]) of a float; without a width the text is cut to 18 characters.
void FuncStrFloat(ExprNode* node) {
  // A negative decimal count is taken as 0, and a count above kMaxStrWidth is taken as
  // kMaxStrWidth.
  int32_t decimals = HasArg(node, 2) ? std::max(Clamped(Arg<int32_t>(node, 2)), 0) : 0;
  std::string text = FixedText(Arg<double>(node, 0), decimals);
  // Cutting keeps the leftmost characters. Without a width, a text longer than 18 loses its right
  // end. With width 4, 12345.678 becomes "12346" and is cut to "1234".
  size_t width = 18;
  if (HasArg(node, 1)) {
    int32_t given = Clamped(Arg<int32_t>(node, 1));
    // A width below 1 becomes 0, which yields an empty text.
    width = given < 1 ? 0 : given;
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
  }
  PutText(node, std::string_view(text).substr(0, width));
}

// STR(i [, width [, decimals]]) of an integer: right-justified in exactly width characters,
// then "." and that many zeros.
void FuncStrInteger(ExprNode* node) {
  // Without a width the integer is written in plain decimal; any decimals argument is then
  // ignored.
  int32_t value = Arg<int32_t>(node, 0);
  if (!HasArg(node, 1)) {
    PutText(node, IntToStr(value));
    return;
  }
  int32_t width = Clamped(Arg<int32_t>(node, 1));
  // A negative width gives an empty buffer.
  std::string text(std::max(width, 0), ' ');
  Int64ToFixedText(value, width, text.data(), ' ');
  // A negative number of decimals counts as none given.
  if (HasArg(node, 2) && Arg<int32_t>(node, 2) >= 0)
    text.append(".").append(Clamped(Arg<int32_t>(node, 2)), '0');
  PutText(node, text);
}

// ---- Dates and texts ----

void FuncDtos(ExprNode* node) {
  int year, month, day;
  // The argument is a date-time double, split into year, month and day.
  DecodeDate(Arg<double>(node, 0), year, month, day);
  char text[16];
  // Zero-padded to a fixed 8 characters, so the texts order the same way as the dates.
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  PutText(node, text);
}

// The characters at positions start .. start + count - 1 (1-based) that the text has.
void FuncSubstr(ExprNode* node) {
  std::string_view text = TextArg(node, 0);
  // A start below 1 is moved to 1, but the end is computed from the start as given.
  // SUBSTR("abcdef", 0, 3) therefore yields "ab", because position 0 used up one of the count. The
  // sum is done in 64 bits so a large count cannot overflow.
  int64_t first = std::max<int64_t>(Arg<int32_t>(node, 1), 1);
  // The end is limited to one past the last character: SUBSTR("abc", 2, 10) yields "bc".
  int64_t end = std::min<int64_t>(int64_t{Arg<int32_t>(node, 1)} + Arg<int32_t>(node, 2),
                                  static_cast<int64_t>(text.size()) + 1);
  // A zero or negative count, or a start beyond the text, leaves first >= end and yields the empty
  // text.
  if (first < end) PutText(node, text.substr(first - 1, end - first));
  else PutText(node, "");
}

// Appends the operand text and then maps, in place, the bytes just appended. Those bytes begin
// text.size() bytes before the position that Append left.
template <void (*Map)(char*, size_t)>
void FuncCaseMap(ExprNode* node) {
  std::string_view text = TextArg(node, 0);
  PutText(node, text);
  Map(node->result->Position() - text.size(), text.size());
}

// ---- Registry ----

constexpr int kArithPriority = 40;
constexpr int kComparePriority = 80;
constexpr int kNotPriority = 85;
constexpr int kAndPriority = 90;
constexpr int kOrPriority = 100;

// Registers one entry for each pairing of integer, large integer and float operands.
// CheckArguments tries them in list order until the operand types fit, so "1 + 2.5" settles on
// "IF" and yields etFloat. The text pairing "SS" of "+" has no routine: LinkChain takes that as
// concatenation.
template <typename Op>
void RegisterArith(TExpressList& list, const char* name, bool withStrings) {
  if (withStrings) list.Insert(new TFunction(name, kArithPriority, nullptr, etString, "SS"));
  list.Insert(new TFunction(name, kArithPriority, FuncArith<double, double, Op>, etFloat, "FF"));
  list.Insert(new TFunction(name, kArithPriority, FuncArith<double, int32_t, Op>, etFloat, "FI"));
  list.Insert(new TFunction(name, kArithPriority, FuncArith<int32_t, double, Op>, etFloat, "IF"));
  list.Insert(new TFunction(name, kArithPriority, FuncArith<int32_t, int32_t, Op>, etInteger, "II"));
  list.Insert(new TFunction(name, kArithPriority, FuncArith<double, int64_t, Op>, etFloat, "FL"));
  list.Insert(new TFunction(name, kArithPriority, FuncArith<int32_t, int64_t, Op>, etLargeInt, "IL"));
  list.Insert(new TFunction(name, kArithPriority, FuncArith<int64_t, double, Op>, etFloat, "LF"));
  list.Insert(new TFunction(name, kArithPriority, FuncArith<int64_t, int64_t, Op>, etLargeInt, "LL"));
  list.Insert(new TFunction(name, kArithPriority, FuncArith<int64_t, int32_t, Op>, etLargeInt, "LI"));
}

// All nine pairings of I, F and L, each yielding etBoolean.
template <typename Cmp>
void RegisterNumericCompare(TExpressList& list, const char* name) {
  auto add = [&](TExprFunc routine, const char* types) {
    list.Insert(new TFunction(name, kComparePriority, routine, etBoolean, types));
  };
  add(FuncCompare<double, double, Cmp>, "FF");
  add(FuncCompare<double, int32_t, Cmp>, "FI");
  add(FuncCompare<int32_t, int32_t, Cmp>, "II");
  add(FuncCompare<int32_t, double, Cmp>, "IF");
  add(FuncCompare<int64_t, int64_t, Cmp>, "LL");
  add(FuncCompare<int64_t, double, Cmp>, "LF");
  add(FuncCompare<int64_t, int32_t, Cmp>, "LI");
  add(FuncCompare<double, int64_t, Cmp>, "FL");
  add(FuncCompare<int32_t, int64_t, Cmp>, "IL");
}

// Text ordering words only. Text "=" is registered separately, because an exact-equality list and
// a star-pattern list are kept apart.
template <unsigned Flags>
void RegisterStringOrder(TExpressList& list) {
  auto add = [&](const char* name, TExprFunc routine) {
    list.Insert(new TFunction(name, kComparePriority, routine, etBoolean, "SS"));
  };
  add("<", FuncStrCompare<Flags, CmpLt>);
  add(">", FuncStrCompare<Flags, CmpGt>);
  add("<=", FuncStrCompare<Flags, CmpLe>);
  add(">=", FuncStrCompare<Flags, CmpGe>);
  add("<>", FuncStrCompare<Flags, CmpNe>);
}

void FillBaseWords(TExpressList& list) {
  list.Insert(new TLeftBracket());
  list.Insert(new TRightBracket());
  list.Insert(new TComma());
  RegisterArith<OpAdd>(list, "+", true);
  RegisterArith<OpSub>(list, "-", false);
  RegisterArith<OpMul>(list, "*", false);
  RegisterArith<OpDiv>(list, "/", false);
  RegisterNumericCompare<CmpEq>(list, "=");
  RegisterNumericCompare<CmpLt>(list, "<");
  RegisterNumericCompare<CmpGt>(list, ">");
  RegisterNumericCompare<CmpLe>(list, "<=");
  RegisterNumericCompare<CmpGe>(list, ">=");
  RegisterNumericCompare<CmpNe>(list, "<>");
  list.Insert(new TFunction("NOT", kNotPriority, FuncNot, etBoolean, "B"));
  list.Insert(new TFunction("AND", kAndPriority, FuncAnd, etBoolean, "BB"));
  list.Insert(new TFunction("OR", kOrPriority, FuncOr, etBoolean, "BB"));
  // Two STR words differ in the type of their first operand, so STR of a float and STR of an
  // integer take different routines. Width and decimals are optional: at least 1 argument is
  // needed.
  list.Insert(new TFunction("STR", "Converts a number to text", FuncStrFloat, etString, 1, "FII", ""));
  list.Insert(new TFunction("STR", "Converts a number to text", FuncStrInteger, etString, 1, "III", ""));
  list.Insert(new TFunction("DTOS", "Converts a date to text yyyymmdd", FuncDtos, etString, 1, "D", ""));
  list.Insert(new TFunction("SUBSTR", "Part of a text", FuncSubstr, etString, 3, "SII", "SUBS"));
  list.Insert(new TFunction("UPPERCASE", "Text in upper case", FuncCaseMap<CharUpperBuff>, etString,
                            1, "S", "UPPER"));
  list.Insert(new TFunction("LOWERCASE", "Text in lower case", FuncCaseMap<CharLowerBuff>, etString,
                            1, "S", "LOWER"));
}

// The case-insensitive and case-sensitive text comparisons each go into their own lists, with
// separate lists for ordering, exact "=" and pattern "=".
TExprRegistry* BuildRegistry() {
  auto* registry = new TExprRegistry();
  FillBaseWords(registry->BaseWords);
  RegisterStringOrder<NORM_IGNORECASE>(registry->StringOrderNoCase);
  registry->StringEqualNoCase.Insert(
      new TFunction("=", kComparePriority, FuncStrCompare<NORM_IGNORECASE, CmpEq>, etBoolean, "SS"));
  registry->StringLikeNoCase.Insert(
      new TFunction("=", kComparePriority, FuncStrLike<NORM_IGNORECASE>, etBoolean, "SS"));
  RegisterStringOrder<0>(registry->StringOrderCase);
  registry->StringEqualCase.Insert(
      new TFunction("=", kComparePriority, FuncStrCompare<0, CmpEq>, etBoolean, "SS"));
  registry->StringLikeCase.Insert(
      new TFunction("=", kComparePriority, FuncStrLike<0>, etBoolean, "SS"));
  return registry;
}

}  // namespace

// Built once, on the first call; initialising a function-local static is thread-safe in C++11 and
// later. The registry lives until static destruction.
const TExprRegistry& ExprRegistry() {
  static const std::unique_ptr<TExprRegistry> registry(BuildRegistry());
  return *registry;
}

// ============================================================================================
// Parser
// ============================================================================================

namespace {

// Initial size in bytes of FResultBuffer and of each operand buffer that LinkChain allocates.
constexpr int32_t kArgBufferSize = 32;

bool IsLeftBracket(const TExprWord* word) { return word->ResultType() == etLeftBracket; }
bool IsRightBracket(const TExprWord* word) { return word->ResultType() == etRightBracket; }
bool IsComma(const TExprWord* word) { return word->ResultType() == etComma; }

// Every byte up to 32, the space and all control characters, counts as blank when trimming.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string TrimControls(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlankOrControl(text[first])) ++first;
  while (last > first && IsBlankOrControl(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// ASCII letters and "_" only, so a name ends at any byte above 127.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c); }

// A tree that is not (yet) part of a chain: every node reachable through argNode.
void DisposeTree(ExprNode* node) {
  if (!node) return;
  for (ExprNode* arg : node->argNode) DisposeTree(arg);
  delete node;
}

// Lets a half-built tree be freed when a parser exception leaves BuildTree or CompileText.
struct TreeDeleter {
  void operator()(ExprNode* node) const { DisposeTree(node); }
};
using TreeHolder = std::unique_ptr<ExprNode, TreeDeleter>;

// The word and its evaluation routine are set together; CheckArguments changes both whenever it
// switches to another overload.
ExprNode* NewNode(TExprWord* word) {
  auto* node = new ExprNode();
  node->word = word;
  node->evalRoutine = word->EvalRoutine();
  return node;
}

// FoldConstants uses this to decide whether a subtree can be computed once at compile time.
bool SubtreeHasVariable(const ExprNode* node) {
  if (node->word->IsVariable()) return true;
  for (const ExprNode* arg : node->argNode)
    if (arg && SubtreeHasVariable(arg)) return true;
  return false;
}

// Arguments are positional; an empty one (as in "STR(1,,2)") leaves its slot empty.
int LeadingArgCount(const ExprNode* node) {
  int count = 0;
  while (count < MaxArg && node->argNode[count]) ++count;
  return count;
}

// A filled slot after a gap, as in "STR(1,,2)". MatchArguments answers it with state 1, too few
// operands.
bool HasArgAfterGap(const ExprNode* node) {
  for (int i = LeadingArgCount(node); i < MaxArg; ++i)
    if (node->argNode[i]) return true;
  return false;
}

}  // namespace

// The buffer is zero-filled, so before any compile the result reads as an empty text.
TCustomExpressionParser::TCustomExpressionParser()
    : FResultBuffer(new char[kArgBufferSize]()),
      FResultPos(FResultBuffer),
      FResultSize(kArgBufferSize) {}

// ClearChain writes FResultBuffer[0], so it has to run before the buffer is freed.
TCustomExpressionParser::~TCustomExpressionParser() {
  ClearChain();
  delete[] FResultBuffer;
}

// ---- Variables ----

TIntegerVariable* TCustomExpressionParser::AddIntegerVariable(const std::string& name,
                                                              int32_t* value) {
  // Adds the name to this parser's word list, where Tokenize looks names up.
  auto* word = new TIntegerVariable(name, value);
  FWords.Insert(word);
  return word;
}

TLargeIntVariable* TCustomExpressionParser::AddLargeIntVariable(const std::string& name,
                                                                int64_t* value) {
  auto* word = new TLargeIntVariable(name, value);
  FWords.Insert(word);
  return word;
}

TDateTimeVariable* TCustomExpressionParser::AddDateTimeVariable(const std::string& name,
                                                                double* value) {
  auto* word = new TDateTimeVariable(name, value);
  FWords.Insert(word);
  return word;
}

TBooleanVariable* TCustomExpressionParser::AddBooleanVariable(const std::string& name,
                                                              uint8_t* value) {
  auto* word = new TBooleanVariable(name, value);
  FWords.Insert(word);
  return word;
}

TFloatVariable* TCustomExpressionParser::AddFloatVariable(const std::string& name,
                                                          double* value) {
  auto* word = new TFloatVariable(name, value);
  FWords.Insert(word);
  return word;
}

TStringVariable* TCustomExpressionParser::AddStringVariable(const std::string& name,
                                                            char** value) {
  auto* word = new TStringVariable(name, value);
  FWords.Insert(word);
  return word;
}

// ---- Compiling ----

void TCustomExpressionParser::CompileText(const std::string& text) {
  // Empty text leaves the current chain in place.
  if (text.empty()) return;
  TExprCollection tokens;
  Tokenize(text, tokens);
  // Tokenizing and the syntax check run before ClearChain, so an error in either keeps the
  // previous compiled expression. Once the chain is cleared, any later error leaves no expression.
  CheckSyntax(tokens);
  // Returns null when every token is a bracket, as in "()"; the previous chain is then kept.
  TreeHolder tree(BuildTree(tokens, 0, tokens.Count() - 1));
  if (!tree) return;
  ClearChain();
  CheckArguments(tree.get());
  BindValues(tree.get());
  // Released before folding, because FoldConstants replaces and frees nodes itself. When it fails,
  // it nulls the slot whose nodes it freed, so DisposeTree here frees only what is left.
  ExprNode* root = tree.release();
  try {
    FoldConstants(root);
  } catch (...) {
    DisposeTree(root);
    throw;
  }
  ClearChain();
  FResultPos = FResultBuffer;
  // The whole tree is linked afresh. The root writes into FResultBuffer from its start, because
  // the position was just reset.
  LinkChain(root, &FResultBuffer, &FResultSize, &FResultPos);
}

void TCustomExpressionParser::Tokenize(const std::string& text, TExprCollection& tokens) {
  std::string trimmed = TrimControls(text);
  size_t pos = 0;
  while (pos < trimmed.size()) {
    size_t tokenStart;
    bool isConstant;
    pos = ReadToken(trimmed, pos, tokenStart, isConstant);
    std::string token = TrimControls(std::string_view(trimmed).substr(tokenStart, pos - tokenStart));
    if (isConstant) {
      // A hex constant becomes its decimal text here and then goes through the integer branch
      // below.
      if (token[0] == FHexChar) token = IntToStr(StrToInt(token));
      std::unique_ptr<TExprWord> constant;
      if (token[0] == '\'' || token[0] == '"') {
        constant = std::make_unique<TStringConstant>(token);
      } else if (token.find(FDecimalChar) == std::string::npos) {
        constant = std::make_unique<TIntegerConstant>(StrToInt(token));
      } else {
        // The parser's decimal character is swapped for the locale's separator before the float
        // constant converts the text.
        std::replace(token.begin(), token.end(), FDecimalChar, DecimalSeparator());
        constant = std::make_unique<TFloatConstant>(token);
      }
      tokens.Add(constant.get());
      // FConstants owns every constant, while tokens only points at it. The constant is released
      // only after tokens.Add has returned.
      FConstants.Add(constant.release());
    } else if (!token.empty()) {
      int index;
      if (!FWords.Search(token.c_str(), index)) {
        // An unknown name gets one chance to be added by ResolveName; if the search still fails,
        // it is reported as an unknown variable.
        ResolveName(token);
        if (!FWords.Search(token.c_str(), index))
          throw EParserException(Format(STRING_PARSER_UNKNOWN_VARIABLE, token));
      }
      tokens.Add(FWords[index]);
    }
  }
}

size_t TCustomExpressionParser::ReadToken(const std::string& text, size_t pos, size_t& tokenStart,
                                          bool& isConstant) {
  isConstant = false;
  size_t len = text.size();
  while (pos + 1 < len && text[pos] == ' ') ++pos;
  tokenStart = pos;
  if (pos >= len) return pos;
  char c = text[pos];
  char next = pos + 1 < len ? text[pos + 1] : '\0';
  // The hex character followed by hex digits is a constant. When no hex digit follows, it starts a
  // name.
  if (c == FHexChar) {
    size_t end = ReadNumber(text, pos + 1, true);
    if (end > pos + 1) {
      isConstant = true;
      return end;
    }
    end = pos + 1;
    while (end < len && IsNameChar(text[end])) ++end;
    return end;
  }
  if (c == FDecimalChar || IsDigit(c)) {
    isConstant = true;
    return ReadNumber(text, pos, false);
  }
  // A text constant runs to the next quote of the same kind. Without a closing quote it runs to
  // the end of the expression.
  if (c == '\'' || c == '"') {
    isConstant = true;
    size_t close = text.find(c, pos + 1);
    return close == std::string::npos ? len : close + 1;
  }
  if (IsLetter(c)) {
    size_t end = pos + 1;
    while (end < len && IsNameChar(text[end])) ++end;
    return end;
  }
  auto isOneOf = [](char ch, const char* set) { return ch != '\0' && std::strchr(set, ch); };
  // "<", ">" or "=" followed by one of "<=>" forms a two-character token such as "<=", "<>" or
  // ">=". Whether that token is a known word is settled by the lookup in Tokenize.
  if (isOneOf(c, "<>=")) return pos + (isOneOf(next, "<=>") ? 2 : 1);
  if ((c == '&' && next == '&') || (c == '|' && next == '|') ||
      ((c == ':' || c == '!') && next == '='))
    return pos + 2;
  // "++" or "--" is one token only when the word list has that word. Otherwise "--5" is read as
  // two signs, which CheckSyntax folds.
  if ((c == '+' || c == '-') && next == c) {
    int index;
    const char doubled[] = {c, c, '\0'};
    if (FWords.Search(doubled, index)) return pos + 2;
  }
  return pos + 1;
}

size_t TCustomExpressionParser::ReadNumber(const std::string& text, size_t pos, bool hex) const {
  size_t len = text.size();
  while (pos < len && (hex ? IsHexDigit(text[pos]) : IsDigit(text[pos]))) ++pos;
  if (pos < len && text[pos] == FDecimalChar) {
    ++pos;
    while (pos < len && IsDigit(text[pos])) ++pos;
  }
  if (pos < len && text[pos] == 'e') {
    ++pos;
    if (pos < len && (text[pos] == '+' || text[pos] == '-')) ++pos;
    while (pos < len && IsDigit(text[pos])) ++pos;
  }
  return pos;
}

void TCustomExpressionParser::CheckSyntax(TExprCollection& tokens) {
  // Only the counts are compared. ")(" passes here, and the ordering checks below catch it.
  int left = 0;
  int right = 0;
  for (int i = 0; i < tokens.Count(); ++i) {
    if (IsLeftBracket(tokens[i])) ++left;
    if (IsRightBracket(tokens[i])) ++right;
  }
  if (left != right) throw EParserException(STRING_PARSER_UNEQUAL_BRACKETS);

  auto isSign = [](const TExprWord* word) {
    return word->IsOperator() && (word->Name() == "+" || word->Name() == "-");
  };
  for (int i = 0; i < tokens.Count(); ++i) {
    TExprWord* word = tokens[i];
    TExprWord* prev = i > 0 ? tokens[i - 1] : nullptr;
    // A "+" or "-" is a sign when it starts the expression or follows a comma, a left bracket or a
    // two-operand operator. A run of signs collapses into one: "- + -" holds two minuses, so it is
    // even and becomes "+@".
    if (isSign(word) && (!prev || IsComma(prev) || IsLeftBracket(prev) ||
                         (prev->IsOperator() && prev->MaxArgs() == 2))) {
      int minuses = word->Name() == "-";
      while (i + 1 < tokens.Count() && isSign(tokens[i + 1])) {
        minuses += tokens[i + 1]->Name() == "-";
        tokens.Delete(i + 1);
      }
      int index;
      // A one-operand sign word, where the word list has one; the registry has none.
      if (FWords.Search(minuses % 2 ? "-@" : "+@", index)) tokens.SetItem(i, FWords[index]);
      word = tokens[i];
    }
    TExprWord* next = i + 1 < tokens.Count() ? tokens[i + 1] : nullptr;
    // Two value words in a row, as in "a b", have no operator between them.
    if (next && word->IsValueWord() && next->IsValueWord())
      throw EParserException(Format(STRING_PARSER_MISSING_OPERATOR, word->Name(), next->Name()));
    if (IsLeftBracket(word) && !next) throw EParserException(STRING_PARSER_MISSING_CLOSING_BRACKET);
    if (IsRightBracket(word) && next && IsLeftBracket(next))
      throw EParserException(STRING_PARSER_MISSING_OPERATOR_BRACKETS);
    if (IsRightBracket(word) && next && next->IsValueWord())
      throw EParserException(STRING_PARSER_MISSING_OPERATOR_AFTER_BRACKET);
    if (IsLeftBracket(word) && prev && prev->IsValueWord())
      throw EParserException(STRING_PARSER_MISSING_OPERATOR_BEFORE_BRACKET);
  }
}

// Strips only brackets that enclose the whole range. In "((a)+(b))" one layer goes, because the
// depth falls to 1 after "(a)". In "(a)+(b)" the depth falls to 0, so nothing is stripped.
ExprNode* TCustomExpressionParser::BuildTree(const TExprCollection& tokens, int first, int last) {
  // Brackets around the whole range, as in "((a)+(b))" but not "(a)+(b)".
  int nl = 0;
  while (first + nl < last && IsLeftBracket(tokens[first + nl])) ++nl;
  int nr = 0;
  while (last - nr > first && IsRightBracket(tokens[last - nr])) ++nr;
  int depth = std::min(nl, nr);
  int enclosing = depth;
  for (int pos = first + depth; pos <= last - depth && depth > 0; ++pos) {
    if (IsLeftBracket(tokens[pos])) {
      ++depth;
    } else if (IsRightBracket(tokens[pos])) {
      --depth;
      enclosing = std::min(enclosing, depth);
    }
  }
  first += enclosing;
  last -= enclosing;
  // An empty range, from "()" or from an empty argument, yields a null node.
  if (first > last) return nullptr;
  if (first == last) return NewNode(tokens[first]);

  // The loosest-binding operator outside brackets; the leftmost of equal ones.
  int root = -1;
  depth = 0;
  // Brackets are skipped by their depth. The strict comparison keeps the leftmost operator among
  // several of equal priority.
  for (int pos = first; pos <= last; ++pos) {
    TExprWord* word = tokens[pos];
    if (IsLeftBracket(word)) {
      ++depth;
    } else if (IsRightBracket(word)) {
      --depth;
    } else if (depth == 0 && word->IsOperator() &&
               (root < 0 || static_cast<TFunction*>(word)->Priority() >
                                static_cast<TFunction*>(tokens[root])->Priority())) {
      root = pos;
    }
  }
  if (root >= 0) {
    TreeHolder node(NewNode(tokens[root]));
    int slot = 0;
    // An operator at the start of the range, a prefix such as "NOT a", gets only its right
    // operand, placed in slot 0.
    if (root > first) node->argNode[slot++] = BuildTree(tokens, first, root - 1);
    if (root < last) node->argNode[slot] = BuildTree(tokens, root + 1, last);
    return node.release();
  }

  // With no operator outside brackets and more than one token, the range must be a function call
  // such as "STR(x, 5)".
  if (!tokens[first]->IsFunction()) throw EParserException(STRING_PARSER_OPERATOR_MISSING);
  TreeHolder node(NewNode(tokens[first]));
  node->asCall = true;
  if (first + 1 > last || !IsLeftBracket(tokens[first + 1])) return node.release();
  int argCount = 0;
  auto addArgument = [&](int from, int to) {
    if (argCount == MaxArg) throw EParserException(STRING_PARSER_TOO_MANY_OPERANDS);
    node->argNode[argCount++] = BuildTree(tokens, from, to);
  };
  depth = 1;
  int argStart = first + 2;
  int pos = argStart;
  // Commas at depth 1 separate the arguments, and the loop stops at the bracket that closes the
  // call. "SUBSTR(a, 2, 3)" yields three arguments.
  for (; pos <= last; ++pos) {
    TExprWord* word = tokens[pos];
    if (IsLeftBracket(word)) {
      ++depth;
    } else if (IsRightBracket(word)) {
      if (--depth == 0) break;
    } else if (IsComma(word) && depth == 1) {
      addArgument(argStart, pos - 1);
      argStart = pos + 1;
    }
  }
  // The last argument ends before the closing bracket. "STR()" gives an empty range and so a null
  // first argument.
  addArgument(argStart, pos - 1);
  return node.release();
}

void TCustomExpressionParser::CheckArguments(ExprNode* node) {
  TExprWord* found = node->word;
  // MatchArguments also checks each operand subtree, so the whole tree is settled by this
  // recursion.
  int state = MatchArguments(node);
  // Same-named overloads follow each other in the word list.
  while (state != 0) {
    int index = FWords.IndexOf(node->word);
    if (index < 0 || index + 1 >= FWords.Count()) break;
    TExprWord* next = FWords[index + 1];
    // The search stops at the first word with a different name. Only the overloads after the one
    // the tokens found are tried.
    if (CompareWordNames(next->Name().c_str(), node->word->Name().c_str()) != 0) break;
    node->word = next;
    node->evalRoutine = next->EvalRoutine();
    state = MatchArguments(node);
  }
  // A word written without brackets may still be a variable of that name. The resolver inserts
  // it before the same-named words; swapping keeps the word the tokens found first in line.
  if (state != 0 && !node->asCall) {
    int f = FWords.IndexOf(found);
    if (f >= 0) {
      int countBefore = FWords.Count();
      ResolveName(node->word->Name());
      if (FWords.Count() > countBefore && f + 1 < FWords.Count()) {
        FWords.Exchange(f, f + 1);
        node->word = FWords[f + 1];
        node->evalRoutine = node->word->EvalRoutine();
        state = MatchArguments(node);
      }
    }
  }
  // States map to parser exceptions; 4 and any other value report a missing function.
  switch (state) {
    case 0: return;
    case 1: throw EParserException(STRING_PARSER_TOO_FEW_OPERANDS);
    case 2: throw EParserException(STRING_PARSER_TYPE_MISMATCH);
    case 3: throw EParserException(STRING_PARSER_TOO_MANY_OPERANDS);
    default: throw EParserException(STRING_PARSER_NO_FUNCTION);
  }
}

// 0 fits; 1 too few arguments; 2 an argument of the wrong type; 3 too many; 4 call mismatch.
int TCustomExpressionParser::MatchArguments(ExprNode* node) {
  TExprWord* word = node->word;
  // A plain function must be written as a call and anything else must not, so "STR" without
  // brackets, or a variable followed by brackets, gives state 4.
  if ((word->IsFunction() && !word->IsOperator()) != node->asCall) return 4;
  for (int p = 0; p < word->MaxArgs() && node->argNode[p]; ++p) {
    CheckArguments(node->argNode[p]);
    // Each operand's result type must equal the type letter at its position. For "SII", operand 1
    // must be etInteger.
    if (node->argNode[p]->word->ResultType() != ExprCharToExprType(word->TypeSpec()[p])) return 2;
  }
  if (LeadingArgCount(node) < word->MinArgs() || HasArgAfterGap(node)) return 1;
  // An operand in the slot just past MaxArgs means too many.
  if (word->MaxArgs() < MaxArg && node->argNode[word->MaxArgs()]) return 3;
  return 0;
}

void TCustomExpressionParser::BindValues(ExprNode* node) {
  // Leaves are bound first.
  for (int i = 0; i < MaxArg && node->argNode[i]; ++i) BindValues(node->argNode[i]);
  if (node->word->IsValueWord()) {
    // Value words point their node straight at the word's value and length. No buffer is allocated
    // for them, because they have no operands.
    node->argValue[0] = node->word->ValueRef();
    node->argValue[1] = reinterpret_cast<char*>(node->word->FixedLengthRef());
  }
}

void TCustomExpressionParser::FoldConstants(ExprNode*& node) {
  if (!node) return;
  // A subtree with a variable is not folded as a whole, but its constant parts are. In "x > 2 * 3"
  // the "2 * 3" becomes the constant 6.
  if (SubtreeHasVariable(node)) {
    for (int i = 0; i < node->word->MaxArgs() && i < MaxArg; ++i) FoldConstants(node->argNode[i]);
    return;
  }
  if (node->word->IsValueWord()) return;
  ExprValueType type = node->word->ResultType();
  // Only these four result types have a constant word to replace them. Dates and large integers
  // are computed at every evaluation.
  if (type != etString && type != etBoolean && type != etFloat && type != etInteger) return;

  // The parser's own chain and FResultBuffer serve as scratch for this one evaluation, which is
  // why CompileText clears and relinks them afterwards.
  ClearChain();
  FResultPos = FResultBuffer;
  try {
    LinkChain(node, &FResultBuffer, &FResultSize, &FResultPos);
    Evaluate();
  } catch (...) {
    // The chain holds every node of the subtree by now.
    ClearChain();
    node = nullptr;
    throw;
  }
  std::unique_ptr<TExprWord> constant;
  switch (ResultType()) {
    case etString:
      // The folded text is read from FResultBuffer up to its first NUL.
      constant = std::make_unique<TStringConstant>(std::string(FResultBuffer));
      break;
    case etBoolean:
      constant = std::make_unique<TBooleanConstant>("", static_cast<uint8_t>(FResultBuffer[0]));
      break;
    case etFloat: {
      double value;
      std::memcpy(&value, FResultBuffer, sizeof value);
      constant = std::make_unique<TFloatConstant>(value);
      break;
    }
    // After the type filter above, only etInteger reaches this case.
    default: {
      int32_t value;
      std::memcpy(&value, FResultBuffer, sizeof value);
      constant = std::make_unique<TIntegerConstant>(value);
      break;
    }
  }
  ClearChain();
  // node refers to the parent's slot (or the root), so the parent now points at a new leaf over
  // the constant. ClearChain has already freed the linked nodes of the old subtree.
  node = NewNode(constant.get());
  node->argValue[0] = constant->ValueRef();
  FConstants.Add(constant.release());
}

void TCustomExpressionParser::LinkChain(ExprNode*& node, char** bufferStart, int32_t* bufferSize,
                                        char** bufferPos) {
  // String "+": both operands append into the one buffer, which concatenates them.
  if (!node->evalRoutine) {
    for (int i = 0; i < MaxArg && node->argNode[i]; ++i)
      LinkChain(node->argNode[i], bufferStart, bufferSize, bufferPos);
    delete node;
    node = nullptr;
    return;
  }
  // The first node to write into a buffer rewinds it at every evaluation. Later writers into the
  // same buffer, the operands of a text "+", append after it.
  node->resetPos = *bufferPos == *bufferStart;
  // Marks the buffer as written, so that later writers into it append instead.
  *bufferPos = *bufferStart + 1;
  for (int i = 0; i < MaxArg && node->argNode[i]; ++i) {
    node->argType[i] = node->argNode[i]->word->ResultType();
    // Each operand gets its own buffer, and the operand's subtree links into that buffer as its
    // target.
    node->argValue[i] = new char[kArgBufferSize];
    node->argPos[i] = node->argValue[i];
    node->argSize[i] = kArgBufferSize;
    LinkChain(node->argNode[i], &node->argValue[i], &node->argSize[i], &node->argPos[i]);
  }
  // The result is created over pointers to the owner's buffer start, position and size, so growth
  // made while writing reaches the owner.
  node->result = std::make_unique<TDynamicType>(bufferStart, bufferPos, bufferSize);
  // A node joins the chain after every node of its operands, so the chain runs in post-order and
  // each routine finds its operands already computed.
  if (FLastNode) FLastNode->next = node;
  else FFirstNode = node;
  FLastNode = node;
}

// ---- Evaluating and clearing ----

void TCustomExpressionParser::Evaluate() {
  for (ExprNode* node = FFirstNode; node; node = node->next) {
    // Only the first writer of each buffer rewinds it, so appended texts start from an empty
    // buffer at each run.
    if (node->resetPos) node->result->Rewind();
    node->evalRoutine(node);
  }
}

ExprValueType TCustomExpressionParser::ResultType() {
  // The last node in the chain is the root, or the last operand of a root text "+". With no chain
  // the result is etUnknown.
  if (!FLastNode) return etUnknown;
  return FLastNode->word ? FLastNode->word->ResultType() : etUnknown;
}

void TCustomExpressionParser::DisposeChain() { ClearChain(); }

void TCustomExpressionParser::ClearChain() {
  // Walks next links only, so it frees exactly the nodes linked into the chain.
  while (FFirstNode) {
    ExprNode* next = FFirstNode->next;
    delete FFirstNode;
    FFirstNode = next;
  }
  FLastNode = nullptr;
  // The result then reads as an empty text.
  FResultBuffer[0] = 0;
}
