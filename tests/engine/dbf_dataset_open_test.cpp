// TDbf properties, path resolution, creating and opening tables (auto-create, refused headers,
// unusable code pages, memory storage) and the field definitions built from a table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/dbf.h"
#include "engine/dbf_str.h"
#include "platform/os/osservices.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

// Columns for the small tables below: a 20-character NAME and an integer AGE.
const std::vector<TColumn> kPeople = {{"NAME", ftString, 20}, {"AGE", ftInteger}};

TEST(DbfPropertiesTest, DefaultsAndTableLevel) {
  TDbf dbf;
  EXPECT_EQ(dbf.Version(), "6.09");
  EXPECT_EQ(dbf.TableLevel(), 4);
  EXPECT_EQ(dbf.DateTimeHandling(), dtBDETimeStamp);
  EXPECT_EQ(dbf.Storage(), stoFile);
  EXPECT_EQ(dbf.OpenMode(), omNormal);
  EXPECT_FALSE(dbf.Exclusive());
  EXPECT_FALSE(dbf.ReadOnly());
  EXPECT_FALSE(dbf.ShowDeleted());
  EXPECT_EQ(dbf.RecordCount(), 0);
  EXPECT_EQ(dbf.RecNo(), 0);

  // Level 5 is not accepted and leaves 4 in place. Levels 3, 7, 25 and 4 are all taken.
  dbf.SetTableLevel(5);
  EXPECT_EQ(dbf.TableLevel(), 4);
  for (int level : {3, 7, 25, 4}) {
    dbf.SetTableLevel(level);
    EXPECT_EQ(dbf.TableLevel(), level);
  }
}

TEST(DbfPropertiesTest, PathsResolveAgainstTheProgramFolder) {
  const std::string appFolder =
      std::filesystem::path(OsServices().ProgramFileName()).parent_path().string() + "/";
  TDbf dbf;
  EXPECT_EQ(dbf.FilePath(), "");
  EXPECT_EQ(dbf.FilePathFull(), appFolder);

  // A relative folder gets a trailing slash and is resolved under the program folder.
  dbf.SetFilePath("DATA");
  EXPECT_EQ(dbf.FilePath(), "DATA/");
  EXPECT_EQ(dbf.FilePathFull(), appFolder + "DATA/");

  // A table name that carries a folder splits into name and path. That path is absolute, so the
  // full path is the same path.
  dbf.SetTableName("C:\\DATA\\X.DBF");
  EXPECT_EQ(dbf.TableName(), "X.DBF");
  EXPECT_EQ(dbf.FilePath(), "C:\\DATA\\");
  EXPECT_EQ(dbf.FilePathFull(), "C:\\DATA\\");

  dbf.SetTableName("/srv/lists/DSKWOR.DBF");
  EXPECT_EQ(dbf.FilePath(), "/srv/lists/");
  EXPECT_EQ(dbf.TableFileName(), "/srv/lists/DSKWOR.DBF");

  // A bare name keeps the folder.
  dbf.SetTableName("DSKKAR.DBF");
  EXPECT_EQ(dbf.TableFileName(), "/srv/lists/DSKKAR.DBF");
}

// The program's file as the OS services report it, or no name at all.
class TProgramAt : public TOsServicesWrapper {
 public:
  // Wraps the POSIX services and replaces only the reported program file name.
  explicit TProgramAt(std::string fileName)
      : TOsServicesWrapper(PosixOsServices()), FFileName(std::move(fileName)) {}
  std::string ProgramFileName() override { return FFileName; }

 private:
  std::string FFileName;
};

