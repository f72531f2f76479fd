// The expression parser, evaluator and function library over a few plain variables.
#include "engine/dbf_prscore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os/codepage.h"
#include "platform/rtl/dateutils.h"

namespace {

// Knows the registry's words with the case-insensitive whole-text comparisons, and defines the
// variables below when the tokens name them; remembers every name it was asked for.
class TTestParser : public TCustomExpressionParser {
 public:
  // Both flags are stored before FillWords runs, so it sees the chosen mode. The call sits in this
  // class's own constructor, so the override below is the one that runs.
  explicit TTestParser(bool partialMatch = false, bool caseInsensitive = true)
      : FPartialMatch(partialMatch), FCaseInsensitive(caseInsensitive) {
    FillWords();
  }
  // Frees the compiled chain in the destructor body, while the fields its variables point at still
  // exist.
  ~TTestParser() override { DisposeChain(); }

  // Each variable is bound to the address of one of these fields. Changing a field after compiling
  // changes what the next Evaluate reads, as the division test below does with b.
  int32_t a = 7, b = 2, big = 2147483647;
  int64_t large = 5000000000LL;
  double f = 2.5, date = 0.0;
  uint8_t yes = 1, no = 0;
  // NUL-ended text with three trailing blanks. Results show them, so the expected values can count
  // them.
  char nameText[8] = "AB   ";
  // The variable is bound to the address of this pointer, not to the text it points at.
  char* name = nameText;
  char* lower = const_cast<char*>("smithson");
  std::vector<std::string> asked;
  // Passed to SetFixedLength for NAME. With the default -1, NAME yields the whole "AB   ". The
  // dates test sets 2 and expects only "AB".
  int32_t nameFixedLength = -1;

 protected:
  // Fills the word list in a fixed order: the base words, then the ordering comparisons for the
  // chosen case mode, then the equality words for both the case and partial-match modes.
  void FillWords() override {
    const TExprRegistry& r = ExprRegistry();
    // AddRange takes an inclusive first and last index, hence Count() - 1.
    auto add = [this](const TExpressList& list) { Words().AddRange(list, 0, list.Count() - 1); };
    add(r.BaseWords);
    add(FCaseInsensitive ? r.StringOrderNoCase : r.StringOrderCase);
    // Only the partial-match lists make "=" accept '*' patterns. The plain equality lists compare
    // whole texts.
    if (FCaseInsensitive) add(FPartialMatch ? r.StringLikeNoCase : r.StringEqualNoCase);
    else add(FPartialMatch ? r.StringLikeCase : r.StringEqualCase);
  }
  // Every name the parser asks about is recorded, even one it then leaves undefined. For such an
  // unknown name, compilation fails with "Unknown variable ... found.".
  void ResolveName(const std::string& n) override {
    asked.push_back(n);
    // The upper-cased copy is only used for matching. The variable is registered under the name
    // exactly as the parser passed it.
    std::string up = n;
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (up == "A") AddIntegerVariable(n, &a);
    else if (up == "B") AddIntegerVariable(n, &b);
    else if (up == "BIG") AddIntegerVariable(n, &big);
    else if (up == "LARGE") AddLargeIntVariable(n, &large);
    else if (up == "F") AddFloatVariable(n, &f);
    else if (up == "DATE") AddDateTimeVariable(n, &date);
    else if (up == "YES") AddBooleanVariable(n, &yes);
    else if (up == "NO") AddBooleanVariable(n, &no);
    else if (up == "NAME") AddStringVariable(n, &name)->SetFixedLength(nameFixedLength);
    else if (up == "LOW") AddStringVariable(n, &lower);
  }
  std::string ExpressionText() override { return ""; }

