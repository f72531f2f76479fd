// The fault loop over the operations that write index files: appends (one that splits a page),
// edits and deletions on a table whose production MDX has several tags, making a tag,
// rebuilding the tags and packing the table. Prints how many fault points each operation has
// for each failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/dbf_idxfile.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/fault_loop.h"
#include "tests/engine/test_util.h"

namespace {

// Names wide enough that a page of the NAME tag holds few keys: 40 records fill several.
constexpr int kNameWidth = 60;
constexpr int kRecords = 40;

std::string NameOf(int i) { return "name" + std::to_string(1000 + i * 7 % kRecords); }

// INDEXED.DBF: records with a memo now and then, the third deleted; tags over the name, the
// number and, distinct, the upper-case name (a deleted record leaves that one).
void MakeIndexedTable(const std::string& fileName) {
  TRows rows;
  for (int i = 1; i <= kRecords; ++i)
    rows.push_back({NameOf(i), std::to_string(i * 37 % 101), i % 4 == 1 ? std::string(100 * i, 'a' + i % 26) : ""});
  MakeTable(fileName, {{"NAME", ftString, kNameWidth}, {"N", ftInteger}, {"NOTE", ftMemo}}, rows);
  std::unique_ptr<TDbf> dbf = NewDbf(fileName);
  dbf->SetExclusive(true);
  dbf->Open();
  dbf->DbfFile()->AddIndex("NAME", "NAME", 0, true);
  dbf->DbfFile()->AddIndex("N", "N", ixDescending, true);
  dbf->DbfFile()->AddIndex("UNAME", "UPPER(NAME)", ixPrimary, true);
  dbf->Close();
  DeleteRecords(fileName, {3});
}

TIndexFile& Mdx(TDbf& dbf) { return dynamic_cast<TIndexFile&>(*dbf.DbfFile()->MdxFile()); }

const TOperation kIndexOperations[] = {
    // Between two names in the middle of the NAME tag, whose pages the rebuild left full.
    {"AppendSplit", false,
     [](TDbf& dbf) {
       dbf.Append();
       SetFields(dbf, "name1020a", "55", std::string(900, 'n'));
       dbf.Post();
     }},
    {"EditKeys", false,
     [](TDbf& dbf) {
       dbf.SetRecNo(1);
       dbf.Edit();
       SetFields(dbf, "edited", "99", std::string(60, 'e'));
       dbf.Post();
     }},
    {"DeleteIndexed", false,
     [](TDbf& dbf) {
       dbf.SetRecNo(2);
       dbf.Delete();
     }},
    {"AddTag", true, [](TDbf& dbf) { dbf.DbfFile()->AddIndex("NUMNAME", "STR(N,10)+NAME", 0, true); }},
    {"RebuildTags", true,
     [](TDbf& dbf) {
       for (int i = 0; i < Mdx(dbf).TagCount(); ++i) Mdx(dbf).RebuildTag(i);
     },
     false},
    {"PackIndexed", true, [](TDbf& dbf) { dbf.PurgeDeleted(); }},
};

// The append is the insert that splits a page: the MDX takes a new page for it.
TEST(IndexFaultLoopTest, TheAppendSplitsAPage) {
  TScratchDir dir;
  const std::string fileName = dir.File("INDEXED.DBF");
  MakeIndexedTable(fileName);
  const std::string mdx = dir.File("INDEXED.mdx");
  const auto before = std::filesystem::file_size(mdx);
  {
    std::unique_ptr<TDbf> dbf = NewDbf(fileName);
    dbf->Open();
    kIndexOperations[0].Run(*dbf);
    dbf->Close();
  }
  EXPECT_GT(std::filesystem::file_size(mdx), before);
}

using TIndexFaultLoopParam = std::tuple<TOperation, TFailureKind>;

class IndexFaultLoopTest : public ::testing::TestWithParam<TIndexFaultLoopParam> {};

TEST_P(IndexFaultLoopTest, EveryFaultPointLeavesTheOldOrTheNewTableAndSoundIndexes) {
  const auto& [op, kind] = GetParam();
  TScratchDir dir;
  const std::string fileName = dir.File("INDEXED.DBF");
  RunFaultLoop(op, kind, op.Name, fileName, [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) std::filesystem::remove(entry.path());
    MakeIndexedTable(fileName);
  });
}

INSTANTIATE_TEST_SUITE_P(Operations, IndexFaultLoopTest,
                         ::testing::Combine(::testing::ValuesIn(kIndexOperations), ::testing::ValuesIn(kIndexFailures)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

}  // namespace
