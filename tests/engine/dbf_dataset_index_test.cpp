// TDbf in index order: choosing the index (IndexName, IndexFieldNames), the definitions the
// production MDX adds, walking and record numbers, edits through the dataset that keep every
// open index right, a walk that keeps its place while another process changes the index, and
// Locate and Lookup through an index.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/dbf.h"
#include "engine/dbf_idxfile.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/dbf_idx_test_util.h"
#include "tests/engine/test_util.h"

namespace {

// Six people whose N equals their record number; "Ali" is records 2 and 5, for tests of equal
// keys.
const TRows kNames = {{"Mina", "1"}, {"Ali", "2"}, {"Sara", "3"}, {"Babak", "4"}, {"Ali", "5"}, {"Omid", "6"}};

// The table gets a production tag BYNAME and the file number.ndx. Only number.ndx is declared
// here; BYNAME joins the definitions when the table is opened.
class DbfIndexOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileName = Folder.File("people.dbf");
    MakeTable(FileName, {{"NAME", ftString, 10}, {"N", ftInteger}}, kNames, kLevelDbase4,
              {{"byname", "name"}, {"number.ndx", "N"}});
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
          // Every record must read back at full length before its key is made.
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

// In index order RecNo is the position in the tag, so the walks give 1 to 6. Sara, physical record
// 3, is the last of six.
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

// Sara keeps the cursor: sixth in name order, third with no index.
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

  // Field names are matched without regard to case, and the stored value comes back in upper case.
  Dbf->SetIndexFieldNames("name");
  EXPECT_EQ(Dbf->IndexName(), "BYNAME");
  EXPECT_EQ(Dbf->IndexFieldNames(), "NAME");
  // An unknown field list or index name leaves no index, so the walk is in physical order.
  Dbf->SetIndexFieldNames("NOSUCH");
  EXPECT_EQ(Dbf->IndexName(), "");
  Dbf->SetIndexName("NOSUCH");
  EXPECT_EQ(Dbf->IndexName(), "");
  EXPECT_EQ(Column(*Dbf, "N"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));

  Dbf->Close();
  EXPECT_EQ(Dbf->IndexDefs().GetIndexByName("BYNAME"), nullptr);
  EXPECT_NE(Dbf->IndexDefs().GetIndexByName("number.ndx"), nullptr);
}

// Kaveh is appended as physical 7 and lands fourth by name. Mina, renamed Zahra, moves from fourth
// place to seventh.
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
  // Exclusive is requested while the table is closed, so the open itself is exclusive, as
  // PurgeDeleted needs.
  Dbf->SetIndexName("BYNAME");
  Dbf->RequestExclusive();
  Dbf->Open();
  Dbf->PurgeDeleted();
  ExpectIndexesSound();
  EXPECT_EQ(Dbf->IndexName(), "BYNAME");
  EXPECT_EQ(Column(*Dbf, "NAME"), (std::vector<std::string>{"Ali", "Ali", "Kaveh", "Omid", "Sara", "Zahra"}));
}

// No index is chosen, so First means physical record 1. A failed Locate leaves the cursor there.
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
  // With record 2 deleted, the next Ali entry answers.
  EXPECT_EQ(Dbf->PhysicalRecNo(), 5);
  Dbf->Delete();
  EXPECT_FALSE(Dbf->Locate("NAME", TVariant("Ali"), 0));
}