 private:
  bool FPartialMatch;
  bool FCaseInsensitive;
};

// The value of the result buffer as text, by type.
std::string ValueText(ExprValueType type, const char* buffer) {
  // Decodes the raw result bytes according to the type the parser reports.
  switch (type) {
    case etInteger: {
      int32_t v;
      // memcpy reads the value whatever the buffer's alignment.
      std::memcpy(&v, buffer, 4);
      return std::to_string(v);
    }
    case etLargeInt: {
      int64_t v;
      std::memcpy(&v, buffer, 8);
      return std::to_string(v);
    }
    case etFloat:
    case etDateTime: {
      double v;
      std::memcpy(&v, buffer, 8);
      char text[40];
      // Ten significant digits print 2500000000.0 / 2 style values without an exponent, e.g.
      // "5000000002".
      std::snprintf(text, sizeof text, "%.10g", v);
      return text;
    }
    case etBoolean: return buffer[0] ? "true" : "false";
    // Brackets make leading and trailing blanks visible, as in "[    3.14]".
    case etString: return std::string("[") + buffer + "]";
    default: return "?";
  }
}

// One expression with the result type and printed value it must give.
struct ValueCase {
  const char* expression;
  ExprValueType type;
  const char* value;
};

// Reuses one parser for all cases. Each case compiles fresh and is evaluated twice.
void ExpectValues(TTestParser& parser, const std::vector<ValueCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    // Drops the previous case's chain before compiling the next text.
    parser.DisposeChain();
    try {
      parser.CompileText(c.expression);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "compile error: " << e.what();
      continue;
    }
    parser.Evaluate();
    EXPECT_EQ(parser.ResultType(), c.type);
    EXPECT_EQ(ValueText(parser.ResultType(), parser.ResultBuffer()), c.value);
    parser.Evaluate();  // a second run gives the same (buffers are rewound, not appended to)
    EXPECT_EQ(ValueText(parser.ResultType(), parser.ResultBuffer()), c.value);
  }
}

// Operators of equal priority group from the right, so "10 - 2 - 3" is 10 - (2 - 3) = 11. "BIG +
// 1" wraps around in 32 bits, and -7 / 2 truncates toward zero to -3. Mixing an integer with a
// LARGE value gives a 64-bit result, while a float operand makes the result float.
TEST(ExpressionValueTest, ArithmeticAndGrouping) {
  TTestParser parser;
  ExpectValues(parser, {
      {"2 * 3 + 1", etInteger, "8"},  // equal priorities group from the right
      {"10 - 2 - 3", etInteger, "11"},
      {"(10 - 2) - 3", etInteger, "5"},
      {"((2 * 3)) + 1", etInteger, "7"},
      {"7 / 2", etInteger, "3"},
      {"7.0 / 2", etFloat, "3.5"},
      {"10 - 4", etInteger, "6"},
      {"10.0 - 4", etFloat, "6"},
      {"10 - 4.0", etFloat, "6"},
      {"BIG + 1", etInteger, "-2147483648"},
      {"(0 - A) / B", etInteger, "-3"},
      {"A * LARGE", etLargeInt, "35000000000"},
      {"LARGE - A", etLargeInt, "4999999993"},
      {"LARGE / 2", etLargeInt, "2500000000"},
      {"LARGE + F", etFloat, "5000000002"},
      {"F * 2", etFloat, "5"},
      {"$1F", etInteger, "31"},
      {".5", etFloat, "0.5"},
      {"1.5e3", etFloat, "1500"},
      {"1.5e-1", etFloat, "0.15"},
  });
}

// Text comparisons here ignore case, since the parser is built case-insensitive by default. The
// last case shows '*' is plain text when partial match is off.
TEST(ExpressionValueTest, ComparisonsAndLogic) {
  TTestParser parser;
  ExpectValues(parser, {
      {"NOT 1 = 2", etBoolean, "true"},
      {"not A = 7", etBoolean, "false"},
      {"YES AND NO OR YES", etBoolean, "true"},
      {"YES AND (NO OR NO)", etBoolean, "false"},
      {"A > B AND B < A", etBoolean, "true"},
      {"A <= 7 and A >= 7 And A <> 8", etBoolean, "true"},
      {"F = 2.5", etBoolean, "true"},
      {"A < F", etBoolean, "false"},
      {"LARGE > A", etBoolean, "true"},
      {"LARGE = 5000000000.0", etBoolean, "true"},
      {"'NAME' = 'name'", etBoolean, "true"},
      {"'NAME' <> 'name'", etBoolean, "false"},
      {"'abc' < 'abd'", etBoolean, "true"},
      {"'SMITHSON' = 'SMITH*'", etBoolean, "false"},  // no patterns without partial match
  });
}

