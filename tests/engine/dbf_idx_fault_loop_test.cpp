// The fault loop over the operations that write index files: appends (one that splits a page),
// edits and deletions on a table whose production MDX has several tags, making a tag,
// rebuilding the tags and packing the table. Prints how many fault points each operation has
// for each failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/dbf_idxfile.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/fault_loop.h"
#include "tests/engine/indexed_table.h"
#include "tests/engine/test_util.h"

namespace {

TIndexFile& Mdx(TDbf& dbf) { return dynamic_cast<TIndexFile&>(*dbf.DbfFile()->MdxFile()); }

const TOperation kIndexOperations[] = {
    {"AppendSplit", false, AppendBetweenNames},
    {"EditKeys", false, EditMovingKeys},
    {"DeleteIndexed", false, DeleteSecond},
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
