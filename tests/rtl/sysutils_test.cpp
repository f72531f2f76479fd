// Format, integer and float text conversions, trimming and the exception family.
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Restores the decimal separator a test changes.
struct TDecimalSeparatorScope {
  // The destructor restores '.', which the other tests' expected texts assume.
  explicit TDecimalSeparatorScope(char separator) { SetDecimalSeparator(separator); }
  ~TDecimalSeparatorScope() { SetDecimalSeparator('.'); }
};

// Runs the call and returns the message of the EConvertError it raises. If nothing is raised, it
// returns a marker text that fails the comparison. Exceptions of other types pass out of it.
template <typename F>
std::string ConvertErrorOf(F call) {
  try {
    call();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "(no EConvertError)";
}

TEST(Format, IntegerSpecifiers) {
  EXPECT_EQ(Format("%d", 42), "42");
  EXPECT_EQ(Format("[%5d]", 42), "[   42]");
  EXPECT_EQ(Format("[%-5d]", 42), "[42   ]");
  // For %d, the precision is a minimum digit count after the sign, so -42 becomes -0042.
  EXPECT_EQ(Format("%.4d", -42), "-0042");
  // The '*' takes the width, 4, from the argument list before the value 7.
  EXPECT_EQ(Format("%*d", 4, 7), "   7");
  EXPECT_EQ(Format("%d", std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(Format("%d", uint64_t{18446744073709551615u}), "18446744073709551615");
  // %u reads a negative int as its 32-bit unsigned value.
  EXPECT_EQ(Format("%u", -1), "4294967295");
  EXPECT_EQ(Format("%x", 255), "FF");
  EXPECT_EQ(Format("%.4x", 255), "00FF");
  // Hex digits are upper case, and the argument's own width decides them: a 32-bit -1 gives eight
  // F's and a 64-bit value gives sixteen digits.
  EXPECT_EQ(Format("%x", -1), "FFFFFFFF");
  EXPECT_EQ(Format("%x", int64_t{-4294967296}), "FFFFFFFF00000000");
}

TEST(Format, TextAndArgumentIndex) {
  EXPECT_EQ(Format("%s", "abc"), "abc");
  EXPECT_EQ(Format("%s", std::string("de")), "de");
  EXPECT_EQ(Format("%s", 'c'), "c");
  EXPECT_EQ(Format("%.2s", "abc"), "ab");
  EXPECT_EQ(Format("[%4s]", "ab"), "[  ab]");
  EXPECT_EQ(Format("100%%"), "100%");
  // "%1:s" picks argument 1 and "%0:s" picks argument 0; the plain %s that follows takes the next
  // argument, which is 1 again, giving "b a b".
  EXPECT_EQ(Format("%1:s %0:s %s", "a", "b"), "b a b");
  EXPECT_EQ(Format("Open: file not found: \"%s\".", "x.dbf"), "Open: file not found: \"x.dbf\".");
}

TEST(Format, FloatSpecifiersRoundTheDecimalDigits) {
  // Without a precision, %f prints two decimals.
  EXPECT_EQ(Format("%f", 3.14159), "3.14");
  EXPECT_EQ(Format("%.1f", 0.25), "0.3");  // half up on the decimal digits, not to even
  EXPECT_EQ(Format("%.0f", 2.5), "3");
  EXPECT_EQ(Format("%.2f", -0.001), "0.00");
  EXPECT_EQ(Format("%.3f", 1e6), "1000000.000");
  // %e prints fifteen significant digits by default, and the exponent always has a sign and three
  // digits. With %.3e the precision counts significant digits, so -12345 becomes -1.23E+004.
  EXPECT_EQ(Format("%e", 1.5), "1.50000000000000E+000");
  EXPECT_EQ(Format("%.3e", -12345.0), "-1.23E+004");
  // 0.1 + 0.2 is 0.30000000000000004 in binary, which prints as 0.3 at fifteen significant digits.
  EXPECT_EQ(Format("%g", 0.1 + 0.2), "0.3");
  EXPECT_EQ(Format("%n", 1234567.891), "1,234,567.89");
  // 999.5 rounds up to 1000 before the thousands are grouped.
  EXPECT_EQ(Format("%.0n", 999.5), "1,000");
  EXPECT_EQ(Format("[%8.2f]", 1.005), "[    1.00]");  // 1.005 is 1.00499999... in binary
}

TEST(Format, FloatsFollowTheDecimalSeparator) {
  TDecimalSeparatorScope comma(',');
  // Both Format and FloatToStr take the separator in force for the process, not a fixed '.'.
  EXPECT_EQ(Format("%.2f", 1.5), "1,50");
  EXPECT_EQ(FloatToStr(-2.25), "-2,25");
}

TEST(Format, MismatchedOrMissingArgumentsRaise) {
  EXPECT_EQ(ConvertErrorOf([] { Format("%d", 2.5); }),
            "Format '%d' invalid or incompatible with argument");
  EXPECT_EQ(ConvertErrorOf([] { Format("%s", 5); }),
            "Format '%s' invalid or incompatible with argument");
  EXPECT_EQ(ConvertErrorOf([] { Format("%f", 5); }),
            "Format '%f' invalid or incompatible with argument");
  // Too few arguments gets its own message, which is different from a type mismatch.
  EXPECT_EQ(ConvertErrorOf([] { Format("%d %d", 1); }), "No argument for format '%d %d'");
  EXPECT_EQ(ConvertErrorOf([] { Format("%q", 1); }),
            "Format '%q' invalid or incompatible with argument");
  // A '%' with nothing after it, at the end of the text, is an invalid specifier.
  EXPECT_EQ(ConvertErrorOf([] { Format("abc %", 1); }),
            "Format 'abc %' invalid or incompatible with argument");
}

TEST(IntegerText, ValidTexts) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"42", 42},           {"  -42", -42},          {"+7", 7},
               {"$FF", 255},         {"0x10", 16},            {"x1f", 31},
               {"$FFFFFFFF", -1},    {"2147483647", 2147483647},
               {"-2147483648", std::numeric_limits<int32_t>::min()}, {"007", 7}};
  // The prefixes "$", "0x" and "x" all mean hex. "$FFFFFFFF" wraps to -1 in 32 bits. Leading
  // blanks and leading zeros are accepted.
  for (const auto& c : cases) {
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  }
  EXPECT_EQ(IntToStr(-123), "-123");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The digit count is a minimum only; 0x12345 keeps all five digits.
  EXPECT_EQ(IntToHex(0x12345, 2), "12345");
}

