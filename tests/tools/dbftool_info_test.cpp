// dbftool info: header facts and field definitions of tables of every level, written by other
// programs, as python3-dbfread reads the same files; errors on stderr with exit code 1.
#include <set>

#include "tests/tools/dbftool_test_util.h"

namespace dbftool_test {
namespace {

// Header facts and descriptors of `info` equal dbfread's; field offsets follow the lengths. A
// name met again is the engine's NAME2, so that each field can be named.
void ExpectInfoMatchesDbfread(const json& info, const json& expected) {
  // Holds the names seen so far. insert() returns false for a repeat, so a second field called
  // NAME is expected as NAME2; a third one would also be expected as NAME2.
  std::set<std::string> names;
  EXPECT_EQ(info["version_byte"], expected["version_byte"]);
  EXPECT_EQ(info["language_driver"], expected["language_driver"]);
  EXPECT_EQ(info["record_count"], expected["record_count"]);
  EXPECT_EQ(info["header_length"], expected["header_length"]);
  EXPECT_EQ(info["record_length"], expected["record_length"]);
  // ASSERT rather than EXPECT, so that the loop below never indexes past the end of info's fields.
  ASSERT_EQ(info["fields"].size(), expected["fields"].size());
  // Offsets start at 1 because byte 0 of each record is the deletion flag; for example, fields of
  // sizes 10 and 4 are expected at offsets 1 and 11.
  int offset = 1;
  for (size_t i = 0; i < expected["fields"].size(); ++i) {
    const json& field = info["fields"][i];
    const json& want = expected["fields"][i];
    SCOPED_TRACE(want.dump());
    // Each dbfread descriptor is read as an array of name, type and size, at indexes 0, 1 and 2.
    const std::string name = want[0];
    EXPECT_EQ(field["name"], names.insert(name).second ? name : name + "2");
    EXPECT_EQ(field["type"], want[1]);
    EXPECT_EQ(field["size"], want[2]);
    EXPECT_EQ(field["offset"], offset);
    offset += want[2].get<int>();
  }
}

// Describes one shared fixture: the level and code page dbftool should report for it, and the type
// of its first field.
struct TFixtureCase {
  const char* File;
  int Level;
  int CodePage;
  const char* FirstFieldType;  // field_type of the first field
};

TEST(DbftoolInfo, FixturesOfEachLevelAsDbfreadReadsThem) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const TFixtureCase cases[] = {
      {"peers/infused/dbase_03.dbf", 3, 1252, "ftString"},
      {"peers/dbdxbase/test.dbf", 3, 1252, "ftInteger"},                 // 0x83 with DBT
      {"lists/sap-export-652/DSKWOR00.DBF", 4, 1256, "ftString"},       // driver 0x7E
      {"peers/infused/cp1251.dbf", 25, 1251, "ftSmallint"},             // driver 0xC9
      {"peers/infused/dbase_31.dbf", 25, 1252, "ftInteger"},            // _NullFlags
      {"peers/infused/dbase_30.dbf", 25, 1252, "ftString"},             // 145 fields, FPT
      {"peers/infused/calls.dbf", 25, 1252, "ftInteger"},
  };
  for (const TFixtureCase& c : cases) {
    SCOPED_TRACE(c.File);
    // dbftool's JSON output is compared first with fixed values, then with dbfread's view of the
    // same file.
    const json info = ParseJson(Dbftool({"info", FixturePath(c.File)}));
    EXPECT_EQ(info["level"], c.Level);
    EXPECT_EQ(info["code_page"], c.CodePage);
    EXPECT_EQ(info["fields"][0]["field_type"], c.FirstFieldType);
    // dbfread decodes with latin-1, which maps every byte to a character, so reading never fails
    // on the header whatever the table's real code page is.
    ExpectInfoMatchesDbfread(info, Dbfread(FixturePath(c.File), "latin-1"));
  }
}

// dbfread does not read level-7 descriptors, so this one is checked against known values.
TEST(DbftoolInfo, Level7Fixture) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const json info = ParseJson(Dbftool({"info", FixturePath("peers/infused/dbase_8c.dbf")}));
  EXPECT_EQ(info["level"], 7);
  EXPECT_EQ(info["version_byte"], 0x8C);
  EXPECT_EQ(info["record_count"], 10);
  const json& fields = info["fields"];
  ASSERT_EQ(fields.size(), 6u);
  // The whole first descriptor is compared, so an added or renamed key in dbftool's output fails
  // here.
  EXPECT_EQ(fields[0], json::parse(R"({"name": "ID", "type": "+", "field_type": "ftAutoInc",
      "size": 4, "precision": 0, "offset": 1, "null_position": -1})"));
  EXPECT_EQ(fields[3]["name"], "LENGTH CM");
  EXPECT_EQ(fields[5]["field_type"], "ftDBaseOle");
}

