// TDbf navigation: deleted records, record numbers and counts, bookmarks, the filter by text
// and by event, FindRecord, Locate and Lookup, and records appended by another user.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/dbf.h"
#include "engine/dbf_prsdef.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

using Ints = std::vector<int>;

class DbfNavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeFiveRecords(FFile);
    FDbf = NewDbf(FFile);
  }

  TScratchDir FDir;
  std::string FFile = FDir.File("FIVE.DBF");
  std::unique_ptr<TDbf> FDbf;
};

TEST(DbfEmptyTableTest, HasNoRecordsAndNoPosition) {
  TScratchDir dir;
  MakeTable(dir.File("E.DBF"), {{"NAME", ftString, 5}}, {});
  auto dbf = NewDbf(dir.File("E.DBF"));
  dbf->Open();
  dbf->First();
  // On an empty table, First leaves the dataset at both ends at once, and every count and position
  // is 0.
  EXPECT_TRUE(dbf->Eof());
  EXPECT_TRUE(dbf->Bof());
  EXPECT_TRUE(dbf->IsEmpty());
  EXPECT_EQ(dbf->RecordCount(), 0);
  EXPECT_EQ(dbf->RecNo(), 0);
  EXPECT_EQ(dbf->PhysicalRecNo(), 0);
}

TEST_F(DbfNavTest, DeletedRecordsAreSkippedUnlessShown) {
  // Record 3 is marked deleted in the file before the dataset opens it.
  DeleteRecords(FFile, {3});
  FDbf->Open();
  EXPECT_EQ(WalkForward(*FDbf), (Ints{1, 2, 4, 5}));
  EXPECT_EQ(WalkBackward(*FDbf), (Ints{5, 4, 2, 1}));
  // RecordCount still includes the deleted record.
  EXPECT_EQ(FDbf->RecordCount(), 5);

  FDbf->SetShowDeleted(true);  // refreshes the open dataset
  EXPECT_EQ(WalkForward(*FDbf), (Ints{1, 2, 3, 4, 5}));
  FDbf->SetRecNo(3);
  EXPECT_TRUE(FDbf->IsDeleted());
  EXPECT_EQ(FDbf->FieldByName("NAME")->AsString(), "r3");
}

TEST_F(DbfNavTest, DeletingTheCurrentRecordMovesToTheNextElseThePrior) {
  FDbf->Open();
  struct {
    int From, Lands;
  } cases[] = {{3, 4}, {5, 4}, {4, 2}};
  for (const auto& c : cases) {
    FDbf->SetRecNo(c.From);
    FDbf->Delete();
    EXPECT_EQ(FDbf->RecNo(), c.Lands) << "deleting " << c.From;
  }
  EXPECT_EQ(FDbf->RecordCount(), 5);
  EXPECT_EQ(WalkForward(*FDbf), (Ints{1, 2}));
  // The records stay in the file, marked.
  TBytes bytes = ReadFileBytes(FFile);
  const int header = GetLE16(&bytes[8]), size = GetLE16(&bytes[10]);
  std::string flags;
  // The first byte of each record is its deletion flag: a space while the record is kept, '*' once
  // it is deleted. Records 3 to 5 give "  ***".
  for (int i = 0; i < 5; ++i) flags += static_cast<char>(bytes[header + i * size]);
  EXPECT_EQ(flags, "  ***");
}

TEST_F(DbfNavTest, FilterHidesRecordsButNotTheirCount) {
  FDbf->Open();
  FDbf->OnFilterRecord = [](TDataSet*, bool& accept) { accept = false; };
  FDbf->SetFiltered(true);
  // With every record rejected, the dataset is empty and at both ends.
  EXPECT_TRUE(FDbf->IsEmpty());
  EXPECT_TRUE(FDbf->Eof() && FDbf->Bof());
  // RecordCount ignores the filter.
  EXPECT_EQ(FDbf->RecordCount(), 5);
  FDbf->SetFiltered(false);
  EXPECT_EQ(WalkForward(*FDbf), (Ints{1, 2, 3, 4, 5}));
}

