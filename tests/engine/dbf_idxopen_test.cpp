// Adding an index to a table: a tag of the production MDX (the file made and linked when the
// table has none), an NDX file of its own, a tag made anew, and the way back when the tag cannot
// be filled or the table cannot be held exclusive; then a pack that rebuilds every index, and a
// pack stopped at each of its steps that still leaves a table and indexes that agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_memo.h"
#include "engine/dbf_str.h"
#include "platform/rtl/sysutils.h"
#include "tests/engine/dbf_idx_test_util.h"
#include "tests/engine/dbf_table_maker.h"
#include "tests/engine/dying_os.h"
#include "tests/engine/test_util.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// PEOPLE.DBF with 120 records (every fifth deleted), a memo, and codes that repeat every 50.
class AddIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto table = CreateDbf(FFile, 4, {{"NAME", 'C', 16}, {"CITY", 'C', 10}, {"CODE", 'N', 6}, {"NOTES", 'M', 10}});
    static const char* cities[] = {"Rome", "Oslo", "Lima", "Kyiv", "Bern"};
    for (int i = 1; i <= 120; ++i) {
      AppendValues(*table, {"name" + std::to_string(i * 7919 % 97), cities[i % 5], std::to_string(i % 50),
                            i % 4 == 0 ? "memo " + std::to_string(i) : ""},
                   i % 5 == 0);
    }
  }
  std::unique_ptr<TDbfFile> Open(TAccessMode mode = amExclusiveOpen) { return OpenWithMemo(FFile, mode); }
  uint8_t MdxFlag() { return ReadFileBytes(FFile)[kDbfHeaderMdxFlag]; }
  std::vector<std::string> TagNames(TDbfFile& table) {
    std::vector<std::string> names;
    for (const auto& [name, index] : table.IndexNames()) names.push_back(name);
    return names;
  }

  TScratchDir FDir;
  std::string FFile = FDir.File("PEOPLE.DBF");
  std::string FMdx = FDir.File("PEOPLE.mdx");
};

TEST_F(AddIndexTest, ATagMakesAndLinksTheProductionIndex) {
  {
    auto table = Open();
    table->AddIndex("name", "name", 0, true);
    table->AddIndex("CITYNAME", "CITY+UPPER(NAME)", ixDescending, false);
    table->AddIndex("CITY", "CITY", ixUnique, false);
    EXPECT_EQ(TagNames(*table), (std::vector<std::string>{"NAME", "CITYNAME", "CITY"}));
    ExpectIndexesMatch(*table);
  }
  EXPECT_EQ(MdxFlag(), 1);
  auto table = Open(amReadOnly);
  EXPECT_EQ(TagNames(*table), (std::vector<std::string>{"NAME", "CITYNAME", "CITY"}));
  ExpectIndexesMatch(*table);
  TIndexFile& mdx = *IndexFileOf(*table, "NAME");
  EXPECT_EQ(mdx.TagOptions(1), ixDescending);
  for (const char* tag : {"NAME", "CITYNAME", "CITY"}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(PerlRecNos(FMdx, tag), RecNos(WalkTag(mdx, tag)));
  }
}

TEST_F(AddIndexTest, AnOpenTagIsUsedOrMadeAnew) {
  auto table = Open();
  table->AddIndex("KEY", "NAME", 0, true);
  table->AddIndex("KEY", "CITY", 0, false);  // there: used as it is
  EXPECT_EQ(IndexFileOf(*table, "KEY")->Tag(0).Expression, "NAME");
  table->AddIndex("KEY", "city", 0, true);  // made anew
  TIndexFile& mdx = *IndexFileOf(*table, "KEY");
  ASSERT_EQ(mdx.TagCount(), 1);
  EXPECT_EQ(mdx.Tag(0).Expression, "CITY");
  EXPECT_EQ(TagNames(*table), std::vector<std::string>{"KEY"});
  ExpectIndexesMatch(*table);
}

