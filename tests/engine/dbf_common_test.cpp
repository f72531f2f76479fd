// Byte-order codecs pinned to their bytes, the engine's message texts byte for byte, and the
// path helpers.
#include "engine/dbf_common.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/dbf_str.h"

// Little-endian writes the lowest byte first, so 0x01020304 becomes 04 03 02 01, while big-endian
// writes the bytes in the order the number reads.
TEST(ByteOrder, PinsBytesAndRoundTripsAtTheBoundaries) {
  uint8_t b[8] = {};
  PutLE32(b, 0x01020304);
  EXPECT_EQ(0, std::memcmp(b, "\x04\x03\x02\x01", 4));
  PutBE32(b, 0x01020304);
  EXPECT_EQ(0, std::memcmp(b, "\x01\x02\x03\x04", 4));
  PutLE16(b, 0xA1B2);
  EXPECT_EQ(0, std::memcmp(b, "\xB2\xA1", 2));
  PutBE16(b, 0xA1B2);
  EXPECT_EQ(0, std::memcmp(b, "\xA1\xB2", 2));
  PutBE64(b, 0x0102030405060708ULL);
  EXPECT_EQ(0, std::memcmp(b, "\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  PutBEDouble(b, 1.0);
  // In IEEE 754 big-endian, 1.0 is 3F F0 followed by six zero bytes.
  EXPECT_EQ(0, std::memcmp(b, "\x3F\xF0\0\0\0\0\0\0", 8));

  // The values sit at the carry and sign boundaries of each width. The narrower codecs get v
  // truncated, so 0x100000000 becomes 0 in 32 bits and the round trip still has to match.
  for (uint64_t v : {0ULL, 1ULL, 0x7FULL, 0x80ULL, 0xFFULL, 0x100ULL, 0x7FFFFFFFULL, 0x80000000ULL,
                     0xFFFFFFFFULL, 0x100000000ULL, 0xFFFFFFFFFFFFFFFFULL}) {
    PutLE64(b, v);
    EXPECT_EQ(GetLE64(b), v);
    PutBE64(b, v);
    EXPECT_EQ(GetBE64(b), v);
    PutLE32(b, static_cast<uint32_t>(v));
    EXPECT_EQ(GetLE32(b), static_cast<uint32_t>(v));
    PutBE32(b, static_cast<uint32_t>(v));
    EXPECT_EQ(GetBE32(b), static_cast<uint32_t>(v));
    PutLE16(b, static_cast<uint16_t>(v));
    EXPECT_EQ(GetLE16(b), static_cast<uint16_t>(v));
    PutBE16(b, static_cast<uint16_t>(v));
    EXPECT_EQ(GetBE16(b), static_cast<uint16_t>(v));
  }
}

// EXPECT_STREQ compares the characters, whereas EXPECT_EQ on two char pointers would compare
// addresses.
TEST(EngineMessages, AreTheSystemsTextsByteForByte) {
  struct {
    const char* Actual;
    const char* Expected;
  } cases[] = {
      {STRING_FILE_NOT_FOUND, "Open: file not found: \x22%s\x22."},
      {STRING_INVALID_DBF_FILE, "Invalid DBF file."},
      {STRING_INVALID_VCL_FIELD_TYPE,
       "Cannot create field \x22%s\x22, VCL field type %x not supported by DBF."},
      {STRING_RECORD_LOCKED, "Record locked."},
      {STRING_WRITE_ERROR, "Error while writing occurred. (Disk full?)"},
      {STRING_WRITE_INDEX_ERROR,
       "Error while writing occurred; indexes probably corrupted. (Disk full?)"},
      {STRING_KEY_VIOLATION,
       "Key violation. (Key already present in file).\x0D\x0AIndex: %s\x0D\x0ARecord=%d Key='%s'."},
      {STRING_NEED_EXCLUSIVE_ACCESS, "Exclusive access is required for this operation."},
      {STRING_INDEX_BASED_ON_UNKNOWN_FIELD, "Index based on unknown field \x22%s\x22."},
      {STRING_INDEX_BASED_ON_INVALID_FIELD,
       "Field \x22%s\x22 is an invalid field type to base index on."},
      {STRING_INDEX_EXPRESSION_TOO_LONG, "Index result for \x22%s\x22 too long, >100 characters (%d)."},
      {STRING_INVALID_INDEX_TYPE, "Invalid index type: can only be string or float."},
      {STRING_TOO_MANY_INDEXES, "Can not create index: too many indexes in file."},
      {STRING_INDEX_NOT_EXIST, "Index \x22%s\x22 does not exist."},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.Actual, c.Expected);
}

TEST(EngineErrors, WriteErrorIsAnEngineError) {
  try {
    RaiseDbfWriteError(STRING_WRITE_ERROR);
    // FAIL is reached only if RaiseDbfWriteError returns instead of throwing.
    FAIL();
  } catch (const EDbfError& e) {
    // The error is caught as its base EDbfError, and the dynamic_cast checks that its dynamic type
    // is EDbfWriteError.
    EXPECT_NE(dynamic_cast<const EDbfWriteError*>(&e), nullptr);
    EXPECT_EQ(e.Message(), STRING_WRITE_ERROR);
  }
}

TEST(FilePaths, SplitChangeAndComplete) {
  EXPECT_EQ(ChangeFileExtension("/a/DSKWOR.DBF", ".dbt"), "/a/DSKWOR.dbt");
  // A dot in a folder name is not an extension: one is appended because the last path component
  // has none.
  EXPECT_EQ(ChangeFileExtension("/a.b/NAME", ".mdx"), "/a.b/NAME.mdx");
  EXPECT_EQ(FileExtension("/a.b/NAME"), "");
  EXPECT_EQ(FileExtension("x.ndx"), ".ndx");
  EXPECT_EQ(FileFolder("/data/x.dbf"), "/data/");
  // A bare file name has an empty folder, and a folder keeps its trailing separator.
  EXPECT_EQ(FileFolder("x.dbf"), "");
  EXPECT_TRUE(IsFullFilePath("C:\\DATA"));
  EXPECT_TRUE(IsFullFilePath("\\\\server\\share"));
  EXPECT_TRUE(IsFullFilePath("/data"));
  EXPECT_FALSE(IsFullFilePath("DATA"));
  // A digit before the colon does not make a drive, so "1:" is relative.
  EXPECT_FALSE(IsFullFilePath("1:"));
  // A relative folder is joined to the base and an absolute one replaces it; both results end with
  // a slash.
  EXPECT_EQ(GetCompletePath("/prog/", "DATA"), "/prog/DATA/");
  EXPECT_EQ(GetCompletePath("/prog/", "/x/y"), "/x/y/");
}
