// TDbf in index order: choosing the index (IndexName, IndexFieldNames), the definitions the
// production MDX adds, walking and record numbers, edits through the dataset that keep every
// open index right, and Locate through an index.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/dbf.h"
#include "engine/dbf_idxfile.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

const TRows kNames = {{"Mina", "1"}, {"Ali", "2"}, {"Sara", "3"}, {"Babak", "4"}, {"Ali", "5"}, {"Omid", "6"}};

class DbfIndexOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileName = Folder.File("people.dbf");
    std::unique_ptr<TDbf> dbf = NewDbf(FileName);
    for (const auto& [name, type, size] : {std::tuple{"NAME", ftString, 10}, std::tuple{"N", ftInteger, 0}})
      dbf->FieldDefs().Add(name, type, size);
    TDbfIndexDef& byName = dbf->IndexDefs().Add();
    byName.SetIndexFile("byname");
    byName.SetSortField("name");
    TDbfIndexDef& byNumber = dbf->IndexDefs().Add();
    byNumber.SetIndexFile("number.ndx");
    byNumber.SetSortField("N");
    dbf->CreateTableFile();
    dbf->Open();
    for (const auto& row : kNames) {
      dbf->Append();
      dbf->FieldByName("NAME")->SetAsString(row[0]);
      dbf->FieldByName("N")->SetAsString(row[1]);
      dbf->Post();
    }
    dbf->Close();
    Dbf = NewDbf(FileName);
    TDbfIndexDef& ndx = Dbf->IndexDefs().Add();
    ndx.SetIndexFile("number.ndx");
    ndx.SetSortField("N");
  }

  // Every tag of every open index agrees with the table.
  void ExpectIndexesSound() {
    TDbfFile& table = *Dbf->DbfFile();
    for (const auto& index : table.IndexFiles()) {
      auto& file = dynamic_cast<TIndexFile&>(*index);
      for (int t = 0; t < file.TagCount(); ++t) {
        const TIndexTag& tag = file.Tag(t);
        std::vector<std::pair<std::vector<uint8_t>, int32_t>> expected, found;
        std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
        for (int32_t n = 1; n <= table.CountRecords(); ++n) {
          ASSERT_EQ(table.ReadRecordAt(n, record.data()), table.RecordSize());
          if (TIndexFile::TakesPart(tag, record.data())) expected.emplace_back(file.RecordKey(tag, record.data()), n);
        }
        TTagTree tree(file, tag);
        tree.First();
        while (tree.Next()) found.emplace_back(std::vector<uint8_t>(tree.Key(), tree.Key() + tag.Geometry.KeyLength), tree.RecNo());
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << tag.Name;
      }
    }
  }

  TScratchDir Folder;
  std::string FileName;
  std::unique_ptr<TDbf> Dbf;
};

