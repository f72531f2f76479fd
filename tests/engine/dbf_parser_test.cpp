// Expressions bound to tables: filters over a table written by python3-dbf checked against
// Python's own evaluation of the same conditions, field variables of each type, string modes,
// the comparison options, key lengths and the binding errors.
#include "engine/dbf_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dbf_lang.h"
#include "platform/os/codepage.h"
#include "tests/engine/test_util.h"

namespace {

// Five workers written by python3-dbf, empty values in row 4. RATIO is an "F" field.
constexpr char kMakePeople[] = R"(
import datetime, dbf
t = dbf.Table(PATH,
    'NAME C(12); SMALL N(4,0); COUNT N(9,0); SALARY N(12,0); RATE N(8,2); RATIO F(12,4); '
    'BORN D; ACTIVE L', dbf_type='db3')
t.open(dbf.READ_WRITE)
for row in [
    ('ALI', -5, 120, 1500, 12.5, 0.25, datetime.date(1980, 5, 17), True),
    ('ali reza', 17, 99999, 999, 1000.0, -3.5, datetime.date(2024, 1, 1), False),
    ('Smithson', 0, -42, 5000000000, -0.75, 1000.0, None, None),
    ('', None, None, None, None, None, None, True),
    ('ZOE', 9999, 123456789, -7, 999.99, 0.0001, datetime.date(1899, 12, 30), False)]:
  t.append(row)
t.close()
)";

// Python's reading of each condition: for every case, the 1-based numbers of the records it
// accepts, one line per case.
constexpr char kJudgePeople[] = R"(
import dbfread
rows = list(dbfread.DBF(PATH, char_decode_errors='strict'))
def dtos(d): return d.strftime('%Y%m%d') if d else '18991230'
def n(v): return v or 0
def s(v): return (v or '').rstrip(' ')
conditions = [
  lambda r: s(r['NAME']).upper().startswith('ALI'),
  lambda r: s(r['NAME']).upper() == 'ALI',
  lambda r: s(r['NAME']) != '',
  lambda r: n(r['SMALL']) < 0,
  lambda r: 100 < n(r['COUNT']) < 200000,
  lambda r: n(r['SALARY']) > 1000,
  lambda r: n(r['RATE']) >= 12.5,
  lambda r: n(r['RATIO']) * 4 == 1,
  lambda r: dtos(r['BORN']) == '18991230',
  lambda r: dtos(r['BORN']) > '2000',
  lambda r: bool(r['ACTIVE']),
  lambda r: not r['ACTIVE'],
  lambda r: n(r['SMALL']) + n(r['COUNT']) > 200,
  lambda r: s(r['NAME'])[:3].upper() == 'ALI',
  lambda r: '%9d' % n(r['COUNT']) == '      120',
  lambda r: int(n(r['SALARY']) / 1000) == 5000000,
  lambda r: s(r['NAME']).upper().endswith('SON'),
  lambda r: s(r['NAME']).upper() != 'ZOE',
  lambda r: n(r['RATE']) + n(r['RATIO']) < 20,
  lambda r: n(r['SALARY']) * 2 + n(r['COUNT']) > 9999999000,
  lambda r: 'I R' in s(r['NAME']).upper(),
]
for c in conditions:
  print(' '.join(str(i + 1) for i, r in enumerate(rows) if c(r)))
)";

// The same conditions in the expression language, in the same order.
const char* const kPeopleFilters[] = {
    "NAME = 'ALI*'",
    "name = 'ali'",
    "NAME",
    "SMALL < 0",
    "COUNT > 100 AND COUNT < 200000",
    "SALARY > 1000",
    "RATE >= 12.5",
    "RATIO * 4 = 1",
    "DTOS(BORN) = '18991230'",
    "DTOS(BORN) > '2000'",
    "ACTIVE",
    "NOT ACTIVE",
    "SMALL + COUNT > 200",
    "UPPER(SUBSTR(NAME, 1, 3)) = 'ALI'",
    "STR(COUNT, 9) = '      120'",
    "SALARY / 1000 = 5000000",
    "NAME = '*SON'",
    "NAME <> 'zoe'",
    "RATE + RATIO < 20",
    "(SALARY * 2) + COUNT > 9999999000.0",
    "NAME = '*I R*'",
};

// Fixture owning the scratch directory, the table's path and the opened table; OpenPeople or
// OpenBuilt must run before Record or Accepted touch FTable.
class TDbfParserTest : public ::testing::Test {
 protected:
  // Writes the python3-dbf table and opens it read-only.
  void OpenPeople() {
    FPath = FDir.File("people.dbf");
    // The script expects PATH to be defined, so a Python assignment is prefixed to it.
    RunPython("PATH = '" + FPath + "'\n" + kMakePeople);
    FTable = OpenDbf(FPath, amReadOnly);
  }