TEST_F(DbfNavTest, TextFilterThenEventFilter) {
  FDbf->Open();
  Ints asked;
  FDbf->OnFilterRecord = [&](TDataSet* dataSet, bool& accept) {
    // `accept` arrives true, and the check below shows that the event only ever sees records that
    // passed the text filter.
    EXPECT_TRUE(accept);
    const int n = dataSet->FieldByName("N")->AsInteger();
    asked.push_back(n);
    accept = n != 4;
  };
  FDbf->SetFilterText("N > 2");
  FDbf->SetFiltered(true);
  // Activating the filter may already have called the event, so the log is cleared before the
  // walk.
  asked.clear();
  EXPECT_EQ(WalkForward(*FDbf), (Ints{3, 5}));  // RecNo jumps over hidden numbers
  for (int n : asked) EXPECT_GT(n, 2);

  FDbf->OnFilterRecord = nullptr;
  FDbf->SetFilterText("NAME = 'r1' OR NAME = 'r5'");
  // Changing the text while Filtered is on takes effect at once. With the event gone, the text
  // alone decides which records show.
  EXPECT_EQ(WalkForward(*FDbf), (Ints{1, 5}));
}

TEST_F(DbfNavTest, FilterOptionsApplyAtTheNextCompile) {
  struct {
    const char* Text;
    TFilterOptions Options;
    Ints Shown;
  } cases[] = {
      {"NAME = 'R2'", 0, {}},
      {"NAME = 'R2'", foCaseInsensitive, {2}},
      {"NAME = 'r*'", 0, {1, 2, 3, 4, 5}},  // star patterns are on by default
      {"NAME = 'r*'", foNoPartialCompare, {}},
  };
  // Each case builds a new dataset and sets the options before the text, because the options only
  // apply when the text is next compiled.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    auto dbf = NewDbf(FFile);
    dbf->SetFilterOptions(c.Options);
    dbf->SetFilterText(c.Text);
    dbf->SetFiltered(true);
    dbf->Open();
    EXPECT_EQ(WalkForward(*dbf), c.Shown) << c.Options;
  }
}

TEST_F(DbfNavTest, BadFilterTextKeepsThePreviousFilter) {
  FDbf->Open();
  FDbf->SetFilterText("N = 2");
  FDbf->SetFiltered(true);
  // A syntax error and an unknown field raise different exception types. Neither one replaces the
  // filter that was already active.
  EXPECT_THROW(FDbf->SetFilterText("(N = 3"), EParserException);
  EXPECT_THROW(FDbf->SetFilterText("NOSUCH = 3"), EDbfError);
  EXPECT_EQ(FDbf->Filter(), "N = 2");
  EXPECT_EQ(WalkForward(*FDbf), (Ints{2}));
}

// The find methods go by both the text filter and the event even while Filtered is off. "N >= 3"
// minus N = 3 leaves records 4 and 5.
TEST_F(DbfNavTest, FindRecordUsesTheFilterWhileUnfiltered) {
  FDbf->Open();
  FDbf->SetFilterText("N >= 3");
  FDbf->OnFilterRecord = [](TDataSet* dataSet, bool& accept) {
    accept = dataSet->FieldByName("N")->AsInteger() != 3;
  };
  EXPECT_EQ(WalkForward(*FDbf), (Ints{1, 2, 3, 4, 5}));  // not Filtered: all shown

  FDbf->First();
  EXPECT_TRUE(FDbf->FindNext());
  EXPECT_EQ(FDbf->RecNo(), 4);
  EXPECT_TRUE(FDbf->FindNext());
  EXPECT_EQ(FDbf->RecNo(), 5);
  EXPECT_FALSE(FDbf->FindNext());
  EXPECT_EQ(FDbf->RecNo(), 5);
  EXPECT_TRUE(FDbf->FindFirst());
  EXPECT_EQ(FDbf->RecNo(), 4);
  // Below 4, record 3 fails the event and records 1 and 2 fail the text, so the search fails and
  // stays on 4.
  EXPECT_FALSE(FDbf->FindPrior());
  EXPECT_EQ(FDbf->RecNo(), 4);
  // A failed search leaves the dataset able to move on from where it shows.
  FDbf->Next();
  EXPECT_EQ(FDbf->RecNo(), 5);
  EXPECT_TRUE(FDbf->FindLast());
  EXPECT_EQ(FDbf->RecNo(), 5);
}