// STR rounds halves away from zero (2.5 to 3, -2.5 to -3) and cuts to the width, keeping the
// leading part: 1234.57 in 5 becomes "1234.". For integers the width pads the digits, and decimals
// are appended after it: STR(42, 5, 2) gives "   42.00". An integer too wide for the width keeps
// its last digits, with the sign in front, e.g. -123 in 3 becomes "-23". SUBSTR counts from 1.
// With start 0, SUBS('ABC', 0, 2) covers positions 0 and 1, so only "A" is left. A zero date
// prints as 18991230.
TEST(ExpressionValueTest, TextFunctions) {
  TTestParser parser;
  ExpectValues(parser, {
      {"'AB' + 'CD'", etString, "[ABCD]"},
      {"\"'\" + 'x' + \"'\"", etString, "[x]"},  // the folded text loses its outer quotes
      {"'abc", etString, "['abc]"},
      {"STR(3.14159, 8, 2)", etString, "[    3.14]"},
      {"STR(12.7)", etString, "[13]"},
      {"STR(1234.5678, 5, 2)", etString, "[1234.]"},
      {"STR(2.5)", etString, "[3]"},
      {"STR(0 - 2.5)", etString, "[-3]"},
      {"STR(0.125, 5, 2)", etString, "[ 0.13]"},
      {"STR(0 - 0.4)", etString, "[0]"},
      {"STR(1.5, 0)", etString, "[]"},
      {"STR(123456789012345678901.0)", etString, "[123456789012345684]"},
      {"STR(42)", etString, "[42]"},
      {"STR(0 - 42)", etString, "[-42]"},
      {"STR(0)", etString, "[0]"},
      {"STR(42, 5)", etString, "[   42]"},
      {"STR(42, 5, 2)", etString, "[   42.00]"},
      {"STR(42, 5, 0)", etString, "[   42.]"},
      {"STR(123456, 3)", etString, "[456]"},
      {"STR(0 - 7, 3)", etString, "[ -7]"},
      {"STR(0 - 123, 3)", etString, "[-23]"},
      {"SUBSTR('ABCDEF', 2, 3)", etString, "[BCD]"},
      {"SUBSTR('ABCDEF', 5, 10)", etString, "[EF]"},
      {"SUBSTR('ABC', 4, 1)", etString, "[]"},
      {"SUBS('ABC', 0, 2)", etString, "[A]"},
      {"SUBSTR('ABC', 9, 1)", etString, "[]"},
      {"SUBSTR('ABC', 2, 0 - 1)", etString, "[]"},
      {"UPPER('abc')", etString, "[ABC]"},
      {"lower('ABC') + UPPERCASE('d')", etString, "[abcD]"},
      {"DTOS(DATE)", etString, "[18991230]"},
      {"NAME + 'X'", etString, "[AB   X]"},
      {"UPPER(LOW + 'x') + NAME", etString, "[SMITHSONXAB   ]"},
      {"STR(1) UPPER('a')", etString, "[1]"},
  });
}

TEST(ExpressionValueTest, DatesAndFixedLengthTexts) {
  TTestParser parser;
  // 0.75 adds a time of day, which DTOS must drop.
  parser.date = EncodeDate(2024, 1, 1) + 0.75;
  // Set before compiling, because the length is applied when ResolveName defines NAME.
  parser.nameFixedLength = 2;
  ExpectValues(parser, {
      {"DTOS(DATE)", etString, "[20240101]"},
      {"NAME + 'X'", etString, "[ABX]"},  // exactly two bytes of the field
  });
}