TEST_F(DbfIndexOrderTest, AWalkKeepsItsPlaceWhileAnotherProcessChangesTheIndex) {
  // The 150 appends alternate Bb and Aa, 75 each. Aa sorts before Babak and Bb after it, so the
  // walk meets 75 Bb before Mina, Omid and Sara.
  const auto WithBs = [] {
    std::vector<std::string> names(75, "Bb");
    names.insert(names.end(), {"Mina", "Omid", "Sara"});
    return names;
  };
  // Each case: what the other process does while this dataset stands on Babak (record 4), and
  // the names the walk then meets from there on.
  const struct {
    const char* What;
    std::function<void(TDbf&)> Change;
    std::vector<std::string> After;
  } cases[] = {
      {"a key right after the current one", [](TDbf& other) {
         other.Append();
         other.FieldByName("NAME")->SetAsString("Bahram");
         other.Post();
       }, {"Bahram", "Mina", "Omid", "Sara"}},
      {"enough keys to split the current leaf", [](TDbf& other) {
         for (int i = 0; i < 150; ++i) {
           other.Append();
           other.FieldByName("NAME")->SetAsString(i % 2 ? "Aa" : "Bb");
           other.Post();
         }
       }, WithBs()},
      {"the next record's key moved before the current one", [](TDbf& other) {
         ASSERT_TRUE(other.Locate("NAME", TVariant("Mina"), 0));
         other.Edit();
         other.FieldByName("NAME")->SetAsString("Aaa");
         other.Post();
       }, {"Omid", "Sara"}},
      {"the current record's key moved on", [](TDbf& other) {
         ASSERT_TRUE(other.Locate("NAME", TVariant("Babak"), 0));
         other.Edit();
         other.FieldByName("NAME")->SetAsString("Nader");
         other.Post();
       }, {"Omid", "Sara"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // The dataset is released before its files are removed; then SetUp rebuilds the table, its
    // indexes and the dataset for each case.
    Dbf.reset();
    std::filesystem::remove_all(Folder.Path());
    std::filesystem::create_directories(Folder.Path());
    SetUp();
    Dbf->SetIndexName("BYNAME");
    Dbf->Open();
    ASSERT_TRUE(Dbf->Locate("NAME", TVariant("Babak"), 0));
    std::unique_ptr<TDbf> other = NewDbf(FileName);
    other->Open();
    c.Change(*other);
    // The other open closes before the walk, so every change is in the files.
    other->Close();
    std::vector<std::string> after;
    // The walk starts from the record after Babak. Once Babak is renamed Nader, it goes on after
    // Nader and skips Mina, which now sorts before it.
    for (Dbf->Next(); !Dbf->Eof(); Dbf->Next()) after.push_back(Dbf->FieldByName("NAME")->AsString());
    EXPECT_EQ(after, c.After);
    // A walk that starts over counts what is there now.
    Dbf->First();
    EXPECT_EQ(Dbf->RecordCount(), Dbf->DbfFile()->CountRecords());
    Dbf->Close();
  }
}

TEST_F(DbfIndexOrderTest, LookupThroughAnIndexAnswersAsTheWalkDoes) {
  // An edit puts record 2 (Ali, 2) after record 5 (Ali, 5) in the tag.
  Dbf->Open();
  // Writing Reza and then Ali back gives record 2 a new place in the tag, after record 5.
  for (const char* name : {"Reza", "Ali"}) {
    Dbf->SetRecNo(2);
    Dbf->Edit();
    Dbf->FieldByName("NAME")->SetAsString(name);
    Dbf->Post();
  }
  const auto filter = [](const char* text) {
    return [text](TDbf& dbf) {
      dbf.SetFilterText(text);
      dbf.SetFiltered(true);
    };
  };
  const struct {
    const char* Order;  // IndexName
    std::function<void(TDbf&)> Setting;
    const char* Key;
    int Found;  // N of the record found; 0: none
  } cases[] = {
      {"", nullptr, "Ali", 2},
      {"BYNAME", nullptr, "Ali", 5},
      {"", nullptr, "Al", 0},
      {"BYNAME", nullptr, "Nobody", 0},
      {"number.ndx", nullptr, "Ali", 2},
      {"", filter("N > 3"), "Ali", 5},
      {"BYNAME", filter("N < 3"), "Ali", 2},
      {"", [](TDbf& dbf) { dbf.SetRecNo(2); dbf.Delete(); }, "Ali", 5},
      {"BYNAME", [](TDbf& dbf) { dbf.SetShowDeleted(true); }, "Ali", 5},
      {"", [](TDbf& dbf) { dbf.SetShowDeleted(true); }, "Ali", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Order) + " " + c.Key);
    Dbf->SetIndexName(c.Order);
    if (c.Setting) c.Setting(*Dbf);
    Dbf->Last();
    // Lookup must not move the cursor; the position after Last is checked after both lookups.
    const int recNo = Dbf->RecNo();
    const TVariant found = Dbf->Lookup("NAME", TVariant(c.Key), "N");
    EXPECT_EQ(found.IsNull() ? 0 : found.AsInt64(), c.Found);
    // The framework's own walk finds the same.
    const TVariant walked = Dbf->TDataSet::Lookup("NAME", TVariant(c.Key), "N");
    EXPECT_EQ(walked.IsNull() ? 0 : walked.AsInt64(), c.Found);
    EXPECT_EQ(Dbf->RecNo(), recNo);
    Dbf->SetFiltered(false);
    Dbf->SetShowDeleted(false);
  }
}

// A first, unfailed run counts the writes creation makes. Then each write in turn is made to fail,
// and any creation that throws must leave the folder empty: no table, memo or index file.
TEST(DbfCreateIndexesTest, AFailedCreationRemovesTheIndexFilesItMade) {
  TScratchDir folder;
  auto create = [&] {
    std::unique_ptr<TDbf> dbf = NewDbf(folder.File("made.dbf"));
    dbf->FieldDefs().Add("NAME", ftString, 10);
    dbf->FieldDefs().Add("NOTES", ftMemo, 0);
    for (const auto& [file, field] : {std::pair{"BYNAME", "NAME"}, std::pair{"upper.ndx", "UPPER(NAME)"}}) {
      TDbfIndexDef& def = dbf->IndexDefs().Add();
      def.SetIndexFile(file);
      def.SetSortField(field);
    }
    dbf->CreateTableFile();
  };
  TFaultyOs os;
  TOsServicesOverride scope(os);
  // This run only counts writes; its files are removed at the start of each pass of the loop.
  create();
  const int writes = os.Writes();
  ASSERT_GT(writes, 0);
  int failures = 0;
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE(n);
    std::filesystem::remove_all(folder.Path());
    std::filesystem::create_directories(folder.Path());
    os.FailWritesFrom(n, true);
    bool failed = false;
    try {
      create();
    } catch (const Exception&) {
      failed = true;
    }
    os.StopFailing();
    if (!failed) continue;
    ++failures;
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  }
  // At least one injected failure must have made creation throw.
  EXPECT_GT(failures, 0);
}

}  // namespace
