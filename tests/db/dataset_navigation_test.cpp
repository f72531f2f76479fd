// Navigation over the ring of record buffers: both ends, MoveBy, record numbers, bookmarks and
// resynchronisation, with rings of one and of many buffers.
#include <gtest/gtest.h>

#include "platform/db/datasource.h"
#include "tests/db/testdata.h"

namespace {

// A link that only sizes the ring.
class TSizingLink : public TDataLink {};

// The test runs with rings of 1, 3 and 20 buffers against 12 records: a single buffer, fewer
// buffers than rows, and more buffers than rows. The link's buffer count is set before it is
// attached, and the dataset opens last, so it opens with that ring size.
class RingTest : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    ds = MakePeople(12);
    source.SetDataSet(ds.get());
    link.SetBufferCount(GetParam());
    link.SetDataSource(&source);
    ds->Open();
  }
  void TearDown() override { ds->Close(); }
  std::string Name() { return ds->FieldByName("NAME")->AsString(); }

  std::unique_ptr<TMemDataSet> ds;
  TDataSource source;
  TSizingLink link;
};

TEST_P(RingTest, WalksBothWaysAndStopsAtBothEnds) {
  std::vector<std::string> forward = NamesForward(*ds);
  ASSERT_EQ(forward.size(), 12u);
  EXPECT_EQ(forward.front(), "P1");
  EXPECT_EQ(forward.back(), "P12");
  EXPECT_TRUE(ds->Eof());
  // Next past the last record sets Eof but leaves the cursor on P12; further Next calls do not
  // move it.
  EXPECT_EQ(Name(), "P12");  // Eof stays on the last record
  ds->Next();
  EXPECT_EQ(Name(), "P12");

  std::vector<std::string> backward;
  for (ds->Last(); !ds->Bof(); ds->Prior()) backward.push_back(Name());
  EXPECT_EQ(backward, std::vector<std::string>(forward.rbegin(), forward.rend()));
  EXPECT_EQ(Name(), "P1");
  // MoveBy returns the distance actually moved, so at the first record a backward move returns 0.
  EXPECT_EQ(ds->MoveBy(-3), 0);
}

TEST_P(RingTest, MoveByReportsTheDistanceMoved) {
  EXPECT_EQ(ds->MoveBy(5), 5);
  EXPECT_EQ(Name(), "P6");
  EXPECT_EQ(ds->MoveBy(-2), -2);
  EXPECT_EQ(ds->RecNo(), 4);
  // From P4 only 8 rows remain, so asking for 100 moves 8 and sets Eof. From P12 back to P1 is 11
  // steps.
  EXPECT_EQ(ds->MoveBy(100), 8);
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->MoveBy(-100), -11);
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(ds->RecordCount(), 12);
}

TEST_P(RingTest, RecNoPositionsWithoutScrollWhenUnchanged) {
  int scrolls = 0;
  ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
  // The first SetRecNo scrolls once. Setting the current number again raises no scroll.
  ds->SetRecNo(9);
  EXPECT_EQ(Name(), "P9");
  EXPECT_EQ(scrolls, 1);
  ds->SetRecNo(9);
  EXPECT_EQ(scrolls, 1);
  ds->Next();
  EXPECT_EQ(Name(), "P10");
  ds->Prior();
  ds->Prior();
  EXPECT_EQ(Name(), "P8");
}

// A bookmark here is four bytes. An empty bookmark compares equal to another empty one and greater
// than a real one, and going to it does nothing. A bookmark to a deleted record becomes invalid,
// and going to it throws "Record not found".
TEST_P(RingTest, BookmarksReturnAndAGoneRecordIsNotFound) {
  ds->MoveBy(7);
  TBookmark mark = ds->GetBookmark();
  ASSERT_EQ(mark.size(), 4u);
  ds->First();
  EXPECT_TRUE(ds->BookmarkValid(mark));
  ds->GotoBookmark(mark);
  EXPECT_EQ(Name(), "P8");
  ds->Next();
  EXPECT_EQ(Name(), "P9");

  ds->First();
  TBookmark first = ds->GetBookmark();
  EXPECT_LT(ds->CompareBookmarks(first, mark), 0);
  EXPECT_EQ(ds->CompareBookmarks({}, {}), 0);
  EXPECT_GT(ds->CompareBookmarks({}, mark), 0);

  ds->GotoBookmark(mark);
  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(mark));
  EXPECT_EQ(Name(), "P9");
  try {
    ds->GotoBookmark(mark);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "People: Record not found");
  }
  EXPECT_NO_THROW(ds->GotoBookmark({}));
}

// EraseRow removes a row from storage behind the dataset's back. Refresh then settles on the next
// row (P6) or, at the end, the prior one (P11). When every row is gone, the dataset is empty with
// both Bof and Eof set.
TEST_P(RingTest, RefreshFindsTheNearestRecordWhenTheCurrentOneWentAway) {
  ds->MoveBy(4);  // P5
  ds->EraseRow(4);
  ds->Refresh();
  EXPECT_EQ(Name(), "P6");
  ds->Last();
  ds->EraseRow(ds->RowCount() - 1);
  ds->Refresh();
  EXPECT_EQ(Name(), "P11");
  while (ds->RowCount() > 0) ds->EraseRow(0);
  ds->Refresh();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Eof() && ds->Bof());
}

// An insert at the last record and then a cancel returns to P12. A posted insert goes before P12,
// so P12 follows New.
TEST_P(RingTest, InsertAndCancelAtTheEndOfAFullRing) {
  ds->Last();
  ds->Insert();
  EXPECT_TRUE(ds->FieldByName("NAME")->IsNull());
  ds->Cancel();
  EXPECT_EQ(Name(), "P12");
  ds->Prior();
  EXPECT_EQ(Name(), "P11");
  ds->Next();
  ds->Insert();
  ds->FieldByName("NAME")->SetAsString("New");
  ds->Post();
  EXPECT_EQ(Name(), "New");
  ds->Next();
  EXPECT_EQ(Name(), "P12");
  ds->Next();
  EXPECT_TRUE(ds->Eof());
}

// On an empty dataset, moving does nothing, RecNo and RecordCount are 0, and fields read as null
// and "". The bookmark is empty.
TEST_P(RingTest, EmptyDataset) {
  auto empty = MakePeople(0);
  empty->Open();
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_TRUE(empty->Bof() && empty->Eof());
  empty->Next();
  empty->Last();
  EXPECT_TRUE(empty->Eof());
  EXPECT_EQ(empty->RecNo(), 0);
  EXPECT_EQ(empty->RecordCount(), 0);
  EXPECT_TRUE(empty->FieldByName("NAME")->IsNull());
  EXPECT_EQ(empty->FieldByName("NAME")->AsString(), "");
  EXPECT_TRUE(empty->GetBookmark().empty());
}

INSTANTIATE_TEST_SUITE_P(Buffers, RingTest, ::testing::Values(1, 3, 20),
                         [](const auto& info) { return "Ring" + std::to_string(info.param); });

}  // namespace