// Case-sensitive partial match. A lone '*' or '**' matches no text, and '' equals only ''. A '*'
// in the left operand is literal.
TEST(ExpressionValueTest, PatternsCaseSensitive) {
  TTestParser parser(/*partialMatch=*/true, /*caseInsensitive=*/false);
  ExpectValues(parser, {
      {"'SMITHSON' = 'SMITH*'", etBoolean, "true"},
      {"'SMI' = 'SMITH*'", etBoolean, "false"},
      {"'JOHNSMITH' = '*SMITH'", etBoolean, "true"},
      {"'XSMITHX' = '*SMITH*'", etBoolean, "true"},
      {"'XSMITHX' = '*smith*'", etBoolean, "false"},
      {"'smithson' = 'SMITH*'", etBoolean, "false"},
      {"'ANY' = '*'", etBoolean, "false"},
      {"'' = '**'", etBoolean, "false"},
      {"'' = ''", etBoolean, "true"},
      {"'A*B' = 'A*B'", etBoolean, "true"},
      {"'AxB' = 'A*B'", etBoolean, "false"},
      {"'SMITH' <> 'SMITH*'", etBoolean, "true"},  // "<>" never takes patterns
      {"'NAME' = 'name'", etBoolean, "false"},
  });
}

// With case ignored, patterns and plain equality both match LOW's lower-case "smithson" against
// upper-case text.
TEST(ExpressionValueTest, PatternsIgnoringCase) {
  TTestParser parser(/*partialMatch=*/true);
  ExpectValues(parser, {
      {"'smithson' = 'SMITH*'", etBoolean, "true"},
      {"'xsmithx' = '*Smith*'", etBoolean, "true"},
      {"LOW = '*SON'", etBoolean, "true"},
      {"LOW = 'SMITHSON'", etBoolean, "true"},
  });
}

// Blank text and empty brackets give no result type at all rather than an error.
TEST(ExpressionCompileTest, EmptyTextsAndBracketsOnlyCompileToNothing) {
  for (const char* text : {"", "   ", "()", "(())"}) {
    TTestParser parser;
    parser.CompileText(text);
    EXPECT_EQ(parser.ResultType(), etUnknown) << text;
  }
}

// The sum is computed during CompileText. Evaluate only hands back the stored 3.
TEST(ExpressionCompileTest, ConstantsAreFoldedWhileCompiling) {
  TTestParser parser;
  parser.CompileText("1 + 2");
  parser.Evaluate();
  EXPECT_EQ(ValueText(parser.ResultType(), parser.ResultBuffer()), "3");
  // Folding needs no variable: nothing was asked of the resolver.
  EXPECT_TRUE(parser.asked.empty());
}

// The short name is looked up as the function, and the resolver is then asked for the function's
// full name UPPERCASE. Since the resolver defines nothing under it, compiling fails.
TEST(ExpressionCompileTest, ABareFunctionNameAsksForAVariableOfTheFunctionsName) {
  TTestParser parser;
  EXPECT_THROW(parser.CompileText("UPPER"), EParserException);
  ASSERT_EQ(parser.asked.size(), 1u);
  EXPECT_EQ(parser.asked[0], "UPPERCASE");
}

// a + (A * a) = 7 + 49 = 56. Only one request reaches the resolver, so later spellings find the
// first definition regardless of case.
TEST(ExpressionCompileTest, VariablesAreDefinedOnceAndFoundWithoutRegardToCase) {
  TTestParser parser;
  parser.CompileText("a + A * a");
  parser.Evaluate();
  EXPECT_EQ(ValueText(parser.ResultType(), parser.ResultBuffer()), "56");
  EXPECT_EQ(parser.asked.size(), 1u);
}

// One text that must fail to compile, with its exact message.
struct ErrorCase {
  const char* expression;
  const char* message;
};