// Currency amounts are counts of ten-thousandths; their text is exact at both ends of the
// 64-bit range, where a double would round them.
TEST(CurrencyText, ExactAmountsWithoutTrailingZeros) {
  const struct {
    int64_t tenThousandths;
    const char* text;
  } cases[] = {{0, "0"},
               {120000, "12"},
               {125000, "12.5"},
               {123456, "12.3456"},
               {100, "0.01"},
               {-1, "-0.0001"},
               {-5000, "-0.5"},
               {std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
               {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"}};
  // The four decimal places are printed with trailing zeros dropped, for example 125000 gives
  // 12.5000 and prints as "12.5". A whole amount drops its point too.
  for (const auto& c : cases) EXPECT_EQ(CurrToStr(c.tenThousandths, '.'), c.text) << c.text;
  TDecimalSeparatorScope comma(',');
  // Without a separator argument, CurrToStr uses the process separator.
  EXPECT_EQ(CurrToStr(-15), "-0,0015");
}

TEST(IntegerText, InvalidTextsRaiseWithTheText) {
  // Trailing blanks, a decimal point, an exponent, a lone sign or "$", and nine hex digits beyond
  // 32 bits are all rejected, along with values one past either end of the 32-bit range.
  for (const char* text : {"2147483648", "-2147483649", "", " ", "12 ", "1.5", "abc", "-", "$",
                           "1e5", "$100000000"}) {
    EXPECT_EQ(ConvertErrorOf([&] { StrToInt(text); }),
              std::string("'") + text + "' is not a valid integer value");
    int32_t value = 99;
    EXPECT_FALSE(TryStrToInt(text, value)) << text;
    // A failed TryStrToInt leaves its output as it was.
    EXPECT_EQ(value, 99);
    EXPECT_EQ(StrToIntDef(text, -5), -5);
  }
}

TEST(IntegerText, SixtyFourBit) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("4294967296"), int64_t{4294967296});
  // Hex wraps to -1, but a decimal value one past the maximum is rejected.
  EXPECT_EQ(ConvertErrorOf([] { StrToInt64("9223372036854775808"); }),
            "'9223372036854775808' is not a valid integer value");
  EXPECT_EQ(StrToInt64Def("x", 3), 3);
}

TEST(FloatText, FifteenSignificantDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0"},
               {-0.0, "0"},
               {1.5, "1.5"},
               {-2.25, "-2.25"},
               {100, "100"},
               {0.1 + 0.2, "0.3"},
               {1.0 / 3, "0.333333333333333"},
               {2.0 / 3, "0.666666666666667"},
               {123456789012345.0, "123456789012345"},
               {1e15, "1E15"},
               {999999999999999.9, "1E15"},
               {0.0001, "0.0001"},
               {0.00001, "1E-5"},
               {1.5e-7, "1.5E-7"},
               {-1e300, "-1E300"},
               {std::nan(""), "NAN"},
               {std::numeric_limits<double>::infinity(), "INF"},
               {-std::numeric_limits<double>::infinity(), "-INF"}};
  // FloatToStr rounds to fifteen significant digits, so 2/3 ends in 7 and 999999999999999.9
  // becomes 1E15. Values from 1E15 up, or below 0.0001, use exponent form with no padding.
  // Negative zero prints as "0".
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
  }
}

