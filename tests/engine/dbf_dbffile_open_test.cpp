// Opening tables: level and language recognition, header and descriptor checks, the record
// counts of header and file, field properties, and tables written by other programs
// (fixtures, python3-dbf and shapelib at test time) read with the definitions they wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_str.h"
#include "platform/os/osservices.h"
#include "tests/common/shared_fixtures.h"
#include "tests/engine/test_util.h"

namespace {

// Each test gets its own scratch folder, and every table a test writes or copies lives there.
class DbfFileOpenTest : public ::testing::Test {
 protected:
  // The default name makes each call replace the previous t.dbf. Tests that keep an earlier table
  // open while writing another pass a different name.
  std::string Write(const TBytes& bytes, const std::string& name = "t.dbf") {
    std::string path = FDir.File(name);
    WriteFileBytes(path, bytes);
    return path;
  }
  // The open's EDbfError message, or "" when it opened.
  std::string OpenError(const TBytes& bytes) {
    // OpenDbf's result is dropped, so a table that opens is closed again at once. Only EDbfError
    // is turned into a message; any other exception still fails the test.
    try {
      OpenDbf(Write(bytes), amExclusiveOpen);
    } catch (const EDbfError& e) {
      return e.Message();
    }
    return {};
  }
  // Gives the three header date bytes (year minus 1900, month, day) that a first write is expected
  // to stamp at offsets 1 to 3.
  static std::string Today() {
    TOsLocalTime now = OsServices().LocalTime();
    return std::string{static_cast<char>(now.Year - 1900), static_cast<char>(now.Month),
                       static_cast<char>(now.Day)};
  }