TEST_F(DbfNavTest, SetRecNoMovesAndFiresScrollEventsOnlyForAChange) {
  FDbf->Open();
  int before = 0, after = 0;
  FDbf->BeforeScroll = [&](TDataSet*) { ++before; };
  FDbf->AfterScroll = [&](TDataSet*) { ++after; };
  // The dataset already sits on record 1 after Open, so asking for 1 is no change and fires
  // neither event.
  FDbf->SetRecNo(1);
  EXPECT_EQ(before + after, 0);
  FDbf->SetRecNo(4);
  EXPECT_EQ(FDbf->RecNo(), 4);
  EXPECT_EQ(FDbf->FieldByName("NAME")->AsString(), "r4");
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
}

// Builds a bookmark from the four raw bytes of a record number, in host byte order.
TBookmark Mark(int32_t recNo) {
  TBookmark bookmark(sizeof(recNo));
  std::memcpy(bookmark.data(), &recNo, sizeof(recNo));
  return bookmark;
}

TEST_F(DbfNavTest, BookmarksAreRecordNumbers) {
  FDbf->Open();
  struct {
    TBookmark A, B;
    int Order;
  } cases[] = {{{}, {}, 0},          {{}, Mark(1), 1},        {Mark(1), {}, -1},
               {Mark(2), Mark(256), -1}, {Mark(256), Mark(2), 1}, {Mark(7), Mark(7), 0}};
  for (const auto& c : cases) EXPECT_EQ(FDbf->CompareBookmarks(c.A, c.B), c.Order);

  FDbf->SetRecNo(4);
  TBookmark four = FDbf->GetBookmark();
  EXPECT_EQ(four, Mark(4));
  FDbf->First();
  FDbf->GotoBookmark(four);
  EXPECT_EQ(FDbf->RecNo(), 4);
}

TEST_F(DbfNavTest, LocateAndLookupSearchTheShownRecords) {
  DeleteRecords(FFile, {2});
  FDbf->Open();
  EXPECT_TRUE(FDbf->Locate("NAME", TVariant("r4"), 0));
  EXPECT_EQ(FDbf->RecNo(), 4);
  // Deleted records are not searched, and a failed Locate keeps the current record.
  EXPECT_FALSE(FDbf->Locate("NAME", TVariant("r2"), 0));  // deleted
  EXPECT_EQ(FDbf->RecNo(), 4);
  EXPECT_TRUE(FDbf->Locate("NAME", TVariant("R5"), loCaseInsensitive));
  EXPECT_EQ(FDbf->RecNo(), 5);

  FDbf->SetRecNo(1);
  // Lookup returns N from the record it matches without moving the dataset.
  EXPECT_EQ(FDbf->Lookup("NAME", TVariant("r3"), "N"), TVariant(3));
  EXPECT_TRUE(FDbf->Lookup("NAME", TVariant("r2"), "N").IsNull());
  EXPECT_EQ(FDbf->RecNo(), 1);
  FDbf->Next();
  // Next from record 1 skips the deleted record 2.
  EXPECT_EQ(FDbf->RecNo(), 3);
}

TEST_F(DbfNavTest, RecordsAppendedByAnotherUserAppearWhenWalkingPastTheEnd) {
  FDbf->Open();
  // Steps to record 5, the last record at this point.
  for (FDbf->First(); FDbf->RecNo() < 5;) FDbf->Next();
  auto other = NewDbf(FFile);
  other->Open();
  other->Append();
  other->FieldByName("NAME")->SetAsString("r6");
  other->Post();
  // The count includes a record that another dataset appended after this one opened.
  EXPECT_EQ(FDbf->RecordCount(), 6);
  FDbf->Next();
  // Next past record 5 finds the new record 6 instead of stopping at Eof.
  EXPECT_FALSE(FDbf->Eof());
  EXPECT_EQ(FDbf->RecNo(), 6);
  EXPECT_EQ(FDbf->FieldByName("NAME")->AsString(), "r6");
}

}  // namespace
