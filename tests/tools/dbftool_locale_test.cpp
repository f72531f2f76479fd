// dbftool and a table's language driver: the driver a new table records (create --language),
// and a production index another program rewrote for its own driver, which no write drops
// without being told what to do with it.
#include "tests/tools/dbftool_test_util.h"

namespace dbftool_test {
namespace {

constexpr size_t kLanguageByte = 29;     // table header: language driver id
constexpr size_t kIndexLinkByte = 28;    // table header: production index present
constexpr size_t kMdxLanguageByte = 31;  // MDX header: the driver the file was made for

uint8_t ByteAt(const fs::path& file, size_t offset) { return static_cast<uint8_t>(ReadFile(file).at(offset)); }

void PutByte(const fs::path& file, size_t offset, uint8_t value) {
  std::string bytes = ReadFile(file);
  bytes.at(offset) = static_cast<char>(value);
  WriteFile(file, bytes);
}

// ---- create --language ----

// `dbftool create TABLE --field NAME:C:10` and the options given.
TRun CreateWith(const fs::path& table, const std::vector<std::string>& options) {
  std::vector<std::string> args = {"create", table.string(), "--field", "NAME:C:10"};
  args.insert(args.end(), options.begin(), options.end());
  return Dbftool(args);
}

TEST(DbftoolLanguage, CreateRecordsTheDriverNamedByNameOrId) {
  struct TCase {
    std::vector<std::string> Options;
    uint8_t Id;  // byte 29 as Debian's dbfread reads it
  };
  const TCase cases[] = {
      {{}, 0x37},  // the default, as before
      {{"--language", "DBWINUS0"}, 0x57},
      {{"--language", "dbwinus0"}, 0x57},
      {{"--language", "87"}, 0x57},
      {{"--language", "0x1B"}, 0x1B},
      {{"--language", "DB866RU0"}, 0x26},
      {{"--language", "FOXDEWIN", "--level", "25"}, 0x61},
  };
  for (const TCase& c : cases) {
    TTempFolder folder;
    const fs::path table = folder / "t.dbf";
    const TRun run = CreateWith(table, c.Options);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Dbfread(table)["language_driver"], c.Id) << c.Options.back();
  }
}

TEST(DbftoolLanguage, ALevel7TableRecordsTheDriversName) {
  TTempFolder folder;
  const fs::path table = folder / "t.dbf";
  ASSERT_EQ(Dbftool({"create", table.string(), "--level", "7", "--field", "NAME:C:10", "--language", "DB437DE0"}).Status, 0);
  EXPECT_EQ(ReadFile(table).substr(32, 9), std::string("DB437DE0\0", 9));
  EXPECT_EQ(ParseJson(Dbftool({"info", table.string()}))["code_page"], 437);
}

TEST(DbftoolLanguage, CreateRefusesADriverItCannotRecord) {
  struct TCase {
    std::vector<std::string> Options;
    std::string Error;  // the start of the message
  };
  const TCase cases[] = {
      {{"--language", "DB999XX0"},
       "dbftool: Language driver \"DB999XX0\" is unknown; the known ones are DB865DA0, DB437NL0, DB850NL0, "},
      {{"--language", "0x7E"}, "dbftool: Language driver \"0x7E\" is unknown; the known ones are "},
      {{"--language", "DBWINUS0", "--level", "3"},
       "dbftool: A level-3 table records no language driver; choose level 4, 7 or 25.\n"},
      // Its code page and country name another driver at level 7.
      {{"--language", "DB932JP0", "--level", "7"},
       "dbftool: A level-7 table cannot record language driver DB932JP0 (0x13).\n"},
  };
  for (const TCase& c : cases) {
    TTempFolder folder;
    const fs::path table = folder / "t.dbf";
    const TRun run = CreateWith(table, c.Options);
    EXPECT_EQ(run.Status, 1) << c.Options[1];
    EXPECT_EQ(run.Err.substr(0, c.Error.size()), c.Error);
    EXPECT_FALSE(fs::exists(table)) << c.Options[1];
  }
}

// ---- A production index made for another driver ----

// A DB850US0 table with a production index of two tags, whose MDX header another program then
// gave its own driver, DB437US0, as Xbase64 does.
class DbftoolLocaleMismatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Dbftool({"create", FTable.string(), "--language", "DB850US0", "--field", "NAME:C:12", "--field",
                       "CODE:N:4"})
                  .Status,
              0);
    for (const char* name : {"zebra", "Apple", "apple", "Mango"})
      ASSERT_EQ(Dbftool({"append", FTable.string(), std::string("NAME=") + name, "CODE=1"}).Status, 0);
    ASSERT_EQ(Dbftool({"index", "create", FTable.string(), "--tag", "NAME", "--expr", "NAME"}).Status, 0);
    ASSERT_EQ(Dbftool({"index", "create", FTable.string(), "--tag", "CODE", "--expr", "CODE"}).Status, 0);
    PutByte(FMdx, kMdxLanguageByte, 0x1B);
  }

  TTempFolder FFolder;
  fs::path FTable = FFolder / "people.dbf";
  fs::path FMdx = FFolder / "people.mdx";
  const std::string FMismatch =
      "Index \"people.mdx\" was made for language driver DB437US0 (0x1B), not the table's DB850US0 (0x37).";
};