TEST(FloatText, ParsesTheRuntimeSyntax) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"1.5", 1.5}, {" -2.5e3 ", -2500}, {"+.5", 0.5}, {"5.", 5},
               {"1E5", 1e5}, {"1e-400", 0},        {"007", 7}};
  // A sign, a missing integer part or a missing fraction are accepted. "1e-400" underflows to 0,
  // while "1e400" below overflows and is rejected.
  for (const auto& c : cases) {
    EXPECT_EQ(StrToFloat(c.text), c.value) << c.text;
  }
  // With '.' as the separator, "1,5" is not a number.
  for (const char* text : {"", "abc", "1,5", "1.5x", "e5", ".", "1e", "1e400", "--1", "1 2"}) {
    EXPECT_EQ(ConvertErrorOf([&] { StrToFloat(text); }),
              std::string("'") + text + "' is not a valid floating point value");
  }
  EXPECT_EQ(StrToFloatDef("x", 2.5), 2.5);
}

TEST(FloatText, ParsesWithTheProcessSeparator) {
  TDecimalSeparatorScope comma(',');
  EXPECT_EQ(StrToFloat("1,5"), 1.5);
  double value;
  // Once ',' is the separator, '.' is rejected.
  EXPECT_FALSE(TryStrToFloat("1.5", value));
}

TEST(FloatText, RoundTripsThroughText) {
  for (double value : {0.1, 123.456, -9.87654321e-12, 4.5e100, 65535.0}) {
    // Fifteen significant digits do not always give back the exact bits, so the check allows a few
    // units in the last place instead of exact equality.
    EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(value)), value);
  }
}

TEST(PlainText, TrimAndCase) {
  // Tabs, carriage returns and line feeds count as blanks, as spaces do.
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(UpperCase("abc\xE9z"), "ABC\xE9Z");  // only ASCII letters change
  EXPECT_EQ(LowerCase("ABC\xC9Z"), "abc\xC9z");
  // Case is ignored, so the result comes from 'c' against 'd'.
  EXPECT_EQ(CompareText("abc", "ABD"), -1);
  EXPECT_TRUE(SameText("dskwor", "DSKWOR"));
  EXPECT_EQ(CompareStr("a", "\xE9"), -1);  // bytes compare unsigned
}

TEST(Exceptions, MessagesAndFamilies) {
  // The integer and floating point division errors carry different messages.
  EXPECT_EQ(EDivByZero().Message(), "Division by zero");
  EXPECT_EQ(EZeroDivide().Message(), "Floating point division by zero");
  EXPECT_EQ(EReadError().Message(), "Stream read error");
  // The file name is quoted and the reason follows it.
  EXPECT_STREQ(EFOpenError("a.dbf", "Access is denied.").what(),
               "Cannot open file \"a.dbf\". Access is denied.");
  try {
    Abort();
    FAIL();
  } catch (const Exception& e) {
    // Abort raises EAbort, which a handler for the base Exception also catches.
    EXPECT_NE(dynamic_cast<const EAbort*>(&e), nullptr);
    EXPECT_EQ(e.Message(), "Operation aborted");
  }
}

}  // namespace
