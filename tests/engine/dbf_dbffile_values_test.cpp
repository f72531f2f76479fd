// Field value encoding: byte-exact encodings of every native type, text parsing and
// formatting, date forms, null flags and the blank record, as tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "engine/dbf_dbffile.h"
#include "platform/rtl/dateutils.h"
#include "tests/engine/test_util.h"

namespace {

// A table in memory with one field of each shape a case needs.
class ValuesTest : public ::testing::Test {
 protected:
  // Writes each table to its own numbered file, opens it exclusively and keeps it in FFiles, so
  // the returned reference stays valid for the whole test even as later tables are added. FRecord
  // is resized and filled with blanks for the newest table only, so a test using two tables must
  // resize it again before each use.
  TDbfFile& Table(uint8_t version, const std::vector<TFieldDesc>& fields, uint8_t language = 0,
                  int level = 4) {
    std::string path = FDir.File("v" + std::to_string(++FCount) + ".dbf");
    WriteFileBytes(path, BuildTable(version, fields, {}, language, level));
    FFiles.push_back(OpenDbf(path, amExclusiveOpen));
    FRecord.assign(static_cast<size_t>(FFiles.back()->RecordSize()) + 1, ' ');
    return *FFiles.back();
  }
  // Slices one field out of FRecord by the offset and size its definition gives; FieldBytes does
  // the same but returns raw bytes.
  std::string FieldText(const TDbfFile& file, int field) const {
    const TDbfFieldDef& def = file.FieldDefs().Items(field);
    return std::string(FRecord.begin() + def.Offset(), FRecord.begin() + def.Offset() + def.Size());
  }
  TBytes FieldBytes(const TDbfFile& file, int field) const {
    const TDbfFieldDef& def = file.FieldDefs().Items(field);
    return TBytes(FRecord.begin() + def.Offset(), FRecord.begin() + def.Offset() + def.Size());
  }
  // Copies exactly text.size() bytes at the field's offset, so a shorter text changes only the
  // start of the field and leaves the rest as it was.
  void SetText(const TDbfFile& file, int field, const std::string& text) {
    const TDbfFieldDef& def = file.FieldDefs().Items(field);
    std::memcpy(FRecord.data() + def.Offset(), text.data(), text.size());
  }
  void SetBytes(const TDbfFile& file, int field, const TBytes& bytes) {
    const TDbfFieldDef& def = file.FieldDefs().Items(field);
    std::memcpy(FRecord.data() + def.Offset(), bytes.data(), bytes.size());
  }