TEST_F(DbfIndexOrderTest, WalksInTheOrderOfTheChosenIndex) {
  Dbf->SetIndexName("BYNAME");
  Dbf->Open();
  EXPECT_EQ(Column(*Dbf, "NAME"), (std::vector<std::string>{"Ali", "Ali", "Babak", "Mina", "Omid", "Sara"}));
  EXPECT_EQ(WalkForward(*Dbf), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(WalkBackward(*Dbf), (std::vector<int>{6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(Dbf->RecordCount(), 6);
  Dbf->Last();
  EXPECT_EQ(Dbf->PhysicalRecNo(), 3);

  Dbf->SetIndexName("number.ndx");
  EXPECT_EQ(Column(*Dbf, "N"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(DbfIndexOrderTest, ChangingTheIndexKeepsTheCurrentRecord) {
  Dbf->Open();
  Dbf->SetRecNo(3);  // Sara
  Dbf->SetIndexName("byname");
  EXPECT_EQ(Dbf->PhysicalRecNo(), 3);
  EXPECT_EQ(Dbf->RecNo(), 6);
  Dbf->SetIndexName("");
  EXPECT_EQ(Dbf->PhysicalRecNo(), 3);
  EXPECT_EQ(Dbf->RecNo(), 3);
}

TEST_F(DbfIndexOrderTest, NamesAndExpressionsChooseIndexes) {
  Dbf->Open();
  // The production MDX's tag joined the definitions at open; it leaves them at close.
  const TDbfIndexDef* tag = Dbf->IndexDefs().GetIndexByName("BYNAME");
  ASSERT_NE(tag, nullptr);
  EXPECT_TRUE(tag->FromProductionIndex);
  EXPECT_EQ(tag->SortField(), "NAME");

  Dbf->SetIndexFieldNames("name");
  EXPECT_EQ(Dbf->IndexName(), "BYNAME");
  EXPECT_EQ(Dbf->IndexFieldNames(), "NAME");
  Dbf->SetIndexFieldNames("NOSUCH");
  EXPECT_EQ(Dbf->IndexName(), "");
  Dbf->SetIndexName("NOSUCH");
  EXPECT_EQ(Dbf->IndexName(), "");
  EXPECT_EQ(Column(*Dbf, "N"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));

  Dbf->Close();
  EXPECT_EQ(Dbf->IndexDefs().GetIndexByName("BYNAME"), nullptr);
  EXPECT_NE(Dbf->IndexDefs().GetIndexByName("number.ndx"), nullptr);
}

TEST_F(DbfIndexOrderTest, EditsThroughTheDatasetKeepEveryIndexRight) {
  Dbf->SetIndexName("BYNAME");
  Dbf->Open();
  Dbf->Append();
  Dbf->FieldByName("NAME")->SetAsString("Kaveh");
  Dbf->FieldByName("N")->SetAsString("0");
  Dbf->Post();
  EXPECT_EQ(Dbf->PhysicalRecNo(), 7);
  EXPECT_EQ(Dbf->RecNo(), 4);
  ExpectIndexesSound();

  ASSERT_TRUE(Dbf->Locate("NAME", TVariant("Mina"), 0));
  Dbf->Edit();
  Dbf->FieldByName("NAME")->SetAsString("Zahra");
  Dbf->Post();
  EXPECT_EQ(Dbf->PhysicalRecNo(), 1);
  EXPECT_EQ(Dbf->RecNo(), 7);
  ExpectIndexesSound();
  EXPECT_EQ(Column(*Dbf, "NAME"), (std::vector<std::string>{"Ali", "Ali", "Babak", "Kaveh", "Omid", "Sara", "Zahra"}));

  ASSERT_TRUE(Dbf->Locate("NAME", TVariant("Babak"), 0));
  Dbf->Delete();
  ExpectIndexesSound();
  EXPECT_EQ(Column(*Dbf, "NAME"), (std::vector<std::string>{"Ali", "Ali", "Kaveh", "Omid", "Sara", "Zahra"}));

  Dbf->Close();
  Dbf->SetIndexName("BYNAME");
  Dbf->RequestExclusive();
  Dbf->Open();
  Dbf->PurgeDeleted();
  ExpectIndexesSound();
  EXPECT_EQ(Dbf->IndexName(), "BYNAME");
  EXPECT_EQ(Column(*Dbf, "NAME"), (std::vector<std::string>{"Ali", "Ali", "Kaveh", "Omid", "Sara", "Zahra"}));
}

TEST_F(DbfIndexOrderTest, LocateSearchesThroughAnIndexOfItsKeyFields) {
  Dbf->Open();
  struct {
    const char* Fields;
    TVariant Value;
    TLocateOptions Options;
    int Found;  // physical record number; 0: not found
  } cases[] = {
      {"NAME", TVariant("Sara"), 0, 3},
      {"NAME", TVariant("Sa"), loPartialKey, 3},
      {"NAME", TVariant("Sa"), 0, 0},
      {"NAME", TVariant("Ali"), 0, 2},
      {"N", TVariant(int64_t{4}), 0, 4},
      {"N", TVariant(int64_t{40}), 0, 0},
  };
  for (const auto& c : cases) {
    Dbf->First();
    EXPECT_EQ(Dbf->Locate(c.Fields, c.Value, c.Options), c.Found != 0) << c.Value.AsString();
    EXPECT_EQ(Dbf->PhysicalRecNo(), c.Found ? c.Found : 1) << c.Value.AsString();
  }
  // A deleted record at the key is passed over; the next entry answers only with the same key.
  ASSERT_TRUE(Dbf->Locate("NAME", TVariant("Ali"), 0));
  Dbf->Delete();
  ASSERT_TRUE(Dbf->Locate("NAME", TVariant("Ali"), 0));
  EXPECT_EQ(Dbf->PhysicalRecNo(), 5);
  Dbf->Delete();
  EXPECT_FALSE(Dbf->Locate("NAME", TVariant("Ali"), 0));
}

}  // namespace