TEST(DbftoolInfo, NullableFieldsOfFoxProTablesHaveNullPositions) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const json info = ParseJson(Dbftool({"info", FixturePath("peers/infused/dbase_31.dbf")}));
  std::vector<int> positions;
  for (const json& field : info["fields"]) positions.push_back(field["null_position"]);
  // The seven nullable fields take null bits 0 to 6 in field order. The first two and last two
  // fields have no bit and report -1.
  EXPECT_EQ(positions, (std::vector<int>{-1, -1, 0, 1, 2, 3, 4, 5, 6, -1, -1}));
  // The last field, the null-flags field named in the fixture list above, is reported as ftBytes.
  EXPECT_EQ(info["fields"].back()["field_type"], "ftBytes");
}

// Tables python3-dbf writes now, at the levels it writes.
TEST(DbftoolInfo, TablesWrittenByPythonDbf) {
  TTempFolder folder;
  const struct {
    const char* Name;
    const char* Type;
    const char* CodePage;
    int Level;
    int LanguageDriver;
  } cases[] = {
      {"d3.dbf", "db3", "ascii", 3, 0},
      {"fp.dbf", "fp", "cp1252", 25, 3},
      {"vfp.dbf", "vfp", "cp1251", 25, 0xC9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path table = folder / c.Name;
    const std::string fields = std::string(c.Type) == "vfp"
                                   ? "NAME C(12); QTY I; PRICE Y; NOTE M"
                                   : "NAME C(12); QTY N(6,0); PRICE N(9,2); OK L; DAY D; NOTE M";
    // The script only creates, opens and closes the table, so it has no records. Its arguments
    // arrive through sys.argv as path, fields, type and code page.
    TRun made = Python("import sys, dbf\n"
                       "t = dbf.Table(sys.argv[1], sys.argv[2], dbf_type=sys.argv[3],"
                       " codepage=sys.argv[4])\nt.open(dbf.READ_WRITE)\nt.close()\n",
                       {table.string(), fields, c.Type, c.CodePage});
    ASSERT_EQ(made.Status, 0) << made.Err;
    const json info = ParseJson(Dbftool({"info", table.string()}));
    EXPECT_EQ(info["level"], c.Level);
    // The expected driver byte follows from the code page: ascii gives 0, cp1252 gives 3 and
    // cp1251 gives 0xC9.
    EXPECT_EQ(info["language_driver"], c.LanguageDriver);
    EXPECT_EQ(info["record_count"], 0);
    ExpectInfoMatchesDbfread(info, Dbfread(table, "latin-1"));
  }
}

TEST(DbftoolInfo, ErrorsGoToStderrWithExitCode1) {
  TTempFolder folder;
  // This is a 64-byte file: four fixed bytes followed by 60 zero bytes. dbftool must refuse it as
  // an invalid table, not misread it.
  WriteFile(folder / "bad.dbf", std::string("\x01\x7c\x01\x01", 4) + std::string(60, '\0'));
  const struct {
    std::string File;
    std::string Message;
  } cases[] = {
      {(folder / "missing.dbf").string(),
       "dbftool: Open: file not found: \"" + (folder / "missing.dbf").string() + "\".\n"},
      {(folder / "bad.dbf").string(), "dbftool: Invalid DBF file.\n"},
  };
  for (const auto& c : cases) {
    const TRun run = Dbftool({"info", c.File});
    // Both failures must exit with status 1, leave stdout empty and print exactly the expected
    // message to stderr.
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.Message);
  }
}

}  // namespace
}  // namespace dbftool_test
