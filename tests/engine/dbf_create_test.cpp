// Table creation: header and descriptor bytes of new tables at each level, their memo files,
// the limits of the header, temporary names, and new tables as other dBase readers see them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "engine/dbf_common.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_memo.h"
#include "engine/dbf_str.h"
#include "tests/engine/dbf_table_maker.h"
#include "tests/engine/test_util.h"

namespace {

struct CreateCase {
  const char* Name;
  int Level;
  std::vector<TNewField> Fields;
  int32_t MemoBlockSize;
  int32_t HeaderLength;
  int32_t RecordLength;
  std::map<int, std::vector<uint8_t>> Bytes;  // offset -> bytes expected there
  std::vector<uint8_t> MemoHeader;            // first bytes of the new memo file, if any
};

class CreateLayoutTest : public ::testing::TestWithParam<CreateCase> {
 protected:
  TScratchDir FDir;
};

TEST_P(CreateLayoutTest, NewTableHasTheLevelsHeaderAndReopensWithItsFields) {
  const CreateCase& c = GetParam();
  const std::string name = FDir.File("new.dbf");
  // The table is closed at once, so its bytes are read back from a finished file; the memo block
  // size is passed only to this call.
  CreateDbf(name, c.Level, c.Fields, c.MemoBlockSize)->CloseTable();

  TBytes file = ReadFileBytes(name);
  // A new table has no records, so the file is the header plus one end-of-file byte; for the
  // Dbase4 case that is 97 + 1 = 98 bytes.
  ASSERT_EQ(file.size(), static_cast<size_t>(c.HeaderLength) + 1);
  EXPECT_EQ(file.back(), 0x1A) << "end-of-file byte right after the header";
  // The header's length sits at offset 8, the record length at 10 and the record count at 4, all
  // little-endian.
  EXPECT_EQ(GetLE16(&file[8]), c.HeaderLength);
  EXPECT_EQ(GetLE16(&file[10]), c.RecordLength);
  EXPECT_EQ(GetLE32(&file[4]), 0u);
  // The 0x0D terminator is the header's last byte, except at level 25 where 263 bytes follow it:
  // for FoxProCurrency, 360 - 1 - 263 = 96, right after the 32-byte main header and two 32-byte
  // descriptors.
  EXPECT_EQ(file[c.HeaderLength - 1 - (c.Level == 25 ? 263 : 0)], 0x0D);
  // Each expected span is compared on its own, so a case lists only the bytes it cares about and
  // the rest of the header goes unchecked.
  for (const auto& [offset, bytes] : c.Bytes) {
    EXPECT_EQ(TBytes(file.begin() + offset, file.begin() + offset + bytes.size()), bytes)
        << "at offset " << offset;
  }
  // The memo file's name depends on the level. A case with no expected memo header asserts that no
  // memo file was made at all.
  const std::string memoName = MemoFileName(name, c.Level);
  if (c.MemoHeader.empty()) {
    EXPECT_FALSE(std::filesystem::exists(memoName));
  } else {
    TBytes memo = ReadFileBytes(memoName);
    // Every case with a memo expects exactly 512 bytes, whether its block size is 64, 512 or 1024.
    ASSERT_EQ(memo.size(), 512u);
    EXPECT_EQ(TBytes(memo.begin(), memo.begin() + c.MemoHeader.size()), c.MemoHeader);
  }

  // Reopening checks that the written descriptors read back: same count, the level, each native
  // type byte, and each name in upper case ("name" comes back as "NAME").
  auto table = OpenWithMemo(name);
  ASSERT_EQ(table->FieldDefs().Count(), static_cast<int>(c.Fields.size()));
  EXPECT_EQ(table->TableLevel(), c.Level);
  for (size_t i = 0; i < c.Fields.size(); ++i) {
    const TDbfFieldDef& def = table->FieldDefs().Items(static_cast<int>(i));
    EXPECT_EQ(def.NativeFieldType(), static_cast<uint8_t>(c.Fields[i].Type)) << i;
    EXPECT_EQ(def.FieldName(), UpperCase(c.Fields[i].Name)) << i;
  }
}

// Copies the characters of s into a byte vector, so they can be compared with file spans.
std::vector<uint8_t> Str(const std::string& s) { return {s.begin(), s.end()}; }

// The level-3 case expects 0 at offset 29, while the level-4 and level-25 cases expect this
// default language id there.
const uint8_t kDefaultId = TDbfGlobals::Instance().DefaultLanguageId();

// Worked lengths: Dbase4 is 32 + 2*32 + 1 = 97 header bytes and 1 + 20 + 3 = 24 record bytes.
// Dbase7 uses 68 header bytes and 48-byte descriptors. FoxProCurrency has record length 1 + 300 +
// 8 = 309. Its second field starts at 301, stored as 45 and 1 (45 + 256). Length 300 is split into
// 44 and 1, and Y carries length 8 with 4 decimals. In the memo headers, 0x00 0x02 is 512 and 0x00
// 0x04 is 1024 little-endian. FoxPro's 0,0,0,8 and 0,0,0,64 read big-endian as 8 and 64, and 8
// blocks of 64 make the 512 bytes.
INSTANTIATE_TEST_SUITE_P(
    Levels, CreateLayoutTest,
    ::testing::Values(
        CreateCase{"Dbase4", 4, {{"name", 'C', 20}, {"AGE", 'N', 3, 0}}, 512, 97, 24,
                   {{0, {0x03}},
                    {29, {kDefaultId}},
                    {32, Str("NAME\0\0\0\0\0\0\0C")},
                    {48, {20, 0}},
                    {64, Str("AGE\0\0\0\0\0\0\0\0N")},
                    {80, {3, 0}},
                    {96, {0x0D}}},
                   {}},
        CreateCase{"Dbase3Memo", 3, {{"NOTE", 'M', 10}}, 512, 65, 11,
                   {{0, {0x83}}, {29, {0}}, {43, {'M'}}, {48, {10}}},
                   {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
        CreateCase{"Dbase4Memo", 4, {{"NOTE", 'M', 10}, {"N", 'N', 5, 2}}, 512, 97, 16,
                   {{0, {0x8B}}, {29, {kDefaultId}}, {80, {5, 2}}},
                   {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02}},
        CreateCase{"Dbase7", 7, {{"LONG_FIELD_NAME_OF_LEVEL_7", 'C', 5}, {"I", 'I', 4}}, 512,
                   68 + 2 * 48 + 1, 10,
                   {{0, {0x04}},
                    {68, Str("LONG_FIELD_NAME_OF_LEVEL_7\0")},
                    {68 + 32, {'C', 5, 0}},
                    {68 + 48 + 32, {'I', 4, 0}}},
                   {}},
        CreateCase{"Dbase7Memo", 7, {{"M", 'M', 10}}, 1024, 68 + 48 + 1, 11,
                   {{0, {0x8C}}},
                   {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x04}},
        CreateCase{"FoxProCurrency", 25, {{"C", 'C', 300}, {"Y", 'Y', 8}}, 512, 2 * 32 + 33 + 263,
                   309,
                   {{0, {0x30}},
                    {29, {kDefaultId}},
                    {32 + 12, {1, 0, 0, 0}},
                    {32 + 16, {300 % 256, 300 / 256}},
                    {64 + 12, {1 + 44, 1, 0, 0}},
                    {64 + 16, {8, 4}}},
                   {}},
        CreateCase{"FoxProMemo", 25, {{"M", 'M', 4}, {"D", 'D', 8}}, 64, 2 * 32 + 33 + 263, 13,
                   {{0, {0xF5}}},
                   {0, 0, 0, 8, 0, 0, 0, 64}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Both limits are checked when the table is created, and the error message names the size asked
// for and the limit.
TEST(CreateLimits, HeaderAndRecordLengthsThatDoNotFitAreRefused) {
  TScratchDir dir;
  std::vector<TNewField> many;
  // 2100 one-byte fields at level 4 go past the 2046 fields the header allows.
  for (int i = 0; i < 2100; ++i) many.push_back({"F" + std::to_string(i), 'C', 1});
  try {
    CreateDbf(dir.File("many.dbf"), 4, many);
    // Reached only if creation did not throw.
    FAIL();
  } catch (const EDbfError& e) {
    EXPECT_EQ(e.Message(), Format(STRING_TOO_MANY_FIELDS, 2100, 2046));
  }
  try {
    CreateDbf(dir.File("long.dbf"), 25, {{"A", 'C', 65535}, {"B", 'C', 10}});
    FAIL();
  } catch (const EDbfError& e) {
    // 65536 is the deletion byte plus field A's 65535 bytes, measured against the 65535 limit.
    EXPECT_EQ(e.Message(), Format(STRING_RECORD_TOO_LONG, 65536, 65535));
  }
}

// The counter is an in/out suffix number. The name returned uses the first suffix for which no
// table exists and no memo file under that stem exists either.
TEST(FindFreeName, CountsUpPastTablesAndOrphanedMemoFiles) {
  TScratchDir dir;
  int counter = 0;
  EXPECT_EQ(TDbfFile::FindFreeName(dir.File("DSKWOR.DBF"), counter), dir.File("DSKWOR_1.DBF"));
  EXPECT_EQ(counter, 1);
  WriteFileBytes(dir.File("DSKWOR_1.DBF"), {0});
  // An orphaned memo with suffix 2 makes suffix 2 taken even though DSKWOR_2.DBF does not exist,
  // so the search goes on to 3.
  WriteFileBytes(dir.File("DSKWOR_2.FPT"), {0});
  counter = 0;
  EXPECT_EQ(TDbfFile::FindFreeName(dir.File("DSKWOR.DBF"), counter), dir.File("DSKWOR_3.DBF"));
  EXPECT_EQ(counter, 3);
}

// ---- What other readers make of our tables ----

struct InteropCase {
  const char* Name;
  int Level;
  std::vector<TNewField> Fields;
  // Each inner vector holds one record's field values, as text, in field order; they are passed to
  // AppendValues.
  std::vector<std::vector<std::string>> Records;
  // One line per record as the readers print it: the values' str(), joined by "|".
  std::vector<std::string> Expected;
  bool PythonDbfReads;  // python3-dbf refuses dBase IV memo tables
};
// Neither reader knows dBase 7 (48-byte descriptors); those tables are checked by reopening.

class CreateInteropTest : public ::testing::TestWithParam<InteropCase> {
 protected:
  TScratchDir FDir;
};

// Reads as latin-1 and prints one line per record. Null values become empty and trailing padding
// is stripped, so the output matches Expected exactly.
const char* kDbfreadScript = R"(
import sys, dbfread
for r in dbfread.DBF(sys.argv[1], encoding='latin-1'):
    print('|'.join('' if v is None else str(v).rstrip() for v in r.values()))
)";

// Opens read-only with code page cp1252 and prints in the same line format as the dbfread script.
const char* kPythonDbfScript = R"(
import sys, dbf
t = dbf.Table(sys.argv[1], codepage='cp1252')
t.open(dbf.READ_ONLY)
for r in t:
    print('|'.join('' if v is None else str(v).rstrip() for v in r))
t.close()
)";

// Splits on '\n'. Text after the last newline is dropped, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The script goes into a scratch folder of its own. Stderr is merged into the output, so a
// reader's traceback shows up as a mismatched line rather than being lost.
std::vector<std::string> RunReader(const char* script, const std::string& table) {
  TScratchDir dir;
  WriteFileBytes(dir.File("read.py"), TBytes(script, script + std::strlen(script)));
  return Lines(RunCommand("/usr/bin/python3 " + dir.File("read.py") + " " + table + " 2>&1"));
}

// The inner block ends the table's lifetime before either reader opens the file.
TEST_P(CreateInteropTest, OtherReadersReadTheValuesWeWrote) {
  const InteropCase& c = GetParam();
  const std::string name = FDir.File("ours.dbf");
  {
    auto table = CreateDbf(name, c.Level, c.Fields);
    for (const auto& values : c.Records) AppendValues(*table, values);
  }
  EXPECT_EQ(RunReader(kDbfreadScript, name), c.Expected) << "python3-dbfread";
  if (c.PythonDbfReads) {
    EXPECT_EQ(RunReader(kPythonDbfScript, name), c.Expected) << "python3-dbf";
  }
}

// 703 characters, more than one 512-byte block, so this memo spans blocks.
const std::string kLongMemo = std::string(700, 'm') + "end";

// Empty N and D values print as empty strings, and logical T/F prints as True/False. The B value
// -2 comes back as "-2.0", the way Python prints a float.
INSTANTIATE_TEST_SUITE_P(
    Levels, CreateInteropTest,
    ::testing::Values(
        InteropCase{"Dbase3", 3,
                    {{"NAME", 'C', 10}, {"COUNT", 'N', 5}, {"PRICE", 'N', 8, 2}, {"OK", 'L', 1},
                     {"DAY", 'D', 8}, {"NOTE", 'M', 10}},
                    {{"abc", "42", "3.14", "T", "2024-01-15", "short memo"},
                     {"", "-7", "", "F", "", kLongMemo}},
                    {"abc|42|3.14|True|2024-01-15|short memo", "|-7||False||" + kLongMemo},
                    true},
        InteropCase{"Dbase4", 4,
                    {{"NAME", 'C', 10}, {"RATE", 'F', 10, 3}, {"OK", 'L', 1}, {"NOTE", 'M', 10}},
                    {{"x", "2.5", "T", "four"}, {"y", "-1.25", "F", kLongMemo}},
                    // python3-dbfread returns dBase IV memo text with the block header's 8
                    // bytes counted twice: the spaces after the text.
                    {"x|2.5|True|four", "y|-1.25|False|" + kLongMemo},
                    false},
        InteropCase{"FoxPro", 25,
                    {{"NAME", 'C', 30}, {"N", 'N', 6}, {"OK", 'L', 1}, {"DAY", 'D', 8},
                     {"NOTE", 'M', 10}},
                    {{"fox", "123", "T", "1999-12-31", "fox memo"},
                     {"z", "", "F", "2000-02-29", kLongMemo}},
                    {"fox|123|True|1999-12-31|fox memo", "z||False|2000-02-29|" + kLongMemo},
                    true},
        // python3-dbf takes only the low byte of a character field's length.
        InteropCase{"FoxProLongCharacter", 25,
                    {{"NAME", 'C', 300}, {"N", 'N', 3}},
                    {{std::string(280, 'w') + "!", "1"}},
                    {std::string(280, 'w') + "!|1"},
                    false},
        InteropCase{"VisualFoxPro", 25,
                    {{"I", 'I', 4}, {"Y", 'Y', 8}, {"T", 'T', 8}, {"B", 'B', 8}, {"NOTE", 'M', 4}},
                    {{"-5", "12.3456", "2000-01-01 10:20:30", "1.5", "vfp memo"},
                     {"7", "-0.0625", "2024-02-29 00:00:00", "-2", ""}},
                    {"-5|12.3456|2000-01-01 10:20:30|1.5|vfp memo",
                     "7|-0.0625|2024-02-29 00:00:00|-2.0|"},
                    true}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