TEST_F(DbftoolLocaleMismatch, EveryWriteIsRefusedNamingBothDriversAndTheChoices) {
  const std::string table0 = ReadFile(FTable), mdx0 = ReadFile(FMdx);
  const std::vector<std::vector<std::string>> writes = {
      {"append", FTable.string(), "NAME=Kiwi"},
      {"set", FTable.string(), "1", "NAME=Kiwi"},
      {"delete", FTable.string(), "1"},
      {"pack", FTable.string()},
      {"index", "create", FTable.string(), "--tag", "UNAME", "--expr", "UPPER(NAME)"},
  };
  for (const auto& write : writes) {
    const TRun run = Dbftool(write);
    EXPECT_EQ(run.Status, 1) << write[0];
    EXPECT_EQ(run.Err, "dbftool: " + FMismatch +
                           " Choose --locale-mismatch rebuild (its tags rebuilt in the table's order), binary (kept, "
                           "keys compared as bytes) or drop (deleted).\n")
        << write[0];
    EXPECT_EQ(ReadFile(FTable), table0) << write[0];
    EXPECT_EQ(ReadFile(FMdx), mdx0) << write[0];
  }
  // Reading needs no answer; the index is left out.
  EXPECT_EQ(ParseJson(Dbftool({"dump", FTable.string()})).size(), 4u);
}

TEST_F(DbftoolLocaleMismatch, CheckReportsTheMismatch) {
  const TRun run = Dbftool({"index", "check", FTable.string()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(json::parse(run.Out, nullptr, false),
            (json{{"ok", false}, {"file", "people.mdx"}, {"problem", FMismatch}}));
  // The tags can still be looked at.
  EXPECT_EQ(ParseJson(Dbftool({"index", "list", FTable.string()})).size(), 2u);
}

TEST_F(DbftoolLocaleMismatch, EachChoiceLetsTheWriteThroughAndLeavesTheIndexAsSaid) {
  struct TCase {
    const char* Choice;
    bool Linked;         // the table links the index afterwards (and the file is there)
    uint8_t MdxLanguage; // the MDX header's driver afterwards
  };
  const TCase cases[] = {{"rebuild", true, 0x37}, {"binary", true, 0x1B}, {"drop", false, 0}};
  const std::string table0 = ReadFile(FTable), mdx0 = ReadFile(FMdx);
  for (const TCase& c : cases) {
    WriteFile(FTable, table0);
    WriteFile(FMdx, mdx0);
    const TRun run = Dbftool({"append", FTable.string(), "--locale-mismatch", c.Choice, "NAME=banana", "CODE=2"});
    ASSERT_EQ(run.Status, 0) << c.Choice << ": " << run.Err;
    EXPECT_EQ(ByteAt(FTable, kIndexLinkByte), c.Linked ? 1 : 0) << c.Choice;
    EXPECT_EQ(fs::exists(FMdx), c.Linked) << c.Choice;
    if (c.Linked) EXPECT_EQ(ByteAt(FMdx, kMdxLanguageByte), c.MdxLanguage) << c.Choice;
    EXPECT_EQ(Dbfread(FTable)["records"].size(), 5u) << c.Choice;
  }
  // After the rebuild (the first case) the index is the table's again: in its order, whole.
  WriteFile(FTable, table0);
  WriteFile(FMdx, mdx0);
  ASSERT_EQ(Dbftool({"append", FTable.string(), "--locale-mismatch", "rebuild", "NAME=banana", "CODE=2"}).Status, 0);
  const json report = ParseJson(Dbftool({"index", "check", FTable.string()}));
  EXPECT_EQ(report["ok"], true) << report;
  EXPECT_EQ(ParseJson(Dbftool({"append", FTable.string(), "NAME=fig"})).get<int>(), 6);
}

TEST_F(DbftoolLocaleMismatch, IndexRebuildMendsIt) {
  ASSERT_EQ(Dbftool({"index", "rebuild", FTable.string()}).Status, 0);
  EXPECT_EQ(ByteAt(FMdx, kMdxLanguageByte), 0x37);
  const json report = ParseJson(Dbftool({"index", "check", FTable.string()}));
  EXPECT_EQ(report["ok"], true) << report;
  // DB850US0's order puts the two apples together, before "Mango" and "zebra".
  std::vector<int> recNos;
  for (const json& entry : ParseJson(Dbftool({"index", "keys", FTable.string(), "--tag", "NAME"})))
    recNos.push_back(entry["recno"].get<int>());
  EXPECT_EQ(recNos.size(), 4u);
  EXPECT_EQ(recNos.back(), 1);
}

}  // namespace
}  // namespace dbftool_test