TEST_F(AddIndexTest, AnNdxFileIsAnIndexOfItsOwn) {
  const std::string ndx = FDir.File("CODE.NDX");
  {
    auto table = Open();
    table->AddIndex(ndx, "CODE", 0, true);
    EXPECT_EQ(TagNames(*table), std::vector<std::string>{ndx});
    ExpectIndexesMatch(*table);
    AppendValues(*table, {"late", "Rome", "7", ""});
    ExpectIndexesMatch(*table);
  }
  EXPECT_EQ(MdxFlag(), 0) << "an NDX file is no production index";
  auto table = Open();
  EXPECT_TRUE(table->IndexFiles().empty());
  table->AddIndex(ndx, "", 0, false);  // opened by name, as an index definition does
  ExpectIndexesMatch(*table);
  EXPECT_EQ(PerlRecNos(ndx), RecNos(WalkTag(*IndexFileOf(*table, ndx))));
  table->AddIndex(FDir.File("NONE.NDX"), "", 0, false);  // missing, nothing to make it from
  EXPECT_EQ(table->IndexFiles().size(), 1u);
}

// A distinct tag over repeating codes cannot be filled: the tag is taken out again, a file
// made for it deleted, and the table's header stays as it was.
TEST_F(AddIndexTest, AFailedTagLeavesNothingBehind) {
  auto table = Open();
  const std::string violation = Format(STRING_KEY_VIOLATION, "CODE", 1, "1");
  EXPECT_EQ(ErrorOf([&] { table->AddIndex("CODE", "CODE", ixPrimary, true); }), violation);
  EXPECT_TRUE(table->IndexFiles().empty());
  EXPECT_FALSE(fs::exists(FMdx));
  EXPECT_EQ(ErrorOf([&] { table->AddIndex(FDir.File("CODE.NDX"), "CODE", ixPrimary, true); }),
            Format(STRING_KEY_VIOLATION, FDir.File("CODE.NDX"), 1, "1"));
  EXPECT_FALSE(fs::exists(FDir.File("CODE.NDX")));

  table->AddIndex("NAME", "NAME", 0, true);
  const TBytes mdx = ReadFileBytes(FMdx);
  EXPECT_EQ(ErrorOf([&] { table->AddIndex("CODE", "CODE", ixPrimary, true); }), violation);
  EXPECT_EQ(TagNames(*table), std::vector<std::string>{"NAME"});
  EXPECT_EQ(IndexFileOf(*table, "NAME")->TagCount(), 1);
  table.reset();
  EXPECT_EQ(MdxFlag(), 1);
  table = Open();
  EXPECT_EQ(TagNames(*table), std::vector<std::string>{"NAME"});
  ExpectIndexesMatch(*table);
}

TEST_F(AddIndexTest, ASharedTableIsHeldExclusiveForTheTag) {
  auto table = Open(amSharedOpen);
  {
    auto other = Open(amSharedOpen);
    EXPECT_EQ(ErrorOf([&] { table->AddIndex("NAME", "NAME", 0, true); }), STRING_NEED_EXCLUSIVE_ACCESS);
    EXPECT_TRUE(table->IndexFiles().empty());
    EXPECT_FALSE(fs::exists(FMdx));
  }
  table->AddIndex("NAME", "NAME", 0, true);
  EXPECT_EQ(table->Mode(), amSharedOpen);
  ASSERT_EQ(table->IndexFiles().size(), 1u);
  EXPECT_EQ(table->IndexFiles().front()->Mode(), amSharedOpen);
  AppendValues(*table, {"shared", "Oslo", "3", ""});
  ExpectIndexesMatch(*table);
}