  TScratchDir FDir;
};

// Two plain fields, used where the layout does not matter to the test.
const std::vector<TFieldDesc> kNameAge = {{"NAME", 'C', 10}, {"AGE", 'N', 3}};

// The table pairs a version byte and a language byte with the level expected. 0x03 gives 3 with
// language 0 and 4 with 0x57, while 0x02, 0xF5 and 0x30 to 0x32 give 25 whatever the language byte
// holds. LanguageId must echo the language byte unchanged.
TEST_F(DbfFileOpenTest, LevelComesFromTheVersionByteAndTheLanguageDriver) {
  struct {
    uint8_t Version, Language;
    int Level;
  } cases[] = {{0x03, 0, 3},     {0x03, 0x57, 4},  {0x83, 0, 3},  {0x8B, 0x57, 4}, {0xFB, 0, 3},
               {0xFB, 0x26, 4},  {0x02, 0, 25},    {0xF5, 0, 25}, {0x30, 3, 25},   {0x31, 3, 25},
               {0x32, 0, 25}};
  for (const auto& c : cases) {
    auto file = OpenDbf(Write(BuildTable(c.Version, kNameAge, {}, c.Language)), amExclusiveOpen);
    // std::hex makes a failure name the version byte in hex.
    EXPECT_EQ(file->TableLevel(), c.Level) << std::hex << int(c.Version);
    EXPECT_EQ(file->LanguageId(), c.Language);
  }
  // Unknown version bytes and a file with no bytes at all are refused with the same message as any
  // other bad header.
  EXPECT_EQ(OpenError(BuildTable(0x01, kNameAge)), STRING_INVALID_DBF_FILE);
  EXPECT_EQ(OpenError(BuildTable(0x00, kNameAge)), STRING_INVALID_DBF_FILE);
  EXPECT_EQ(OpenError({}), STRING_INVALID_DBF_FILE) << "an empty file";
}

TEST_F(DbfFileOpenTest, LanguageDriverGivesTheCodePages) {
  struct {
    uint8_t Language;
    int FileCodePage;
  } cases[] = {{0, 0}, {0x57, 1252}, {0x26, 866}, {0x7E, 1256}};
  for (const auto& c : cases) {
    auto file = OpenDbf(Write(BuildTable(0x03, kNameAge, {}, c.Language)), amExclusiveOpen);
    EXPECT_EQ(file->FileCodePage(), c.FileCodePage);
    EXPECT_EQ(file->UseCodePage(),
              c.FileCodePage ? c.FileCodePage : TDbfGlobals::Instance().DefaultCodePage());
  }
}

// An empty field name, an unknown type 'X', and '+' in a level-3 table are each refused.
TEST_F(DbfFileOpenTest, BadDescriptorsAndHeadersAreRefused) {
  EXPECT_EQ(OpenError(BuildTable(0x03, {{"", 'C', 5}})), STRING_INVALID_DBF_FILE);
  EXPECT_EQ(OpenError(BuildTable(0x03, {{"A", 'X', 5}})), STRING_INVALID_DBF_FILE);
  EXPECT_EQ(OpenError(BuildTable(0x03, {{"A", '+', 4}})), STRING_INVALID_DBF_FILE)
      << "autoincrement exists only at level 7";
  TBytes shortHeader = BuildTable(0x03, kNameAge);
  // Offset 8 holds the header length (Level7WithProperties sets it to the header's full size). A
  // value of 20 ends before the first descriptor, which starts at 32.
  PutLE16(&shortHeader[8], 20);
  EXPECT_EQ(OpenError(shortHeader), STRING_INVALID_DBF_FILE);
}

// Offset 8 is the header length and offset 10 is the record length. Either one at zero leaves the
// open without an exception but with ForceClose set, and CloseTable then writes nothing.
TEST_F(DbfFileOpenTest, ZeroLengthsAbandonTheOpenSilentlyAndWriteNothing) {
  for (int offset : {8, 10}) {
    TBytes bytes = BuildTable(0x03, kNameAge, {"x"});
    PutLE16(&bytes[offset], 0);
    std::string path = Write(bytes);
    auto file = OpenDbf(path, amExclusiveOpen);
    EXPECT_TRUE(file->ForceClose());
    file->CloseTable();
    EXPECT_EQ(ReadFileBytes(path), bytes);
  }
}

TEST_F(DbfFileOpenTest, RefusedTablesAreNotWrittenTo) {
  TBytes bytes = BuildTable(0x03, {{"A", 'X', 5}}, {"a", "b"});
  PutLE32(&bytes[4], 9);  // a wrong count must not be "corrected" in a file we refuse
  std::string path = Write(bytes);
  // Even a shared open, which would mend the count on its first write, must leave the bytes of a
  // refused file untouched.
  EXPECT_THROW(OpenDbf(path, amSharedOpen), EDbfError);
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

// Every record the file holds reads, whichever way header and file disagree; only a header that
// counts records the file lacks marks the table cut short.
TEST_F(DbfFileOpenTest, RecordCountsOfHeaderAndFileAreBothKept) {
  // The file always holds 12 records, while the header counts 12, fewer (10) or more (652). Only
  // counting more than the file holds sets CutShort.
  struct {
    const char* Name;
    uint32_t Counted;
    bool CutShort;
  } cases[] = {{"agreeing", 12, false}, {"not yet counted", 10, false}, {"cut short", 652, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytes bytes = BuildTable(0x03, kNameAge, std::vector<std::string>(12, "row"));
    PutLE32(&bytes[4], c.Counted);
    const std::string path = Write(bytes);
    // In every access mode, opening and closing with no write leaves the wrong count on disk.
    // HeaderRecordCount reports the stored value, and CountRecords reports what the file really
    // holds.
    for (TAccessMode mode : {amSharedOpen, amExclusiveOpen, amReadOnly}) {
      auto file = OpenDbf(path, mode);
      EXPECT_EQ(file->HeaderRecordCount(), static_cast<int32_t>(c.Counted));
      EXPECT_EQ(file->CountRecords(), 12);
      EXPECT_EQ(file->CutShort(), c.CutShort);
      file->CloseTable();
      EXPECT_EQ(ReadFileBytes(path), bytes);
    }
  }
}

TEST_F(DbfFileOpenTest, TheFirstWriteStampsTodayAndRestoresTheEndOfFileByte) {
  TBytes bytes = BuildTable(0x03, kNameAge, {"a", "b"});
  // With the trailing 0x1A gone, the file ends right after record 2.
  bytes.pop_back();  // no 0x1A after the last record
  std::string path = Write(bytes);
  auto file = OpenDbf(path, amExclusiveOpen);
  TBytes record(static_cast<size_t>(file->RecordSize()));
  // LockForEdit fills the buffer with record 1, so the commit writes it back as it was. The
  // comparison from offset 4 onward depends on that.
  file->LockForEdit(1, record.data());
  file->CommitEdit(1, record.data());
  file->CloseTable();
  TBytes after = ReadFileBytes(path);
  // The only growth is one byte: the restored end-of-file marker.
  ASSERT_EQ(after.size(), bytes.size() + 1);
  EXPECT_EQ(after.back(), 0x1A);
  EXPECT_EQ(std::string(after.begin() + 1, after.begin() + 4), Today());
  EXPECT_EQ(TBytes(after.begin() + 4, after.end() - 1), TBytes(bytes.begin() + 4, bytes.end()));
}

TEST_F(DbfFileOpenTest, ReadOnlyOpenChangesNothingOnDisk) {
  TBytes bytes = BuildTable(0x03, kNameAge, {"a"});
  // A stale date byte that a stamping write would replace. A read-only open neither stamps the
  // date nor mends anything.
  bytes[1] = 99;
  std::string path = Write(bytes);
  OpenDbf(path, amReadOnly)->CloseTable();
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

// Each case gives a version byte, the fields, and the version byte expected after one append. 0x83
// without a memo field becomes 0x03, 0x03 with one becomes 0x83, and level-25 0x02 keeps its byte.
TEST_F(DbfFileOpenTest, MemoBitFollowsTheMemoFieldsBelowLevel25) {
  struct {
    uint8_t Version;
    std::vector<TFieldDesc> Fields;
    uint8_t Want;
  } cases[] = {{0x83, kNameAge, 0x03},
               {0x03, {{"NOTE", 'M', 10}}, 0x83},
               {0x02, {{"NOTE", 'M', 4}}, 0x02}};
  for (const auto& c : cases) {
    std::string path = Write(BuildTable(c.Version, c.Fields));
    auto file = OpenDbf(path, amExclusiveOpen);
    TBytes record(static_cast<size_t>(file->RecordSize()));
    file->BlankRecord(record.data());
    file->AppendRecord(record.data());
    file->CloseTable();
    EXPECT_EQ(ReadFileBytes(path)[0], c.Want);
  }
}

TEST_F(DbfFileOpenTest, DescriptorsStopAtTheTerminatorOrTheSlotCount) {
  TBytes bytes = BuildTable(0x03, {{"A", 'C', 2}, {"B", 'C', 3}, {"C", 'C', 4}});
  // Terminator after the first descriptor: the other slots are not fields.
  bytes[64] = 0x0D;
  auto file = OpenDbf(Write(bytes), amExclusiveOpen);
  EXPECT_EQ(file->FieldDefs().Count(), 1);
  // No terminator at all: exactly the slots the header length allows.
  TBytes noTerminator = BuildTable(0x03, {{"A", 'C', 2}, {"B", 'C', 3}});
  // Offset 96 is where the terminator follows two descriptors. Overwriting it with 'x' leaves the
  // field count to the header length, which allows exactly two slots.
  noTerminator[96] = 'x';
  auto second = OpenDbf(Write(noTerminator, "u.dbf"), amExclusiveOpen);
  ASSERT_EQ(second->FieldDefs().Count(), 2);
  // B starts at 3: one byte for the deletion mark plus A's 2 bytes.
  EXPECT_EQ(second->FieldDefs().Items(1).Offset(), 3);
}

TEST_F(DbfFileOpenTest, LevelAttributesOfDescriptors) {
  // Level 25: long character fields, nullable fields numbered past _NULLFLAGS.
  TBytes fox = BuildTable(0x30, {{"LONG", 'C', 0x2C, 1}, {"A", 'N', 3, 0, 2}, {"_NullFlags", '0', 1, 0, 5},
                                 {"B", 'L', 1, 0, 2}});
  auto foxFile = OpenDbf(Write(fox), amExclusiveOpen);
  const TDbfFieldDefs& defs = foxFile->FieldDefs();
  // LONG's length byte is 0x2C (44) and its decimals byte is 1, and 44 + 256 x 1 gives 300. The
  // decimals byte is taken as part of the length, so Precision reads 0.
  EXPECT_EQ(defs.Items(0).Size(), 300);
  EXPECT_EQ(defs.Items(0).Precision(), 0);
  // Nullable fields are numbered in order past _NullFlags: A is 0 and B is 1, while the _NullFlags
  // field itself gets -1.
  EXPECT_EQ(defs.Items(1).NullPosition(), 0);
  EXPECT_EQ(defs.Items(2).NullPosition(), -1);
  EXPECT_EQ(defs.Items(3).NullPosition(), 1);
  EXPECT_EQ(foxFile->NullField(), &defs.Items(2));
  // B's offset is the deletion byte (1), plus LONG (300), plus A (3), plus _NullFlags (1), which
  // totals 305.
  EXPECT_EQ(defs.Items(3).Offset(), 1 + 300 + 3 + 1);

  // _DBASELOCK: the user name it can hold is capped by the computer name's length.
  auto lockFile = OpenDbf(Write(BuildTable(0x03, {{"_DBASELOCK", 'C', 24}, {"X", 'C', 1}}), "l.dbf"),
                          amExclusiveOpen);
  EXPECT_EQ(lockFile->LockField(), &lockFile->FieldDefs().Items(0));
  // By the code, the cap is the user name's length, limited to 16.
  EXPECT_EQ(lockFile->LockUserLen(),
            std::min<int>(16, static_cast<int>(TDbfGlobals::Instance().UserName().size())));

  // A logical descriptor 3 wide is a 1-byte field; the record still reserves 3 bytes.
  auto logical = OpenDbf(Write(BuildTable(0x03, {{"OK", 'L', 3}, {"X", 'C', 1}}), "g.dbf"),
                         amExclusiveOpen);
  EXPECT_EQ(logical->FieldDefs().Items(0).Size(), 1);
  // X starts at 4: the deletion byte plus the 3 bytes the descriptor reserves.
  EXPECT_EQ(logical->FieldDefs().Items(1).Offset(), 4);
}

// Clipper, Harbour and Perl's XBase module store a character field over 255 as length byte +
// 256 x decimals byte at every level. Taken so where the record length agrees; where it agrees
// with the length byte alone, the decimals byte is ignored as before.
TEST_F(DbfFileOpenTest, WideCharacterFieldsAtEveryLevelWhereTheRecordLengthAgrees) {
  // Each field is built with decimals byte 1 and a record of Length bytes. For 300, the length
  // byte is 44, and 44 + 256 gives 300, which the record agrees with. For the narrow case, the
  // record holds 44 bytes, so the record agrees with the length byte alone and the decimals byte
  // is ignored.
  const std::string wideText(300, 'w');
  struct {
    const char* Name;
    uint8_t Version, Language;
    int Level;
    int Length;  // the record's bytes for the field; the length byte is its low byte
    int Want;
  } cases[] = {
      {"level 3", 0x03, 0, 3, 300, 300},    {"level 4", 0x03, 0x57, 4, 300, 300},
      {"level 7", 0x04, 0, 7, 300, 300},    {"level 3, record of the narrow form", 0x03, 0, 3, 44, 44},
      {"level 25", 0x30, 3, 25, 300, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string text = wideText.substr(0, static_cast<size_t>(c.Length));
    // The row is the wide text followed by "  7" for the 3-byte numeric field AFTER.
    const TBytes bytes = BuildTable(c.Version, {{"WIDE", 'C', c.Length, 1}, {"AFTER", 'N', 3}},
                                    {text + "  7"}, c.Language, c.Level);
    auto file = OpenDbf(Write(bytes), amReadOnly);
    ASSERT_EQ(file->TableLevel(), c.Level);
    const TDbfFieldDefs& defs = file->FieldDefs();
    EXPECT_EQ(defs.Items(0).Size(), c.Want);
    EXPECT_EQ(defs.Items(0).Precision(), 0);
    // AFTER sits right after the deletion byte and the wide field, so reading 7 from it shows the
    // split was taken correctly.
    EXPECT_EQ(defs.Items(1).Offset(), 1 + c.Want);
    TBytes record(static_cast<size_t>(file->RecordSize()));
    ASSERT_EQ(file->ReadRecordAt(1, record.data()), file->RecordSize());
    EXPECT_EQ(file->FieldText(0, record.data()), text);
    int32_t after = 0;
    EXPECT_TRUE(file->DecodeField(1, ftInteger, record.data(), &after, false));
    EXPECT_EQ(after, 7);
  }
}

// A level-7 table with an autoincrement field and a field-properties block after the
// terminator giving field 2 a default and marking field 1 required.
TBytes Level7WithProperties() {
  // The table has no records, so the end-of-file byte directly follows the header.
  TBytes bytes = BuildTable(0x04, {{"ID", '+', 4}, {"CITY", 'C', 6}}, {}, 0, 7);
  const std::string name = "DBWINUS0";
  // The driver name at offset 32, which the test below expects to read as code page 1252 and
  // language id 0x57.
  std::copy(name.begin(), name.end(), bytes.begin() + 32);
  // Stores 5 in the ID descriptor's next autoincrement value, which AutoIncNext must report.
  PutLE32(&bytes[68 + 42], 5);
  // The block is a 16-byte head, then two 15-byte entries, then 6 data bytes.
  TBytes block(16 + 2 * 15 + 6, 0);
  PutLE16(&block[0], 2);
  PutLE16(&block[2], 16);
  uint8_t* p1 = &block[16];
  // Entry 1 points at field 1 with kind 1, which the test expects to read as Required.
  PutLE16(p1 + 2, 1);
  p1[4] = 1;
  uint8_t* p2 = &block[31];
  // Entry 2 points at field 2 with kind 4, and its data lies at block offset 46 (just after both
  // entries) and runs 6 bytes long. That is where "TEHRAN" is copied.
  PutLE16(p2 + 2, 2);
  p2[4] = 4;
  PutLE16(p2 + 11, 46);
  PutLE16(p2 + 13, 6);
  std::copy_n("TEHRAN", 6, block.begin() + 46);
  bytes.pop_back();  // the end-of-file byte; the block goes into the header
  bytes.insert(bytes.end(), block.begin(), block.end());
  // The header length now covers the block, and since there are no records it equals the whole
  // file before the end-of-file byte is restored.
  PutLE16(&bytes[8], static_cast<uint16_t>(bytes.size()));
  bytes.push_back(0x1A);
  return bytes;
}

TEST_F(DbfFileOpenTest, LevelSevenNamesAutoIncrementAndFieldProperties) {
  auto file = OpenDbf(Write(Level7WithProperties()), amExclusiveOpen);
  EXPECT_EQ(file->TableLevel(), 7);
  EXPECT_EQ(file->FileCodePage(), 1252);
  EXPECT_EQ(file->LanguageId(), 0x57);
  EXPECT_TRUE(file->HasAutoIncField());
  const TDbfFieldDefs& defs = file->FieldDefs();
  EXPECT_EQ(defs.Items(0).FieldType(), ftAutoInc);
  EXPECT_EQ(defs.Items(0).AutoIncNext(), 5);
  EXPECT_TRUE(defs.Items(0).Required());
  ASSERT_TRUE(defs.Items(1).HasDefault());
  TBytes blank(static_cast<size_t>(file->RecordSize()));
  file->BlankRecord(blank.data());
  // In the blank record, byte 0 is the deletion mark and bytes 1 to 4 are ID, left as zeros. CITY
  // is filled with its default.
  EXPECT_EQ(std::string(blank.begin() + 5, blank.end()), "TEHRAN");
  EXPECT_EQ(TBytes(blank.begin() + 1, blank.begin() + 5), TBytes(4, 0));
}

TEST_F(DbfFileOpenTest, ARecordLengthShorterThanTheFieldsIsTakenAsTheHeaderSays) {
  TBytes bytes = BuildTable(0x03, {{"A", 'C', 4}, {"B", 'N', 6}}, {"abcd123456"});
  PutLE16(&bytes[10], 7);  // the header claims 7-byte records: B is cut to 2 bytes
  auto file = OpenDbf(Write(bytes), amExclusiveOpen);
  EXPECT_EQ(file->RecordSize(), 7);
  TBytes record(7);
  ASSERT_EQ(file->ReadRecordAt(1, record.data()), 7);
  int32_t value = 0;
  EXPECT_TRUE(file->DecodeField(1, ftInteger, record.data(), &value, false));
  // Only "12" of B's "123456" lies within the 7-byte record, and it decodes to 12.
  EXPECT_EQ(value, 12);
  file->EncodeField(1, ftInteger, &value, record.data(), false);  // must stay inside the buffer
}

// ---- Tables written by other programs ----

// Field layout as dbfread sees it: "NAME TYPE LENGTH DECIMALS" per line, then "#level lang".
std::string DbfreadLayout(const std::string& path) {
  // The table is opened raw and without loading records. The decimals byte is printed for N and F
  // fields, and for C fields only under the version bytes that the level test maps to 25.
  return RunPython(
      "import dbfread\n"
      "t = dbfread.DBF('" + path + "', load=False, ignore_missing_memofile=True, raw=True)\n"
      "for f in t.fields:\n"
      "    dec = f.decimal_count if f.type in 'NF' or (t.header.dbversion in (0x30, 0x31, 0x32, 0xf5, 0x02) and f.type == 'C') else 0\n"
      "    print(f.name.upper(), f.type, f.length, dec)\n"
      "print('#', t.header.language_driver)\n");
}

bool IsNumeric(const TDbfFieldDef& d) { return d.NativeFieldType() == 'N' || d.NativeFieldType() == 'F'; }

// Each field's length comes from the gap to the next field's offset (or to the record size for the
// last field), not from Size. A level-25 character field is printed as a length byte and a
// decimals byte: 300 becomes "44 1", the same as dbfread reads them raw.
std::string OurLayout(const TDbfFile& file) {
  std::ostringstream out;
  const TDbfFieldDefs& defs = file.FieldDefs();
  for (int i = 0; i < defs.Count(); ++i) {
    const TDbfFieldDef& d = defs.Items(i);
    int next = i + 1 < defs.Count() ? defs.Items(i + 1).Offset() : file.RecordSize();
    int length = next - d.Offset();
    bool foxChar = file.TableLevel() == 25 && d.NativeFieldType() == 'C';
    out << d.FieldName() << ' ' << static_cast<char>(d.NativeFieldType()) << ' '
        << (foxChar ? length % 256 : length) << ' '
        << (foxChar ? length / 256 : IsNumeric(d) ? d.Precision() : 0) << '\n';
  }
  out << "# " << int(file.LanguageId()) << '\n';
  return out.str();
}

struct TFixtureCase {
  const char* Path;
  int Level;
};

// Each parameter names a shared fixture and the level it must open as.
class DbfFileFixtureTest : public DbfFileOpenTest, public ::testing::WithParamInterface<TFixtureCase> {};

TEST_P(DbfFileFixtureTest, ReadsTheFieldsOtherReadersSee) {
  // The test is skipped where the shared fixtures are not present.
  SKIP_WITHOUT_SHARED_FIXTURES();
  std::string path = FDir.File("copy.dbf");
  // Works on a copy so that no open can write to the fixture.
  std::filesystem::copy_file(FixturePath(GetParam().Path), path);
  auto file = OpenDbf(path, amReadOnly);
  EXPECT_EQ(file->TableLevel(), GetParam().Level);
  EXPECT_EQ(OurLayout(*file), DbfreadLayout(path));
  EXPECT_EQ(file->Damage(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Peers, DbfFileFixtureTest,
    ::testing::Values(TFixtureCase{"peers/dbdxbase/afox5.dbf", 25}, TFixtureCase{"peers/dbdxbase/test.dbf", 3},
                      TFixtureCase{"peers/dbdxbase/types.dbf", 3}, TFixtureCase{"peers/dbdxbase/rooms.dbf", 3},
                      TFixtureCase{"peers/infused/calls.dbf", 25}, TFixtureCase{"peers/infused/contacts.dbf", 25},
                      TFixtureCase{"peers/infused/cp1251.dbf", 25}, TFixtureCase{"peers/infused/dbase_03.dbf", 3},
                      TFixtureCase{"peers/infused/dbase_30.dbf", 25}, TFixtureCase{"peers/infused/dbase_31.dbf", 25},
                      TFixtureCase{"peers/infused/dbase_83.dbf", 3}, TFixtureCase{"peers/infused/dbase_8b.dbf", 3},
                      TFixtureCase{"peers/infused/dbase_f5.dbf", 25}, TFixtureCase{"peers/infused/mazovia.dbf", 25},
                      TFixtureCase{"lists/sap-export-652/DSKKAR00.DBF", 4},
                      TFixtureCase{"lists/sap-export-652/DSKWOR00.DBF", 4},
                      TFixtureCase{"lists/sap-export-small/dskwor00.dbf", 4}));

TEST_F(DbfFileOpenTest, FixturesOtherReadersRefuseAreRefusedClearly) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  // dBase II layout, a varchar field, a table without fields.
  for (const char* name : {"peers/infused/dbase_02.dbf", "peers/infused/dbase_32.dbf",
                           "peers/infused/polygon.dbf"}) {
    std::string path = FDir.File("copy.dbf");
    // copy_file fails if the target exists, so the previous copy is removed first.
    std::filesystem::remove(path);
    std::filesystem::copy_file(FixturePath(name), path);
    try {
      OpenDbf(path, amReadOnly);
      // Reached only if the open succeeded, and that fixture must be refused.
      ADD_FAILURE() << name;
    } catch (const EDbfError& e) {
      EXPECT_EQ(e.Message(), STRING_INVALID_DBF_FILE) << name;
    }
  }
}

TEST_F(DbfFileOpenTest, DbaseSevenFixture) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  std::string path = FDir.File("copy.dbf");
  std::filesystem::copy_file(FixturePath("peers/infused/dbase_8c.dbf"), path);
  auto file = OpenDbf(path, amReadOnly);
  EXPECT_EQ(file->TableLevel(), 7);
  EXPECT_EQ(file->FileCodePage(), 437);
  EXPECT_EQ(file->FieldDefs().Count(), 6);
}

TEST_F(DbfFileOpenTest, TablesPythonDbfWritesAtTestTime) {
  std::string db3 = FDir.File("p3.dbf"), vfp = FDir.File("pv.dbf"), fp = FDir.File("pf.dbf");
  // Three tables are written through python's dbf module, and only the first gets a record. The
  // last two are opened with no records, to check their layouts alone.
  RunPython(
      "import dbf, datetime\n"
      "t = dbf.Table('" + db3 + "', 'name C(20); age N(3,0); price N(8,2); born D; ok L; note M', dbf_type='db3', codepage='cp1252')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('Ann', 42, 3.14, datetime.date(2024, 1, 2), True, 'hello'))\n"
      "t.close()\n"
      "t = dbf.Table('" + vfp + "', 'name C(20); qty I; cost Y; when T; price B; flag L null', dbf_type='vfp', codepage='cp1252')\n"
      "t.close()\n"
      "t = dbf.Table('" + fp + "', 'name C(10); n N(5,1); f F(10,3); memo M', dbf_type='fp', codepage='cp866')\n"
      "t.close()\n");
  struct {
    std::string Path;
    int Level;
    int CodePage;
  } cases[] = {{db3, 4, 1252}, {vfp, 25, 1252}, {fp, 25, 866}};
  for (const auto& c : cases) {
    auto file = OpenDbf(c.Path, amReadOnly);
    EXPECT_EQ(file->TableLevel(), c.Level) << c.Path;
    EXPECT_EQ(file->FileCodePage(), c.CodePage) << c.Path;
    EXPECT_EQ(OurLayout(*file), DbfreadLayout(c.Path)) << c.Path;
    EXPECT_EQ(file->Damage(), "") << c.Path;
  }
  auto vfpFile = OpenDbf(vfp, amReadOnly);
  ASSERT_NE(vfpFile->NullField(), nullptr);
  // flag, the sixth field, is the table's only nullable field and so takes null position 0.
  EXPECT_EQ(vfpFile->FieldDefs().Items(5).NullPosition(), 0);
}

TEST_F(DbfFileOpenTest, TablesShapelibWritesAtTestTime) {
  std::string path = FDir.File("shp.dbf");
  // dbfcreate takes the base name without an extension and writes shp.dbf, which dbfadd then
  // appends one row to.
  RunCommand("dbfcreate " + FDir.File("shp") + " -s NAME 20 -n COUNT 8 0 -n PRICE 10 3");
  RunCommand("dbfadd " + path + " Ann 42 3.5");
  auto file = OpenDbf(path, amReadOnly);
  EXPECT_EQ(file->TableLevel(), 4) << "shapelib writes language driver 0x57";
  EXPECT_EQ(OurLayout(*file), DbfreadLayout(path));
  EXPECT_EQ(file->CountRecords(), 1);
  TBytes record(static_cast<size_t>(file->RecordSize()));
  ASSERT_EQ(file->ReadRecordAt(1, record.data()), file->RecordSize());
  int32_t count = 0;
  double price = 0;
  // COUNT and PRICE are fields 1 and 2 and must read back as written: 42 and 3.5.
  EXPECT_TRUE(file->DecodeField(1, ftInteger, record.data(), &count, false));
  EXPECT_TRUE(file->DecodeField(2, ftFloat, record.data(), &price, false));
  EXPECT_EQ(count, 42);
  EXPECT_DOUBLE_EQ(price, 3.5);
}

}  // namespace