// A lower-case 'e' without a dot makes the token an integer, so "1e5" is not a valid integer.
// After "1.5", an upper-case 'E3' becomes a separate name. Constant division by zero fails while
// compiling, because folding computes it, even inside "1 + 1/0". Unknown symbols such as "==" are
// reported as variables.
TEST(ExpressionCompileTest, ErrorsCarryTheirExactMessages) {
  const ErrorCase cases[] = {
      {"A B", "Missing operator between 'A' and 'B'"},
      {"'x' 1", "Missing operator between ''x'' and '1'"},
      {"(A", "Unequal brackets"},
      {"(A))(", "Missing operator between )("},
      {"(A) B", "Missing operator between ) and constant/variable"},
      {"A (B)", "Missing operator between constant/variable and ("},
      {"A + (", "Unequal brackets"},
      {"A + ()(", "Unequal brackets"},
      {")A(", "Missing operator between ) and constant/variable"},
      {"A = (B", "Unequal brackets"},
      {"UPPER(LOW, LOW)", "Function or operand has too many arguments"},
      {"STR()", "Function or operand has too few arguments"},
      {"STR(1,,2)", "Function or operand has too few arguments"},
      {"SUBSTR('a', 1)", "Function or operand has too few arguments"},
      {"SUBSTR(1,2,3,4,5,6,7)", "Function or operand has too many arguments"},
      {"UPPER(1)", "Argument type mismatch"},
      {"DTOS('x')", "Argument type mismatch"},
      {"STR(LARGE)", "Argument type mismatch"},
      {"STR(A, 'x')", "Argument type mismatch"},
      {"UPPER", "No function with this name, remove brackets for variable"},
      {"A(1)", "Missing operator between constant/variable and ("},
      {"A, B", "Operator/function missing"},
      {"1 2", "Missing operator between '1' and '2'"},
      {"-5", "Argument type mismatch"},  // the last overload tried, "LI"
      {"2 * -3", "Argument type mismatch"},
      {"'a' + 1", "Argument type mismatch"},
      {"DATE + 1", "Argument type mismatch"},
      {"NOSUCH", "Unknown variable 'NOSUCH' found."},
      {"A == 1", "Unknown variable '==' found."},
      {"A ^ 1", "Unknown variable '^' found."},
      {"$G", "Unknown variable '$G' found."},
      {"1e5", "'1e5' is not a valid integer value"},
      {"99999999999", "'99999999999' is not a valid integer value"},
      {"1.5E3", "Unknown variable 'E3' found."},
      {"1.5e", "'1.5e' is not a valid floating point value"},
      {"1/0", "Division by zero"},
      {"1.0/0", "Floating point division by zero"},
      {"1 + 1/0", "Division by zero"},
  };
  // A fresh parser per case keeps one failure from affecting the next.
  for (const auto& c : cases) {
    TTestParser parser;
    try {
      parser.CompileText(c.expression);
      ADD_FAILURE() << c.expression << " compiled";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.expression;
    }
  }
}

// Integer and float division by zero raise different classes, and a conversion failure raises its
// own class.
TEST(ExpressionCompileTest, CompileErrorsOfEachKindUseTheirClasses) {
  TTestParser parser;
  EXPECT_THROW(parser.CompileText("1/0"), EDivByZero);
  EXPECT_THROW(parser.CompileText("1.0/0.0"), EZeroDivide);
  EXPECT_THROW(parser.CompileText("1e5"), EConvertError);
  EXPECT_THROW(parser.CompileText("(A"), EParserException);
}

// The zero divisor comes from a variable, so the error arises in Evaluate, not while compiling.
// The same chain then runs again and gives 7 / 7 = 1.
TEST(ExpressionEvaluateTest, DivisionByAVariableZeroRaisesAndLeavesTheChain) {
  TTestParser parser;
  parser.CompileText("A / B");
  parser.b = 0;
  EXPECT_THROW(parser.Evaluate(), EDivByZero);
  parser.b = 7;
  parser.Evaluate();
  EXPECT_EQ(ValueText(parser.ResultType(), parser.ResultBuffer()), "1");
}

// The result is 1500 bytes: 1000 upper-cased plus the original 500 lower-case letters.
TEST(ExpressionEvaluateTest, LongTextsGrowTheirBuffers) {
  TTestParser parser;
  std::string longText(500, 'q');
  parser.lower = longText.data();
  parser.CompileText("UPPER(LOW + LOW) + LOW");
  parser.Evaluate();
  EXPECT_EQ(std::string(parser.ResultBuffer()), std::string(1000, 'Q') + longText);
}

// The code page is set before compiling, and the expected upper-case bytes are those of code page
// 1252.
TEST(ExpressionEvaluateTest, CaseMappingFollowsTheAnsiCodePage) {
  SetAnsiCodePage(1252);
  TTestParser parser;
  char text[] = "\xe9t\xe9";  // "été"
  parser.lower = text;
  parser.CompileText("UPPER(LOW)");
  parser.Evaluate();
  EXPECT_STREQ(parser.ResultBuffer(), "\xc9T\xc9");
}

}  // namespace