TEST(DbfPropertiesTest, ProgramFolderComesFromTheOsServicesOrElseTheCurrentFolder) {
  const struct {
    const char* Program;
    std::string Folder;
  } cases[] = {{"/opt/editor/bin/editor", "/opt/editor/bin/"},
               {"", std::filesystem::current_path().string() + "/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Program);
    TProgramAt program(c.Program);
    // The override holds while `scope` lives, so the TDbf below is built under it.
    TOsServicesOverride scope(program);
    TDbf dbf;
    EXPECT_EQ(dbf.FilePathFull(), c.Folder);
    dbf.SetFilePath("DATA");
    EXPECT_EQ(dbf.FilePathFull(), c.Folder + "DATA/");
  }
}

TEST(DbfOpenTest, SettersDemandAClosedDataset) {
  TScratchDir dir;
  MakeTable(dir.File("T.DBF"), kPeople, {});
  auto dbf = NewDbf(dir.File("T.DBF"));
  dbf->Open();
  // Each setter and CreateTableFile is refused while the table is open, and the table file name is
  // left unchanged.
  EXPECT_THROW(dbf->SetFilePath("X"), EDatabaseError);
  EXPECT_THROW(dbf->SetTableName("X.DBF"), EDatabaseError);
  EXPECT_THROW(dbf->SetTableLevel(3), EDatabaseError);
  EXPECT_THROW(dbf->CreateTableFile(), EDatabaseError);
  EXPECT_EQ(dbf->TableFileName(), dir.File("T.DBF"));
}

TEST(DbfOpenTest, CreatedTableReopensWithItsFieldDefinitions) {
  TScratchDir dir;
  const std::string file = dir.File("ALL.DBF");
  MakeTable(file,
            {{"NAME", ftString, 20},
             {"SMALL", ftSmallint},
             {"PRICE", ftFloat, 8, 2},
             {"BORN", ftDate},
             {"OK", ftBoolean},
             {"NOTES", ftMemo}},
            {{"Ada", "12", "3.14", "", "True", ""}}, kLevelDbase3);
  auto dbf = NewDbf(file);
  dbf->Open();
  EXPECT_EQ(dbf->TableLevel(), 3);
  struct {
    const char* Name;
    TFieldType Type;
    int Size;
  } expected[] = {{"NAME", ftString, 20}, {"SMALL", ftSmallint, 0}, {"PRICE", ftFloat, 0},
                  {"BORN", ftDate, 0},    {"OK", ftBoolean, 0},    {"NOTES", ftMemo, 0}};
  ASSERT_EQ(dbf->FieldDefs().Count(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(expected[i].Name);
    const TFieldDef* def = dbf->FieldDefs().Items(i);
    EXPECT_EQ(def->Name, expected[i].Name);
    EXPECT_EQ(def->DataType, expected[i].Type);
    EXPECT_EQ(def->Size, expected[i].Size);
    EXPECT_FALSE(def->Required);
  }
  EXPECT_EQ(dbf->FieldDefs().Items(2)->Precision, 2);
  EXPECT_EQ(dbf->FieldCount(), 6);  // default fields
  EXPECT_EQ(dbf->FieldByName("NAME")->AsString(), "Ada");
  EXPECT_EQ(dbf->FieldByName("PRICE")->AsFloat(), 3.14);
  EXPECT_TRUE(dbf->FieldByName("OK")->AsBoolean());
  EXPECT_TRUE(dbf->FieldByName("BORN")->IsNull());
  dbf->Close();
  EXPECT_EQ(dbf->FieldCount(), 0);  // default fields go with the open
}

TEST(DbfOpenTest, FailedCreationLeavesNoFiles) {
  TScratchDir dir;
  const std::string file = dir.File("WIDE.DBF");
  auto dbf = NewDbf(file);
  dbf->FieldDefs().Add("NOTES", ftMemo);
  // One memo field plus 2100 one-byte fields. Creation must throw and leave the folder empty, with
  // no table or memo file behind.
  for (int i = 0; i < 2100; ++i) dbf->FieldDefs().Add("F" + std::to_string(i), ftString, 1);
  EXPECT_THROW(dbf->CreateTableFile(), EDbfError);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(DbfOpenTest, DuplicateFieldNamesGetNumbered) {
  TScratchDir dir;
  const std::string file = dir.File("DUP.DBF");
  // One record "abcdefgh" split across widths 3, 3 and 2 gives "abc", "def" and "gh". The second
  // and third NAME become NAME2 and NAME3.
  WriteFileBytes(file, BuildTable(0x03, {{"NAME", 'C', 3}, {"NAME", 'C', 3}, {"NAME", 'C', 2}},
                                  {"abcdefgh"}));
  auto dbf = NewDbf(file);
  dbf->Open();
  std::vector<std::string> names;
  for (int i = 0; i < dbf->FieldDefs().Count(); ++i) names.push_back(dbf->FieldDefs().Items(i)->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"NAME", "NAME2", "NAME3"}));
  EXPECT_EQ(dbf->FieldByName("NAME2")->AsString(), "def");
  EXPECT_EQ(dbf->FieldByName("NAME3")->AsString(), "gh");
}

TEST(DbfOpenTest, FoxProNullFlagsBecomeABytesFieldBesideTheFieldsTheyMark) {
  // Level 25: NAME and QTY may hold null; their bits 0 and 1 sit in _NullFlags.
  TScratchDir dir;
  const std::string file = dir.File("NULLS.DBF");
  using namespace std::string_literals;
  WriteFileBytes(file, BuildTable(0x30,
                                  {{"NAME", 'C', 5, 0, 2}, {"QTY", 'I', 4, 0, 2},
                                   {"OK", 'L', 1}, {"_NullFlags", '0', 1, 0, 5}},
                                  {"abc  \x07\0\0\0T\0"s, "     \0\0\0\0F\x03"s}));
  auto dbf = NewDbf(file);
  dbf->Open();
  ASSERT_EQ(dbf->FieldCount(), 4);
  TField* flags = dbf->FieldByName("_NULLFLAGS");
  ASSERT_NE(dynamic_cast<TBytesField*>(flags), nullptr);
  EXPECT_EQ(flags->DataSize(), 1);
  EXPECT_EQ(dbf->FieldByName("NAME")->AsString(), "abc");
  EXPECT_EQ(dbf->FieldByName("QTY")->AsInteger(), 7);
  EXPECT_TRUE(dbf->FieldByName("OK")->AsBoolean());
  EXPECT_EQ(flags->AsString(), "\0"s);

  dbf->Next();
  EXPECT_TRUE(dbf->FieldByName("NAME")->IsNull());
  EXPECT_TRUE(dbf->FieldByName("QTY")->IsNull());
  EXPECT_FALSE(dbf->FieldByName("OK")->AsBoolean());
  EXPECT_EQ(flags->AsString(), "\x03"s);
  // A value written into QTY clears its bit, and the flags field shows it.
  dbf->Edit();
  dbf->FieldByName("QTY")->SetAsInteger(9);
  dbf->Post();
  // Giving QTY a value cleared bit 1, which turned flag value 3 into 1. NAME's bit 0 stays set.
  EXPECT_EQ(flags->AsString(), "\x01"s);
  EXPECT_TRUE(dbf->FieldByName("NAME")->IsNull());
  EXPECT_EQ(dbf->FieldByName("QTY")->AsInteger(), 9);
  // Flags written as bytes are the flags the fields go by.
  dbf->Edit();
  // Writing 0x02 directly sets QTY's bit and clears NAME's, so the fields follow the bytes.
  flags->SetAsString("\x02");
  dbf->Post();
  EXPECT_FALSE(dbf->FieldByName("NAME")->IsNull());
  EXPECT_TRUE(dbf->FieldByName("QTY")->IsNull());
}

// A currency field's text is its exact amount, which its float rounds at the ends of the range.
TEST(DbfOpenTest, CurrencyTextIsTheExactAmount) {
  TScratchDir dir;
  const std::string file = dir.File("PRICES.DBF");
  using namespace std::string_literals;
  WriteFileBytes(file, BuildTable(0x30, {{"PRICE", 'Y', 8, 4}},
                                  {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"s, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s,
                                   "\x48\xE8\x01\0\0\0\0\0"s},
                                  3, 25));
  auto dbf = NewDbf(file);
  dbf->Open();
  EXPECT_EQ(Column(*dbf, "PRICE"),
            (std::vector<std::string>{"922337203685477.5807", "-0.0001", "12.5"}));
}

TEST(DbfOpenTest, PersistentFieldsBindByName) {
  TScratchDir dir;
  MakeTable(dir.File("P.DBF"), kPeople, {{"Bob", "41"}});
  auto dbf = NewDbf(dir.File("P.DBF"));
  // A field added before Open binds to AGE by name, and no default fields are made beside it.
  TField* age = dbf->Fields().Add(std::make_unique<TIntegerField>("AGE"));
  dbf->Open();
  EXPECT_EQ(dbf->FieldCount(), 1);
  EXPECT_EQ(age->AsInteger(), 41);
  dbf->Close();
  // A persistent field outlives Close, unlike the default fields.
  EXPECT_EQ(dbf->FieldCount(), 1);

  dbf->Fields().Add(std::make_unique<TStringField>("MISSING"));
  // A persistent field that names no column in the table makes Open fail and leaves the dataset
  // closed.
  EXPECT_THROW(dbf->Open(), EDatabaseError);
  EXPECT_FALSE(dbf->Active());
}

TEST(DbfOpenTest, MissingTableWithoutAutoCreateFails) {
  TScratchDir dir;
  const std::string file = dir.File("NONE.DBF");
  auto dbf = NewDbf(file);
  try {
    dbf->Open();
    FAIL() << "opened a missing table";
  } catch (const EDbfError&) {
    FAIL() << "an engine error instead of the general one";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), Format(STRING_FILE_NOT_FOUND, file));
  }
  EXPECT_FALSE(dbf->Active());
  // A failed Open leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(DbfOpenTest, AutoCreateAsksFirst) {
  TScratchDir dir;
  const std::string file = dir.File("NEW.DBF");
  auto dbf = NewDbf(file);
  dbf->SetOpenMode(omAutoCreate);
  dbf->FieldDefs().Add("NAME", ftString, 10);
  int asked = 0;
  bool answer = false;
  // Counts how often the dataset asks before creating, and answers with whatever `answer` holds at
  // that moment.
  dbf->BeforeAutoCreate = [&](TDbf*, bool& doCreate) {
    ++asked;
    doCreate = answer;
  };

  // Declined: open, empty, no table behind it.
  dbf->Open();
  EXPECT_TRUE(dbf->Active());
  EXPECT_TRUE(dbf->IsEmpty());
  EXPECT_TRUE(dbf->Eof());
  EXPECT_EQ(dbf->RecordCount(), 0);
  EXPECT_EQ(dbf->RecNo(), 0);
  // When creation is declined, the dataset is active but has no file, and it refuses changes.
  EXPECT_FALSE(dbf->CanModify());
  EXPECT_EQ(dbf->DbfFile(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(file));
  dbf->Close();

  answer = true;
  dbf->Open();
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(std::filesystem::exists(file));
  dbf->Append();
  dbf->FieldByName("NAME")->SetAsString("first");
  dbf->Post();
  EXPECT_EQ(dbf->RecordCount(), 1);
  dbf->Close();

  // Present now: opened as it is, not asked again.
  dbf->Open();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(dbf->FieldByName("NAME")->AsString(), "first");
}