  void OpenBuilt(const std::vector<TFieldDesc>& fields, const std::vector<std::string>& records) {
    FPath = FDir.File("built.dbf");
    // Builds the table bytes directly with version byte 0x03 from the given fields and record
    // texts, then opens it read-only.
    WriteFileBytes(FPath, BuildTable(0x03, fields, records));
    FTable = OpenDbf(FPath, amReadOnly);
  }

  // Reads record n into a buffer of the record size; the read must return the full size.
  TBytes Record(int n) {
    TBytes record(FTable->RecordSize());
    EXPECT_EQ(FTable->ReadRecordAt(n, record.data()), FTable->RecordSize());
    return record;
  }

  // The records (1-based, blank-separated) whose evaluation starts with a non-zero byte, the
  // way the dataset's filter judges them.
  std::string Accepted(TDbfParser& parser) {
    std::string numbers;
    // Goes by the header's record count, so every stored record is judged, deleted ones included.
    for (int n = 1; n <= FTable->HeaderRecordCount(); ++n) {
      TBytes record = Record(n);
      // A boolean result is judged by its first byte only.
      if (parser.EvaluateRecord(record.data())[0] != 0)
        numbers += (numbers.empty() ? "" : " ") + std::to_string(n);
    }
    return numbers;
  }

  // A filter parser as the dataset makes it: trimmed texts, patterns on.
  std::unique_ptr<TDbfParser> FilterParser() {
    auto parser = std::make_unique<TDbfParser>(FTable.get());
    parser->SetRawStrings(false);
    parser->SetPartialMatch(true);
    return parser;
  }