TEST_F(AddIndexTest, TheTagAfterTheLastOneAFileHoldsIsRefused) {
  auto table = Open();
  for (int i = 0; i < kMaxMdxTags; ++i) table->AddIndex(Format("T%d", i), "CITY", 0, true);
  const TBytes mdx = ReadFileBytes(FMdx);
  EXPECT_EQ(ErrorOf([&] { table->AddIndex("ONEMORE", "NAME", 0, true); }), STRING_TOO_MANY_INDEXES);
  EXPECT_EQ(ReadFileBytes(FMdx), mdx);
  EXPECT_EQ(IndexFileOf(*table, "T0")->TagCount(), kMaxMdxTags);
}

// ---- Pack ----

TEST_F(AddIndexTest, PackRebuildsEveryIndexOverThePackedRecords) {
  const std::string ndx = FDir.File("CITY.NDX");
  {
    auto table = Open();
    table->AddIndex("NAME", "NAME", 0, true);
    table->AddIndex("ONCE", "NAME+CITY+STR(CODE)", ixPrimary, true);  // deleted records are out of it
    table->AddIndex("CITY", "CITY", ixUnique, true);
    table->AddIndex(ndx, "UPPER(NAME)+CITY", 0, true);
    table->PackFile();
    EXPECT_EQ(table->CountRecords(), 96);
    ExpectIndexesMatch(*table);
    AppendValues(*table, {"after", "Doha", "77", ""});
    ExpectIndexesMatch(*table);
  }
  EXPECT_EQ(FilesIn(FDir.Path()),
            (std::vector<std::string>{"CITY.NDX", "PEOPLE.DBF", "PEOPLE.DBT", "PEOPLE.mdx"}))
      << "no copy or journal is left";
  EXPECT_EQ(MdxFlag(), 1);
  auto table = Open(amReadOnly);
  table->AddIndex(ndx, "", 0, false);
  ExpectIndexesMatch(*table);
  TIndexFile& mdx = *IndexFileOf(*table, "NAME");
  for (const char* tag : {"NAME", "ONCE", "CITY"}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(PerlRecNos(FMdx, tag), RecNos(WalkTag(mdx, tag)));
  }
  EXPECT_EQ(PerlRecNos(ndx), RecNos(WalkTag(*IndexFileOf(*table, ndx))));
  // The rebuilt MDX names the table it belongs to, not the copy it was made beside.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ReadFileBytes(FMdx).data()) + 4), "PEOPLE");
}

// A pack stopped dead at each of its file-system calls in turn: the table opens with its old
// records or the packed ones, and every index agrees with what it opened with.
TEST_F(AddIndexTest, APackStoppedAtAnyStepLeavesTableAndIndexesAgreeing) {
  const std::string ndx = FDir.File("CITY.NDX");
  {
    auto table = Open();
    table->AddIndex("NAME", "NAME", 0, true);
    table->AddIndex("ONCE", "NAME+CITY+STR(CODE)", ixPrimary, true);
    table->AddIndex(ndx, "CITY", 0, true);
  }
  const std::vector<std::string> names = {"CITY.NDX", "PEOPLE.DBF", "PEOPLE.DBT", "PEOPLE.mdx"};
  std::map<std::string, TBytes> original;
  for (const std::string& name : names) original[name] = ReadFileBytes(FDir.File(name));
  const int steps = StopAtEveryStep(
      [&] {
        for (const std::string& name : FilesIn(FDir.Path())) fs::remove(FDir.File(name));
        for (const auto& [name, bytes] : original) WriteFileBytes(FDir.File(name), bytes);
      },
      [&](DyingOs& os) {
        auto table = Open();
        table->AddIndex(ndx, "", 0, false);
        TOsServicesOverride use(os);
        table->PackFile();
      },
      [&](bool completed) {
        auto table = Open();
        table->AddIndex(ndx, "", 0, false);
        const int32_t count = table->CountRecords();
        EXPECT_TRUE(count == 120 || count == 96) << count;
        if (completed) {
          EXPECT_EQ(count, 96);
        }
        EXPECT_EQ(table->IndexFiles().size(), 2u);
        ExpectIndexesMatch(*table);
      });
  EXPECT_GT(steps, 20) << "the pack was stopped at every one of its steps";
}

}  // namespace