TEST(DbfOpenTest, TableWithoutRecordLengthIsRefusedSilently) {
  TScratchDir dir;
  const std::string file = dir.File("ZERO.DBF");
  TBytes bytes = BuildTable(0x03, {{"NAME", 'C', 5}}, {"abc"});
  // The header is otherwise valid, but its record length at byte 10 is set to 0.
  PutLE16(&bytes[10], 0);
  WriteFileBytes(file, bytes);
  auto dbf = NewDbf(file);
  EXPECT_THROW(dbf->Open(), EAbort);  // the silent exception: no message reaches the user
  EXPECT_FALSE(dbf->Active());
}

// A level-7 table whose driver name declares code page 999, which no system has.
TBytes UnknownCodePageTable() {
  TBytes bytes = BuildTable(0x04, {{"NAME", 'C', 5}}, {"caf\xe9"}, 0, kLevelDbase7);
  const char name[] = "DB999US0";
  // strlen leaves the terminating NUL out, so exactly the 8 name characters overwrite the header.
  std::memcpy(&bytes[32], name, std::strlen(name));
  return bytes;
}

TEST(DbfOpenTest, UnusableCodePageLeavesTheTableReadOnly) {
  TScratchDir dir;
  const std::string file = dir.File("CP.DBF");
  WriteFileBytes(file, UnknownCodePageTable());
  auto dbf = NewDbf(file);
  dbf->Open();
  EXPECT_EQ(dbf->TextTranslation(), ttNone);
  EXPECT_EQ(dbf->FieldByName("NAME")->AsString(), "caf\xe9");  // shown as stored
  EXPECT_FALSE(dbf->CanModify());
  try {
    dbf->Edit();
    FAIL() << "edited a table it cannot translate";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Dbf: Cannot modify a read-only dataset");
  }
  dbf->Close();

  // Actions and expected modes are paired by index. The event is offered laReadOnly each time, and
  // whatever action it picks makes the table writable.
  std::vector<TDbfLanguageAction> actions = {laForceANSI, laForceOEM, laDefault};
  std::vector<TDbfTextTranslation> modes = {ttAnsi, ttOem, ttAnsi};
  for (size_t i = 0; i < actions.size(); ++i) {
    // The handler captures `i` by reference, but it only runs inside this iteration's Open.
    dbf->OnLanguageWarning = [&](TDbf*, TDbfLanguageAction& action) {
      EXPECT_EQ(action, laReadOnly);
      action = actions[i];
    };
    dbf->Open();
    EXPECT_EQ(dbf->TextTranslation(), modes[i]) << i;
    EXPECT_TRUE(dbf->CanModify()) << i;
    dbf->Close();
  }
}