  // Returns the exception message, or "(no error)" when the action completes, so failing and
  // succeeding cases share one table.
  std::string Message(const std::function<void()>& action) {
    try {
      action();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(no error)";
  }

  TScratchDir FDir;
  std::string FPath;
  std::unique_ptr<TDbfFile> FTable;
};

TEST_F(TDbfParserTest, FiltersAcceptWhatPythonAccepts) {
  OpenPeople();
  // One output line per Python condition, in the same order as kPeopleFilters; a condition
  // accepting no record prints an empty line, which matches an empty Accepted result.
  std::istringstream expected(RunPython("PATH = '" + FPath + "'\n" + kJudgePeople));
  auto parser = FilterParser();
  for (const char* filter : kPeopleFilters) {
    std::string want;
    ASSERT_TRUE(std::getline(expected, want)) << "python gave too few lines";
    // The same parser is reused; each UseExpression replaces the previous expression.
    parser->UseExpression(filter);
    EXPECT_EQ(Accepted(*parser), want) << filter;
  }
}

// The cases show the mapping: N(4,0) and N(9,0) become 4-byte integers, N(12,0) a large integer of
// length -1, N(8,2) and the F field 8-byte floats; computed results such as UPPER(NAME) or SALARY
// + 1 report length -1.
TEST_F(TDbfParserTest, FieldTypesBecomeTheirVariables) {
  OpenPeople();
  TDbfParser parser(FTable.get());
  const struct {
    const char* field;
    ExprValueType type;
    int32_t length;
  } cases[] = {
      {"NAME", etString, 12},    {"SMALL", etInteger, 4},  {"COUNT", etInteger, 4},
      {"SALARY", etLargeInt, -1}, {"RATE", etFloat, 8},    {"RATIO", etFloat, 8},
      {"BORN", etDateTime, 8},   {"ACTIVE", etBoolean, 1}, {"UPPER(NAME)", etString, -1},
      {"SALARY + 1", etLargeInt, -1},
  };
  for (const auto& c : cases) {
    parser.UseExpression(c.field);
    EXPECT_EQ(parser.ResultType(), c.type) << c.field;
    EXPECT_EQ(parser.ResultLength(), c.length) << c.field;
  }
  parser.UseExpression("SMALL");
  // A bare field is not an expression, so the result is the field's binary value: 4 bytes for
  // SMALL and 8 for SALARY, copied out with memcpy rather than by casting the returned pointer.
  EXPECT_FALSE(parser.IsExpression());
  int32_t small;
  std::memcpy(&small, parser.EvaluateRecord(Record(1).data()), 4);
  EXPECT_EQ(small, -5);
  parser.UseExpression("SALARY");
  int64_t salary;
  std::memcpy(&salary, parser.EvaluateRecord(Record(3).data()), 8);
  EXPECT_EQ(salary, 5000000000LL);
}

TEST_F(TDbfParserTest, EmptyFieldsReadAsZeroFalseAndDayZero) {
  OpenPeople();
  TDbfParser parser(FTable.get());
  // Record 4 is the row Python wrote with empty values in every field but ACTIVE.
  TBytes empty = Record(4);
  const struct {
    const char* expression;
    const char* value;
  } cases[] = {
      {"DTOS(BORN)", "18991230"},
      {"STR(SMALL) + STR(COUNT) + STR(RATE, 4, 1) + STR(RATIO)", "00 0.00"},
      {"STR(SALARY * 1.0)", "0"},
  };
  for (const auto& c : cases) {
    parser.UseExpression(c.expression);
    EXPECT_STREQ(parser.EvaluateRecord(empty.data()), c.value) << c.expression;
  }
  parser.UseExpression("ACTIVE");
  EXPECT_EQ(parser.EvaluateRecord(Record(3).data())[0], 0);  // empty logical
}

TEST_F(TDbfParserTest, RawAndTrimmedStrings) {
  // One record of 13 characters: "AB   " fills the 5-byte NAME and "Tehran  " the 8-byte CITY.
  OpenBuilt({{"NAME", 'C', 5}, {"CITY", 'C', 8}}, {"AB   Tehran  "});
  TBytes record = Record(1);
  TDbfParser parser(FTable.get());
  parser.UseExpression("NAME + 'X'");
  // Raw strings are the default, so NAME keeps its three trailing blanks before the 'X'.
  EXPECT_STREQ(parser.EvaluateRecord(record.data()), "AB   X");
  parser.SetRawStrings(false);  // switches the variables in place, no recompile
  EXPECT_STREQ(parser.EvaluateRecord(record.data()), "ABX");

  parser.SetRawStrings(true);
  parser.UseExpression("NAME");
  // A raw bare field reports its width of 5, and its value is the record's own bytes starting
  // after the deletion byte at offset 1.
  EXPECT_EQ(parser.ResultLength(), 5);
  // Raw: the field's bytes inside the record itself, not terminated.
  EXPECT_EQ(parser.EvaluateRecord(record.data()), reinterpret_cast<char*>(record.data()) + 1);
  parser.SetRawStrings(false);
  EXPECT_STREQ(parser.EvaluateRecord(record.data()), "AB");
  // Trimmed results are terminated strings, so no fixed length is reported.
  EXPECT_EQ(parser.ResultLength(), -1);

  parser.UseExpression(" NAME");  // not a bare field: compiled, same value
  EXPECT_TRUE(parser.IsExpression());
  EXPECT_STREQ(parser.EvaluateRecord(record.data()), "AB");
}

TEST_F(TDbfParserTest, StringsAreTranslatedFromTheTableCodePage) {
  OpenBuilt({{"NAME", 'C', 4}}, {"\x82\x81  "});  // "éü" in code page 437
  // The ANSI code page is saved and restored around the test; EXPECT failures do not return early,
  // so the restore still runs.
  int savedAnsi = AnsiCodePage();
  SetAnsiCodePage(1252);
  // Setting the table's code page to 437 makes the parser translate NAME into the ANSI page chosen
  // above.
  FTable->SetUseCodePage(437);
  TDbfParser parser(FTable.get());
  parser.SetRawStrings(false);
  parser.UseExpression("NAME");
  EXPECT_STREQ(parser.EvaluateRecord(Record(1).data()), "\xe9\xfc");
  SetAnsiCodePage(savedAnsi);
}

TEST_F(TDbfParserTest, CaseAndPatternOptionsRecompileAtOnce) {
  // Three names: plain "ALI", "ALI*" with a literal star, and lowercase "alice".
  OpenBuilt({{"NAME", 'C', 6}}, {"ALI   ", "ALI*  ", "alice "});
  auto parser = FilterParser();
  parser->UseExpression("NAME = 'ALI*'");
  // With patterns on and case ignored, 'ALI*' is a prefix pattern and matches all three.
  EXPECT_EQ(Accepted(*parser), "1 2 3");
  parser->SetPartialMatch(false);  // as foNoPartialCompare
  EXPECT_EQ(parser->Expression(), "NAME = 'ALI*'");
  // Without patterns the star is literal, so only "ALI*" matches; the expression text stays the
  // same while its compiled form changes.
  EXPECT_EQ(Accepted(*parser), "2");
  parser->UseExpression("NAME = 'ali'");
  // Case is ignored by default, so 'ali' without patterns matches "ALI" but not "alice".
  EXPECT_EQ(Accepted(*parser), "1");
  parser->SetCaseInsensitive(false);
  // Once case counts, no name equals "ali" exactly.
  EXPECT_EQ(Accepted(*parser), "");
  parser->SetPartialMatch(true);
  parser->UseExpression("NAME = 'ali*'");
  // A case-sensitive prefix pattern now matches only "alice".
  EXPECT_EQ(Accepted(*parser), "3");
}

TEST_F(TDbfParserTest, IndexKeyLengths) {
  // Fields of 30, 60, 50 and 70 characters and no records, since key lengths are measured without
  // stored data.
  OpenBuilt({{"NAME", 'C', 30}, {"LONGNAME", 'C', 60}, {"ADDRESS", 'C', 50}, {"SEVENTY", 'C', 70}},
            {});
  const struct {
    const char* expression;
    int32_t length;
  } cases[] = {
      {"NAME", 30},           // bare: straight from the record
      {"UPPER(NAME)", 30},    // measured on the blank record, blanks included
      {"NAME + SEVENTY", 100},  // exactly 100 is accepted
      {"STR(5, 3)", 3},
      {"1 = 1", 1},
  };
  for (const auto& c : cases) {
    // A fresh parser per case, so one expression's state cannot carry into the next.
    TDbfIndexParser parser(FTable.get());
    parser.UseExpression(c.expression);
    EXPECT_EQ(parser.KeyLength(), c.length) << c.expression;
  }
  TDbfIndexParser parser(FTable.get());
  // 60 + 50 = 110 exceeds the 100-character limit, while 30 + 70 = 100 above is allowed.
  EXPECT_EQ(Message([&] { parser.UseExpression("LONGNAME + ADDRESS"); }),
            "Index result for \"LONGNAME + ADDRESS\" too long, >100 characters (110).");
  // After the refusal the parser holds no expression and its result type is unknown.
  EXPECT_EQ(parser.Expression(), "");
  EXPECT_EQ(parser.ResultType(), etUnknown);
}

TEST_F(TDbfParserTest, BindingErrors) {
  OpenBuilt({{"NAME", 'C', 10}, {"MEMO", 'M', 10}, {"AGE", 'N', 3}}, {});
  TDbfParser parser(FTable.get());
  const struct {
    const char* expression;
    const char* message;
  } cases[] = {
      {"NOSUCH = 1", "Index based on unknown field \"NOSUCH\"."},
      {"NAME + 1", "Index based on unknown field \"+\"."},
      {"-5", "Index based on unknown field \"-\"."},
      {"AGE == 1", "Index based on unknown field \"==\"."},
      {"AGE % 2", "Index based on unknown field \"%\"."},
      {"UPPER", "Index based on unknown field \"UPPERCASE\"."},
      {"MEMO", "Field \"MEMO\" is an invalid field type to base index on."},
      {"UPPER(memo)", "Field \"memo\" is an invalid field type to base index on."},
      {"NAME NAME", "Missing operator between 'NAME' and 'NAME'"},
      {"STR(NAME)", "Argument type mismatch"},
      {"AGE / 0", "(no error)"},  // a variable is never folded
  };
  // Every case goes through Message, so the expected failures and the one success share the loop;
  // the messages use index wording even for this plain parser.
  for (const auto& c : cases) {
    EXPECT_EQ(Message([&] { parser.UseExpression(c.expression); }), c.message) << c.expression;
  }
  parser.UseExpression("name = 'x'");  // field names ignore case
  // A comparison yields a boolean result, showing the lowercase field name was bound.
  EXPECT_EQ(parser.ResultType(), etBoolean);
}

TEST_F(TDbfParserTest, AFieldNamedLikeAFunctionIsReachableWithoutBrackets) {
  // Record "ab  7  ": UPPERCASE holds "ab  " and STR holds "7  "; without brackets both names bind
  // to these fields.
  OpenBuilt({{"UPPERCASE", 'C', 4}, {"STR", 'N', 3}}, {"ab  7  "});
  TDbfParser parser(FTable.get());
  parser.SetRawStrings(false);
  parser.UseExpression("UPPER(UPPERCASE) + STR(STR, 2)");
  // UPPER of the trimmed "ab" gives "AB", and STR(STR, 2) formats 7 in width 2 as " 7", which
  // joins to "AB 7".
  EXPECT_STREQ(parser.EvaluateRecord(Record(1).data()), "AB 7");
}

TEST_F(TDbfParserTest, FreeingAParserFreesItsVariablesButNotTheSharedWords) {
  OpenBuilt({{"NAME", 'C', 10}}, {"x"});
  int upper;
  // The shared UPPERCASE word from the registry; its reference count before the parser exists is
  // the baseline.
  ASSERT_TRUE(ExprRegistry().BaseWords.Search("UPPERCASE", upper));
  TExprWord* shared = ExprRegistry().BaseWords[upper];
  int32_t before = shared->RefCount();
  {
    TDbfParser parser(FTable.get());
    parser.UseExpression("UPPER(NAME)");
    // Compiling UPPER(NAME) takes one reference on the shared word, and destroying the parser at
    // the block's end gives it back.
    EXPECT_EQ(shared->RefCount(), before + 1);
  }
  EXPECT_EQ(shared->RefCount(), before);
}

}  // namespace