  TScratchDir FDir;
  int FCount = 0;
  std::vector<std::unique_ptr<TDbfFile>> FFiles;
  TBytes FRecord;
};

// A number is stored right-aligned or refused with the record left as it was: keeping only the
// digits that fit would store another number. Rounding to the field's decimals is no refusal,
// nor is dropping decimal zeros a narrow field has no room for.
TEST_F(ValuesTest, NumberTextIsRightAlignedOrRefusedWhenTooWide) {
  TDbfFile& t = Table(0x03, {{"N", 'N', 3}, {"M", 'M', 10}, {"P", 'N', 8, 2}, {"S", 'N', 5, 1},
                             {"D", 'N', 5, 2}, {"W", 'N', 20}});
  // A null Text marks a case that EncodeField must refuse with EDbfError.
  constexpr const char* kRefused = nullptr;
  // Worked cases for P (width 8, 2 decimals): 99999.999 rounds to 100000.00, which is nine
  // characters, so one decimal zero is dropped to give 100000.0. -12345.67 needs nine characters
  // and its last digit is not zero, so it is refused. D (width 5, 2 decimals) turns 100 into 100.0
  // the same way but refuses 123.45. The memo field M writes a number zero-padded to its width and
  // writes zero as blanks.
  struct {
    int Field;
    TFieldType Type;
    double Value;  // an integer type gets it as an integer
    const char* Text;
  } cases[] = {
      {0, ftInteger, -5, " -5"},           {0, ftInteger, 0, "  0"},
      {0, ftInteger, 999, "999"},          {0, ftInteger, -99, "-99"},
      {0, ftInteger, 1000, kRefused},      {0, ftInteger, -123, kRefused},
      {0, ftSmallint, 12345, kRefused},    {1, ftInteger, 42, "0000000042"},
      {1, ftInteger, 0, "          "},  // no memo: blanks, as dBase programs store it
      {2, ftFloat, 3.14159, "    3.14"},   {2, ftFloat, -2.5, "   -2.50"},
      {2, ftFloat, 0.005, "    0.01"},     {2, ftFloat, 12345.678, "12345.68"},
      {2, ftFloat, 99999.999, "100000.0"}, {2, ftFloat, -12345.67, kRefused},
      {2, ftFloat, 123456.78, kRefused},   {3, ftFloat, 123.45, "123.5"},
      {3, ftFloat, 99999, "99999"},        {3, ftFloat, 123456, kRefused},
      {3, ftFloat, 1234567, kRefused},     {3, ftFloat, 1e300, kRefused},
      {4, ftFloat, 100, "100.0"},          {4, ftFloat, 123.4, "123.4"},
      {4, ftFloat, 123.45, kRefused},      {4, ftCurrency, -1.5, "-1.50"},
      {4, ftFloat, HUGE_VAL, kRefused},    {4, ftFloat, std::nan(""), "     "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.Field << " value " << c.Value);
    // The pointer given to EncodeField must match the type's width: an int16 for ftSmallint, an
    // int32 for ftInteger and the double itself otherwise. 12345 fits an int16 but needs five
    // digits in a width of three.
    int16_t small = static_cast<int16_t>(c.Value);
    int32_t integer = static_cast<int32_t>(c.Value);
    const void* value = c.Type == ftSmallint ? static_cast<const void*>(&small)
                        : c.Type == ftInteger ? static_cast<const void*>(&integer)
                                              : static_cast<const void*>(&c.Value);
    // Fills the field with '#' so any byte the encoder skips shows in the text, and the snapshot
    // lets a refusal be checked against an unchanged record.
    SetText(t, c.Field, std::string(static_cast<size_t>(t.FieldDefs().Items(c.Field).Size()), '#'));
    const TBytes before = FRecord;
    if (c.Text != kRefused) {
      t.EncodeField(c.Field, c.Type, value, FRecord.data(), false);
      EXPECT_EQ(FieldText(t, c.Field), c.Text);
      continue;
    }
    try {
      t.EncodeField(c.Field, c.Type, value, FRecord.data(), false);
      ADD_FAILURE() << "stored as " << FieldText(t, c.Field);
    } catch (const EDbfError& e) {
      const TDbfFieldDef& def = t.FieldDefs().Items(c.Field);
      EXPECT_EQ(std::string(e.what()), "Number does not fit in field \"" + def.FieldName() +
                                           "\" of width " + std::to_string(def.Size()) + ".");
    }
    EXPECT_EQ(FRecord, before);
  }
  // The widest integers: every digit of the 64-bit range fits a 20-character field.
  for (int64_t big : {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
    // -9223372036854775808 is twenty characters, the longest 64-bit text, so both limits fill W
    // exactly and read back through stoll unchanged.
    t.EncodeField(5, ftLargeint, &big, FRecord.data(), false);
    EXPECT_EQ(std::stoll(FieldText(t, 5)), big);
  }
  int64_t big = std::numeric_limits<int64_t>::min();
  // The same minimum is refused by the three-character field N.
  EXPECT_THROW(t.EncodeField(0, ftLargeint, &big, FRecord.data(), false), EDbfError);
}

TEST_F(ValuesTest, TextReadsAsEachRequestedType) {
  TDbfFile& t = Table(0x03, {{"C", 'C', 6}, {"N", 'N', 5}, {"L", 'L', 1}, {"F", 'N', 8, 2}});
  SetText(t, 0, "  ab  ");
  char text[8];
  ASSERT_TRUE(t.DecodeField(0, ftString, FRecord.data(), text, false));
  // Trailing blanks are dropped but leading ones are kept; text has room for the six characters
  // plus the terminator.
  EXPECT_STREQ(text, "  ab");
  int32_t i = 9;
  EXPECT_TRUE(t.DecodeField(0, ftInteger, FRecord.data(), &i, false));
  EXPECT_EQ(i, 0) << "text that is not a number reads 0";

  struct {
    const char* Text;
    bool HasValue;
    int16_t Value;
  } smallints[] = {{"   42", true, 42}, {"     ", false, 0}, {"  -7 ", true, -7}, {" +12 ", true, 12},
                   {"  1 2", true, 0}, {" 0x10", true, 0}};
  // All blanks is the only case with no value, and it leaves v at 0. An inner blank or a hex
  // prefix still counts as a value but reads 0.
  for (const auto& c : smallints) {
    SetText(t, 1, c.Text);
    int16_t v = 0;
    EXPECT_EQ(t.DecodeField(1, ftSmallint, FRecord.data(), &v, false), c.HasValue) << c.Text;
    EXPECT_EQ(v, c.Value) << c.Text;
  }
  // Only T, t, Y and y read as 1; every other letter, even an unknown one, reads 0 and still
  // reports a value.
  for (auto [ch, want] : {std::pair{'T', 1}, {'t', 1}, {'Y', 1}, {'y', 1}, {'F', 0}, {'f', 0},
                          {'N', 0}, {'n', 0}, {'x', 0}}) {
    SetText(t, 2, std::string(1, ch));
    int16_t b = 5;
    EXPECT_TRUE(t.DecodeField(2, ftBoolean, FRecord.data(), &b, false));
    EXPECT_EQ(b, want) << ch;
  }
  // Exponent form is accepted, so 1.5E2 gives 150, and text that is no number still reports a
  // value of 0.
  for (auto [text, want] : {std::pair{"   -3.25", -3.25}, {"  1.5E2 ", 150.0}, {"  abc   ", 0.0}}) {
    SetText(t, 3, text);
    double d = 9;
    EXPECT_TRUE(t.DecodeField(3, ftFloat, FRecord.data(), &d, false));
    EXPECT_DOUBLE_EQ(d, want) << text;
  }
}

// What dBase programs store for "not set" reads as no value, whatever type it is asked as;
// anything else in the same fields is a value.
TEST_F(ValuesTest, NotSetAsOtherProgramsStoreItReadsAsNoValue) {
  TDbfFile& t = Table(0x83, {{"L", 'L', 1}, {"N", 'N', 5}, {"F", 'F', 6, 2}, {"D", 'D', 8},
                             {"M", 'M', 10}, {"C", 'C', 5}});
  // Stars alone, or stars after blanks, mean no value in a numeric field, but stars followed by
  // digits are a value. A date of zeros or blanks has no value. A memo holding block 0 has no
  // value, while block 12, written with leading zeros or blanks, is one. A character field treats
  // every one of these markers as ordinary text.
  struct {
    int Field;
    const char* Text;
    bool HasValue;
  } cases[] = {
      {0, "?", false},         {0, " ", false},         {0, "T", true},
      {1, "*****", false},     {1, "  ***", false},     {1, "  *12", true},    {1, "    0", true},
      {2, "******", false},    {2, "  1.50", true},
      {3, "00000000", false},  {3, "20240101", true},   {3, "        ", false},
      {4, "0000000000", false}, {4, "0000000012", true}, {4, "        12", true},
      {5, "*****", true},      {5, "00000", true},      {5, "?    ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << t.FieldDefs().Items(c.Field).FieldName()
                                    << " holding \"" << c.Text << "\"");
    SetText(t, c.Field, c.Text);
    // Preloaded with zz so a no-value read can be seen to clear the buffer to an empty string. The
    // field's own type and ftString must agree on whether there is a value.
    char value[16] = "zz";
    EXPECT_EQ(t.DecodeField(c.Field, t.FieldDefs().Items(c.Field).FieldType(), FRecord.data(),
                            value, false),
              c.HasValue);
    EXPECT_EQ(t.DecodeField(c.Field, ftString, FRecord.data(), value, false), c.HasValue);
    if (!c.HasValue) {
      EXPECT_STREQ(value, "");
    }
  }
}

// A whole number of 19 digits or more (other programs write them) may lie beyond the 64-bit
// range: the large-integer value is exact wherever it fits, and a number that does not fit is
// told apart and read as its nearest double, never as another integer.
TEST_F(ValuesTest, WholeNumbersBeyondTheIntegerRangeReadAsTheirNearestDouble) {
  // W is 20 wide for texts at and beyond the 64-bit limits; N is 18 wide for a number that always
  // fits.
  TDbfFile& t = Table(0x03, {{"W", 'N', 20}, {"N", 'N', 18}});
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // 9007199254740993 is exact as a large integer but has no double of its own, so as a float it
  // reads 9007199254740992. The trailing x keeps that text from being a whole number at all, so it
  // is neither exact, its Exact being 0, nor beyond the range.
  struct {
    const char* Name;
    int Field;
    const char* Text;
    bool HasValue;
    int64_t Exact;   // the large-integer value; 0 beyond the range
    bool Beyond;
    double Nearest;  // read as a float
  } cases[] = {
      {"int64 max", 0, " 9223372036854775807", true, kMax, false, 9223372036854775807.0},
      {"int64 min", 0, "-9223372036854775808", true, kMin, false, -9223372036854775808.0},
      {"beyond 2^53", 0, "    9007199254740993", true, 9007199254740993, false, 9007199254740992.0},
      {"max + 1", 0, " 9223372036854775808", true, 0, true, 9223372036854775808.0},
      {"max + 1 with a plus", 0, "+9223372036854775808", true, 0, true, 9223372036854775808.0},
      {"min - 1", 0, "-9223372036854775809", true, 0, true, -9223372036854775808.0},
      {"19 digits below min", 0, "-9999999999999999999", true, 0, true, -9999999999999999999.0},
      {"20 digits", 0, "99999999999999999999", true, 0, true, 99999999999999999999.0},
      {"blanks", 0, "                    ", false, 0, false, 0},
      {"star fill", 0, "********************", false, 0, false, 0},
      {"not a whole number", 0, "9223372036854775808x", true, 0, false, 0},
      {"18 digits", 1, "999999999999999999", true, 999999999999999999, false, 1e18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetText(t, c.Field, c.Text);
    int64_t exact = 42;
    EXPECT_EQ(t.DecodeField(c.Field, ftLargeint, FRecord.data(), &exact, false), c.HasValue);
    if (c.HasValue) EXPECT_EQ(exact, c.Exact);
    double nearest = 42;
    // DecodeBeyondLargeint is true only for whole numbers past the 64-bit range, and only then is
    // nearest checked. The float read below is skipped for the x case, whose Exact of 0 marks it
    // as no whole number.
    EXPECT_EQ(t.DecodeBeyondLargeint(c.Field, FRecord.data(), nearest), c.Beyond);
    if (c.Beyond) EXPECT_EQ(nearest, c.Nearest);
    double asFloat = 0;
    if (c.HasValue && (c.Beyond || c.Exact != 0)) {
      EXPECT_TRUE(t.DecodeField(c.Field, ftFloat, FRecord.data(), &asFloat, false));
      EXPECT_EQ(asFloat, c.Nearest);
    }
  }
}

// Outside level 25 the bytes of -2147483648 would be all zero, which reads as no value: the
// number is refused and the record left as it was. Every other 32-bit number is kept.
TEST_F(ValuesTest, BinaryIntegersOutsideWhatTheFieldHoldsAreRefused) {
  TDbfFile& biased = Table(0x04, {{"I", 'I', 4}, {"A", '+', 4}}, 0, 7);
  TDbfFile& foxPro = Table(0x30, {{"I", 'I', 4}}, 3, 25);
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // Level 7 stores a 32-bit number big-endian with its top bit flipped: 1 becomes 80 00 00 01,
  // kMin + 1 becomes 00 00 00 01, and kMin would become four zero bytes. Level 25 stores plain
  // little-endian two's complement, so kMin is 00 00 00 80 and is kept.
  struct {
    TDbfFile* Table;
    int Field;
    int64_t Value;
    TBytes Bytes;  // empty: refused
  } cases[] = {
      {&biased, 0, kMin + 1, {0, 0, 0, 1}},     {&biased, 0, kMax, {0xFF, 0xFF, 0xFF, 0xFF}},
      {&biased, 0, kMin, {}},                   {&biased, 1, kMin, {}},
      {&biased, 0, kMax + 1, {}},               {&foxPro, 0, kMin, {0, 0, 0, 0x80}},
      {&foxPro, 0, kMax, {0xFF, 0xFF, 0xFF, 0x7F}}, {&foxPro, 0, kMax + 1, {}},
      {&foxPro, 0, kMin - 1, {}},
  };
  for (const auto& c : cases) {
    TDbfFile& table = *c.Table;
    SCOPED_TRACE(testing::Message() << "level " << table.TableLevel() << " field "
                                    << table.FieldDefs().Items(c.Field).FieldName() << " value "
                                    << c.Value);
    // Refilled with 0x55 at the size of this case's own table, since the two record sizes differ
    // and a refusal must leave every byte of the pattern untouched.
    FRecord.assign(static_cast<size_t>(table.RecordSize()) + 1, 0x55);
    const TBytes before = FRecord;
    if (c.Bytes.empty()) {
      try {
        table.EncodeField(c.Field, ftLargeint, &c.Value, FRecord.data(), false);
        ADD_FAILURE() << "stored";
      } catch (const EDbfError& e) {
        // Only level 25 counts -2147483648 in the range the message reports.
        const std::string range = table.TableLevel() == 25 ? "-2147483648" : "-2147483647";
        EXPECT_EQ(std::string(e.what()),
                  "Number " + std::to_string(c.Value) + " cannot be stored in field \"" +
                      table.FieldDefs().Items(c.Field).FieldName() + "\", which holds " + range +
                      " to 2147483647.");
      }
      EXPECT_EQ(FRecord, before);
      continue;
    }
    table.EncodeField(c.Field, ftLargeint, &c.Value, FRecord.data(), false);
    EXPECT_EQ(FieldBytes(table, c.Field), c.Bytes);
    int32_t back = 0;
    EXPECT_TRUE(table.DecodeField(c.Field, ftInteger, FRecord.data(), &back, false));
    EXPECT_EQ(back, c.Value);
  }
  // Passing the value as an int32 under ftInteger is refused just the same.
  int32_t lowest = kMin;
  EXPECT_THROW(biased.EncodeField(0, ftInteger, &lowest, FRecord.data(), false), EDbfError)
      << "as the dataset's integer type too";
}

// Trailing blanks go and everything before them stays, wherever the text ends against the
// eight-byte steps the trimming takes.
TEST_F(ValuesTest, TextLosesExactlyItsTrailingBlanks) {
  TDbfFile& t = Table(0x03, {{"C", 'C', 20}});
  // Lengths 7, 8, 9 and the full 20 put the last character on either side of an eight-byte step;
  // inner and leading blanks must survive.
  for (const char* stored : {"", "a", "abcdefg", "abcdefgh", "abcdefghi", " b      c",
                             "        x", "12345678901234567890", "a                  b"}) {
    std::string field(stored);
    field.resize(20, ' ');
    SetText(t, 0, field);
    char text[24];
    std::string want(stored);
    // For an empty stored text find_last_not_of returns npos and npos + 1 wraps to 0, so want
    // becomes empty and DecodeField must report no value.
    want.erase(want.find_last_not_of(' ') + 1);
    EXPECT_EQ(t.DecodeField(0, ftString, FRecord.data(), text, false), !want.empty()) << stored;
    EXPECT_EQ(std::string(text), want) << stored;
  }
}

TEST_F(ValuesTest, TextDates) {
  TDbfFile& t = Table(0x03, {{"D", 'D', 8}});
  // An impossible date such as 30 February reads as 0 but still reports a value, unreadable month
  // digits read as January, and 20000101 reads as 36526.
  struct {
    const char* Text;
    TDateTime Want;
  } cases[] = {{"20240230", 0}, {"2024XX15", EncodeDate(2024, 1, 15)}, {"20000101", 36526}};
  for (const auto& c : cases) {
    SetText(t, 0, c.Text);
    double d = -1;
    EXPECT_TRUE(t.DecodeField(0, ftDate, FRecord.data(), &d, false));
    EXPECT_DOUBLE_EQ(d, c.Want) << c.Text;
  }
  SetText(t, 0, "20000101");
  int32_t day = 0;
  // With the last argument true the date is passed as an int32 day number: 2000-01-01 is 730120,
  // so 730121 writes as 20000102.
  EXPECT_TRUE(t.DecodeField(0, ftDate, FRecord.data(), &day, true));
  EXPECT_EQ(day, 730120);
  day = 730121;
  t.EncodeField(0, ftDate, &day, FRecord.data(), true);
  EXPECT_EQ(FieldText(t, 0), "20000102");
}

TEST_F(ValuesTest, DateWithTimeNeverWritesPastADateField) {
  TDbfFile& t = Table(0x03, {{"D", 'D', 8}, {"NEXT", 'C', 6}});
  SetText(t, 1, "intact");
  TDateTime value = EncodeDate(2024, 3, 5) + EncodeTime(13, 14, 15, 0);
  // The time part is dropped, and nothing spills into NEXT, the field defined after D.
  t.EncodeField(0, ftDateTime, &value, FRecord.data(), false);
  EXPECT_EQ(FieldText(t, 0), "20240305");
  EXPECT_EQ(FieldText(t, 1), "intact");
}

TEST_F(ValuesTest, LevelSevenBinaryFieldsPinnedToTheirBytes) {
  TDbfFile& t = Table(0x04, {{"I", 'I', 4}, {"O", 'O', 8}, {"TS", '@', 8}, {"A", '+', 4}}, 0, 7);
  // Each int is its big-endian two's complement with the top bit flipped: -1 is FF FF FF FF and
  // becomes 7F FF FF FF, and 5 becomes 80 00 00 05.
  struct {
    int32_t Value;
    TBytes Bytes;
  } ints[] = {{1, {0x80, 0, 0, 1}}, {-1, {0x7F, 0xFF, 0xFF, 0xFF}}, {5, {0x80, 0, 0, 5}}};
  for (const auto& c : ints) {
    t.EncodeField(0, ftInteger, &c.Value, FRecord.data(), false);
    EXPECT_EQ(FieldBytes(t, 0), c.Bytes) << c.Value;
    int32_t back = 0;
    EXPECT_TRUE(t.DecodeField(0, ftInteger, FRecord.data(), &back, false));
    EXPECT_EQ(back, c.Value);
  }
  // A null value pointer stores four zero bytes, which read back as no value even with no buffer
  // to fill.
  t.EncodeField(0, ftInteger, nullptr, FRecord.data(), false);
  EXPECT_EQ(FieldBytes(t, 0), TBytes(4, 0));
  EXPECT_FALSE(t.DecodeField(0, ftInteger, FRecord.data(), nullptr, false));

  // O holds the big-endian IEEE bytes of the double, with the sign bit flipped for a positive
  // number and every bit inverted for a negative one. 1.0 is 3F F0 00… and becomes BF F0 00…, -1.0
  // is BF F0 00… and becomes 40 0F FF…, and 0.0 becomes 80 00….
  struct {
    double Value;
    TBytes Bytes;
  } doubles[] = {{1.0, {0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
                 {-1.0, {0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                 {0.0, {0x80, 0, 0, 0, 0, 0, 0, 0}}};
  for (const auto& c : doubles) {
    t.EncodeField(1, ftFloat, &c.Value, FRecord.data(), false);
    EXPECT_EQ(FieldBytes(t, 1), c.Bytes) << c.Value;
    double back = 7;
    EXPECT_TRUE(t.DecodeField(1, ftFloat, FRecord.data(), &back, false));
    EXPECT_EQ(back, c.Value);
  }

  TDateTime when = EncodeDate(2000, 1, 1) + EncodeTime(12, 0, 0, 0);
  t.EncodeField(2, ftDateTime, &when, FRecord.data(), false);
  uint8_t want[8];
  // The timestamp is a count of milliseconds stored as a big-endian double: day 730120 for
  // 2000-01-01, plus 0.5 for noon, times 86400000.
  PutBEDouble(want, 730120.5 * 86400000.0);
  EXPECT_EQ(FieldBytes(t, 2), TBytes(want, want + 8));
  TDateTime back = 0;
  EXPECT_TRUE(t.DecodeField(2, ftDateTime, FRecord.data(), &back, false));
  EXPECT_DOUBLE_EQ(back, when);
}

TEST_F(ValuesTest, FoxProBinaryFieldsPinnedToTheirBytes) {
  TDbfFile& t = Table(0x30, {{"T", 'T', 8}, {"Y", 'Y', 8, 4}, {"B", 'B', 8}, {"I", 'I', 4}, {"M", 'M', 4},
                             {"G", 'G', 4}},
                      3, 25);
  TDateTime y2k = EncodeDate(2000, 1, 1);
  t.EncodeField(0, ftDateTime, &y2k, FRecord.data(), false);
  EXPECT_EQ(FieldBytes(t, 0), (TBytes{0x59, 0x68, 0x25, 0, 0, 0, 0, 0}));  // Julian day 2451545
  int32_t day = 0;
  EXPECT_TRUE(t.DecodeField(0, ftDate, FRecord.data(), &day, true));
  EXPECT_EQ(day, 730120);

  // The currency field stores the amount times 10000 as a little-endian 64-bit integer, so 12.3456
  // becomes 123456 (0x01E240), which ftBCD reads back as the whole scaled number.
  double amount = 12.3456;
  t.EncodeField(1, ftCurrency, &amount, FRecord.data(), false);
  EXPECT_EQ(FieldBytes(t, 1), (TBytes{0x40, 0xE2, 0x01, 0, 0, 0, 0, 0}));  // 123456
  double back = 0;
  EXPECT_TRUE(t.DecodeField(1, ftCurrency, FRecord.data(), &back, false));
  EXPECT_DOUBLE_EQ(back, 12.3456);
  int64_t raw = 0;
  EXPECT_TRUE(t.DecodeField(1, ftBCD, FRecord.data(), &raw, false));
  EXPECT_EQ(raw, 123456);
  double half = 0.00005;  // ties go to even: 0.5 -> 0
  t.EncodeField(1, ftCurrency, &half, FRecord.data(), false);
  EXPECT_EQ(FieldBytes(t, 1), TBytes(8, 0));

  double d = 2.5;
  t.EncodeField(2, ftFloat, &d, FRecord.data(), false);
  EXPECT_EQ(FieldBytes(t, 2), (TBytes{0, 0, 0, 0, 0, 0, 0x04, 0x40}));
  int32_t i = -2;
  t.EncodeField(3, ftInteger, &i, FRecord.data(), false);
  EXPECT_EQ(FieldBytes(t, 3), (TBytes{0xFE, 0xFF, 0xFF, 0xFF}));
  // Memo and general fields of 4 bytes hold their block numbers in binary.
  for (int field : {4, 5}) {
    int32_t block = 9;
    t.EncodeField(field, ftInteger, &block, FRecord.data(), false);
    EXPECT_EQ(FieldBytes(t, field), (TBytes{9, 0, 0, 0}));
    int32_t read = 0;
    EXPECT_TRUE(t.DecodeField(field, ftInteger, FRecord.data(), &read, false));
    EXPECT_EQ(read, 9);
  }
  // BlankRecord leaves the general field as four zero bytes, which means no block and so no value.
  // Blanks written by another program into T or B also read as no value.
  t.BlankRecord(FRecord.data());
  EXPECT_EQ(FieldBytes(t, 5), TBytes(4, 0));
  EXPECT_FALSE(t.DecodeField(5, ftInteger, FRecord.data(), nullptr, false));
  SetBytes(t, 0, TBytes(8, ' '));
  EXPECT_FALSE(t.DecodeField(0, ftDateTime, FRecord.data(), nullptr, false))
      << "a blank date-time left as spaces by another writer has no value";
  SetBytes(t, 2, TBytes(8, ' '));
  EXPECT_FALSE(t.DecodeField(2, ftFloat, FRecord.data(), nullptr, false))
      << "nor has a double left as spaces";
}

// A new record holds in each field what other dBase programs store for a field never set:
// blanks in text and zero bytes in every binary field (FoxPro programs and python3-dbf read
// blanks in a date-time as a time of day and fail).
TEST_F(ValuesTest, TheBlankRecordStoresUnsetFieldsAsOtherProgramsDo) {
  struct {
    uint8_t Version;
    int Level;
    std::vector<TFieldDesc> Fields;
  } tables[] = {
      {0x30, 25, {{"T", 'T', 8}, {"Y", 'Y', 8, 4}, {"B", 'B', 8}, {"I", 'I', 4}, {"M", 'M', 4},
                  {"G", 'G', 4}, {"L", 'L', 1}, {"N", 'N', 4, 1}, {"D", 'D', 8}, {"C", 'C', 2}}},
      {0x04, 7, {{"I", 'I', 4}, {"A", '+', 4}, {"O", 'O', 8}, {"TS", '@', 8}, {"L", 'L', 1},
                 {"D", 'D', 8}, {"M", 'M', 10}, {"C", 'C', 2}}},
      {0x83, 3, {{"L", 'L', 1}, {"N", 'N', 4}, {"D", 'D', 8}, {"M", 'M', 10}, {"C", 'C', 2}}},
  };
  for (const auto& table : tables) {
    TDbfFile& t = Table(table.Version, table.Fields, 3, table.Level);
    // Filled with 0xEE first, so any byte BlankRecord fails to set shows up in the checks below.
    FRecord.assign(FRecord.size(), 0xEE);
    t.BlankRecord(FRecord.data());
    EXPECT_EQ(FRecord[0], ' ');
    for (size_t i = 0; i < table.Fields.size(); ++i) {
      const TFieldDesc& field = table.Fields[i];
      SCOPED_TRACE(testing::Message() << "level " << table.Level << " field " << field.Name);
      // Logical, numeric, date and character fields and a ten-byte memo are text and get blanks.
      // Every other field, including the four-byte memo and general fields of level 25, gets zero
      // bytes.
      const bool text = std::string_view("LNDC").find(field.Type) != std::string_view::npos ||
                        (field.Type == 'M' && field.Length == 10);
      EXPECT_EQ(FieldBytes(t, static_cast<int>(i)),
                TBytes(static_cast<size_t>(field.Length), text ? ' ' : 0));
    }
  }
}

// In a table with null flags a set flag is null whatever the field's bytes hold, and blank text
// or a general field without a block is an empty value, as FoxPro reads them. Numbers and dates
// have no empty value: blank is no value there, as python3-dbf and dbfread read them.
TEST_F(ValuesTest, NullFlagsAloneMakeTextNull) {
  TDbfFile& t = Table(0x30, {{"C", 'C', 3, 0, 2}, {"P", 'C', 3}, {"G", 'G', 4, 0, 6},
                             {"N", 'N', 3, 0, 2}, {"D", 'D', 8}, {"_NullFlags", '0', 1, 0, 5}},
                      3, 25);
  // Blank text with a clear flag is an empty value, and flag 0x01 makes C null even over ab. A
  // general field with block 0 has a value but no text. N or D holding blanks has no value at all,
  // and flag 0x04 makes N null even over 7.
  struct {
    int Field;
    TBytes Bytes;
    uint8_t Flags;
    bool HasValue;  // the dataset's null question: no value buffer
    bool HasText;   // read as text into a buffer
    const char* Text;
  } cases[] = {
      {0, {' ', ' ', ' '}, 0x00, true, true, ""},
      {0, {'a', 'b', ' '}, 0x00, true, true, "ab"},
      {0, {' ', ' ', ' '}, 0x01, false, false, ""},
      {0, {'a', 'b', ' '}, 0x01, false, false, ""},
      {1, {' ', ' ', ' '}, 0x00, true, true, ""},
      {2, {0, 0, 0, 0}, 0x00, true, false, ""},
      {3, {' ', ' ', ' '}, 0x00, false, false, ""},
      {3, {' ', ' ', '7'}, 0x04, false, false, ""},
      {3, {' ', ' ', '7'}, 0x00, true, true, "  7"},
      {4, TBytes(8, ' '), 0x00, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << t.FieldDefs().Items(c.Field).FieldName()
                                    << " flags " << int(c.Flags));
    SetBytes(t, c.Field, c.Bytes);
    // Each case rewrites the whole flags byte, so no flag carries over from the case before.
    SetBytes(t, 5, {c.Flags});
    EXPECT_EQ(t.DecodeField(c.Field, t.FieldDefs().Items(c.Field).FieldType(), FRecord.data(),
                            nullptr, true),
              c.HasValue);
    // The text buffer must come back empty whenever the read reports no text.
    char text[16] = "zz";
    EXPECT_EQ(t.DecodeField(c.Field, ftString, FRecord.data(), text, true), c.HasText);
    EXPECT_STREQ(text, c.Text);
  }
  int32_t block = 7;
  SetBytes(t, 2, {0, 0, 0, 0});
  EXPECT_FALSE(t.DecodeField(2, ftInteger, FRecord.data(), &block, true))
      << "an empty general field has no block to read";
  // Block 5 on its own would be readable; flag 0x02 is what makes the general field null.
  SetBytes(t, 2, {5, 0, 0, 0});
  SetBytes(t, 5, {0x02});
  EXPECT_FALSE(t.DecodeField(2, ftInteger, FRecord.data(), &block, true))
      << "a null general field has no block to read";
}

TEST_F(ValuesTest, NullFlagsAndTheBlankRecord) {
  TDbfFile& t = Table(0x30, {{"A", 'N', 3, 0, 2}, {"I", 'I', 4, 0, 2}, {"_NullFlags", '0', 1, 0, 5},
                             {"C", 'C', 2}}, 3, 25);
  // Zeroed first, so the 0xFF flags byte, the blank first byte and the blank text must all come
  // from BlankRecord; with every flag set, each flagged field starts null.
  FRecord.assign(FRecord.size(), 0);
  t.BlankRecord(FRecord.data());
  EXPECT_EQ(FRecord[0], ' ');
  EXPECT_EQ(FieldBytes(t, 2), TBytes{0xFF});
  EXPECT_EQ(FieldBytes(t, 1), TBytes(4, 0));
  EXPECT_EQ(FieldText(t, 3), "  ");
  EXPECT_FALSE(t.DecodeField(0, ftSmallint, FRecord.data(), nullptr, false));
  EXPECT_FALSE(t.DecodeField(1, ftInteger, FRecord.data(), nullptr, false));
  int16_t tooWide = 1234;
  // 1234 needs four characters in a field three wide.
  EXPECT_THROW(t.EncodeField(0, ftSmallint, &tooWide, FRecord.data(), false), EDbfError);
  EXPECT_EQ(FieldBytes(t, 2), TBytes{0xFF}) << "a refused number leaves the field without a value";
  int16_t v = 7;
  // Storing a value clears bit 0, turning 0xFF into 0xFE, and storing a null pointer below sets
  // that bit again.
  t.EncodeField(0, ftSmallint, &v, FRecord.data(), false);
  EXPECT_EQ(FieldBytes(t, 2), TBytes{0xFE});
  EXPECT_TRUE(t.DecodeField(0, ftSmallint, FRecord.data(), nullptr, false));
  t.EncodeField(0, ftSmallint, nullptr, FRecord.data(), false);
  EXPECT_EQ(FieldBytes(t, 2), TBytes{0xFF});
}

TEST_F(ValuesTest, StringsAreCutToTheFieldAndPadded) {
  TDbfFile& t = Table(0x03, {{"C", 'C', 4}, {"L", 'L', 1}});
  // Text longer than the field is cut to its four characters, shorter text is padded with blanks,
  // and a null pointer stores only blanks, which read back as no value.
  t.EncodeField(0, ftString, "abcdef", FRecord.data(), false);
  EXPECT_EQ(FieldText(t, 0), "abcd");
  t.EncodeField(0, ftString, "x", FRecord.data(), false);
  EXPECT_EQ(FieldText(t, 0), "x   ");
  t.EncodeField(0, ftString, nullptr, FRecord.data(), false);
  EXPECT_EQ(FieldText(t, 0), "    ");
  char empty[8] = "zz";
  EXPECT_FALSE(t.DecodeField(0, ftString, FRecord.data(), empty, false));
  EXPECT_STREQ(empty, "");
  int16_t yes = 3;
  // Any nonzero int16, here 3, stores T.
  t.EncodeField(1, ftBoolean, &yes, FRecord.data(), false);
  EXPECT_EQ(FieldText(t, 1), "T");
  EXPECT_FALSE(t.DecodeField(0, ftString, nullptr, nullptr, false)) << "no record, no value";
}

}  // namespace