TEST(DbfOpenTest, UnknownFieldInFilterIsDroppedAtOpen) {
  TScratchDir dir;
  MakeTable(dir.File("F.DBF"), kPeople, {{"Ann", "30"}});
  auto dbf = NewDbf(dir.File("F.DBF"));
  dbf->SetFilterText("NOSUCH = 1");
  dbf->SetFiltered(true);
  dbf->Open();
  // An unknown field in the filter is dropped at Open rather than failing it, and the filter text
  // is cleared.
  EXPECT_EQ(dbf->Filter(), "");
  EXPECT_EQ(dbf->FieldByName("NAME")->AsString(), "Ann");
}

TEST(DbfOpenTest, MemoryStorageKeepsTheTableAcrossOpens) {
  TDbf dbf;
  dbf.SetStorage(stoMemory);
  dbf.FieldDefs().Add("NAME", ftString, 8);
  dbf.Open();  // no stream yet: created in memory
  ASSERT_NE(dbf.UserStream(), nullptr);
  for (const char* name : {"one", "two"}) {
    dbf.Append();
    dbf.FieldByName("NAME")->SetAsString(name);
    dbf.Post();
  }
  dbf.Close();
  // Close keeps the in-memory table, so reopening shows both rows.
  dbf.Open();
  EXPECT_EQ(Column(dbf, "NAME"), (std::vector<std::string>{"one", "two"}));
}

}  // namespace
