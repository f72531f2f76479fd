// Every writing operation of the dataset on a table with memos run through the fault loop
// (tests/engine/fault_loop.h) at the three memo file layouts. Prints how many fault points
// each operation has for each failure.
#include <gtest/gtest.h>

#include <string>

#include "engine/dbf.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/fault_loop.h"
#include "tests/engine/test_util.h"

namespace {

// Memos of one, two and four blocks, so that an edit can grow, shrink or keep a memo's blocks.
const TRows kRows = {{"r1", "1", std::string(100, 'a')},
                     {"r2", "2", std::string(700, 'b')},
                     {"r3", "3", std::string(1500, 'c')},
                     {"r4", "4", ""}};

void MakeStartTable(const std::string& fileName, int level) {
  MakeTable(fileName, {{"NAME", ftString, 10}, {"N", ftInteger}, {"NOTE", ftMemo}}, kRows, level);
  DeleteRecords(fileName, {3});
}

const TOperation kOperations[] = {
    {"Append", false,
     [](TDbf& dbf) {
       dbf.Append();
       SetFields(dbf, "new", "9", std::string(900, 'n'));
       dbf.Post();
     }},
    {"EditAndCommit", false,
     [](TDbf& dbf) {
       dbf.SetRecNo(1);
       dbf.Edit();
       SetFields(dbf, "edited", "10", std::string(60, 'e'));
       dbf.Post();
     }},
    {"Delete", false,
     [](TDbf& dbf) {
       dbf.SetRecNo(2);
       dbf.Delete();
     }},
    // The memo alone changes, growing from two blocks to three.
    {"MemoStore", false,
     [](TDbf& dbf) {
       dbf.SetRecNo(2);
       dbf.Edit();
       dbf.FieldByName("NOTE")->SetAsString(std::string(1200, 'm'));
       dbf.Post();
     }},
    {"Pack", true, [](TDbf& dbf) { dbf.PurgeDeleted(); }},
};

// The three memo file layouts: dBase III, dBase IV, FoxPro.
const int kLevels[] = {3, 4, 25};

using TFaultLoopParam = std::tuple<TOperation, TFailureKind, int>;

class FaultLoopTest : public ::testing::TestWithParam<TFaultLoopParam> {};

TEST_P(FaultLoopTest, EveryFaultPointLeavesTheOldOrTheNewTable) {
  const auto& [op, kind, level] = GetParam();
  TScratchDir dir;
  const std::string fileName = dir.File("FAULT.DBF");
  RunFaultLoop(op, kind, "level " + std::to_string(level) + " " + op.Name, fileName,
               [&] { MakeStartTable(fileName, level); });
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultLoopTest,
                         ::testing::Combine(::testing::ValuesIn(kOperations),
                                            ::testing::ValuesIn(kFailures),
                                            ::testing::ValuesIn(kLevels)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" +
                                  std::get<1>(info.param).Name + "_Level" +
                                  std::to_string(std::get<2>(info.param));
                         });

}  // namespace
