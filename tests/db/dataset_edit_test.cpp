// The dataset's state machine: opening, editing, inserting, posting, cancelling, deleting,
// the order of its events and the silent abort from a Before* event.
#include <gtest/gtest.h>

#include "platform/db/datasource.h"
#include "tests/db/testdata.h"

namespace {

// Every event handler appends its own name to events, so a test can check the exact order in which
// the dataset raised them. Tests with several cases call SetUp again, which replaces ds with a
// fresh five-row dataset and reinstalls these handlers.
class DataSetEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    ds = MakePeople(5);
    // The inner lambda keeps only the name pointer. Every caller passes a string literal, which
    // lives for the whole program.
    auto log = [this](const char* name) {
      return [this, name](TDataSet*) { events.push_back(name); };
    };
    ds->BeforeEdit = log("BeforeEdit");
    ds->AfterEdit = log("AfterEdit");
    ds->BeforeInsert = log("BeforeInsert");
    ds->AfterInsert = log("AfterInsert");
    ds->OnNewRecord = log("OnNewRecord");
    ds->BeforePost = log("BeforePost");
    ds->AfterPost = log("AfterPost");
    ds->BeforeCancel = log("BeforeCancel");
    ds->AfterCancel = log("AfterCancel");
    ds->BeforeDelete = log("BeforeDelete");
    ds->AfterDelete = log("AfterDelete");
    ds->BeforeScroll = log("BeforeScroll");
    ds->AfterScroll = log("AfterScroll");
    // Open runs after the handlers are installed, and events is cleared afterwards, so each test
    // sees only what its own calls raise.
    ds->Open();
    events.clear();
  }
  std::string Name() { return ds->FieldByName("NAME")->AsString(); }

  std::unique_ptr<TMemDataSet> ds;
  std::vector<std::string> events;
};

TEST_F(DataSetEditTest, EditPostWritesTheRecordAndFiresEventsInOrder) {
  // Moving first and clearing after it keeps the scroll events out, so Edit followed by Post
  // leaves exactly four entries.
  ds->MoveBy(2);
  events.clear();
  ds->Edit();
  EXPECT_EQ(ds->State(), dsEdit);
  ds->FieldByName("NAME")->SetAsString("Changed");
  EXPECT_TRUE(ds->Modified());
  ds->Post();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
  EXPECT_EQ(Name(), "Changed");
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(ds->EditCalls, 1);
  EXPECT_EQ(NamesForward(*ds), (std::vector<std::string>{"P1", "P2", "Changed", "P4", "P5"}));
}

TEST_F(DataSetEditTest, CancelRestoresTheStoredValues) {
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Changed");
  ds->Cancel();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(Name(), "P1");
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
}

TEST_F(DataSetEditTest, InsertGoesBeforeTheCurrentRecordAndCancelReturnsToIt) {
  ds->MoveBy(2);  // P3
  events.clear();
  ds->Insert();
  EXPECT_EQ(ds->State(), dsInsert);
  // Insert raises BeforeScroll after BeforeInsert and AfterScroll last, because the cursor moves
  // onto the new blank row.
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeInsert", "BeforeScroll", "OnNewRecord",
                                              "AfterInsert", "AfterScroll"}));
  EXPECT_TRUE(ds->FieldByName("NAME")->IsNull());
  ds->Cancel();
  // Cancelling an insert returns to the record the insert stood before, here P3.
  EXPECT_EQ(Name(), "P3");

  ds->Insert();
  ds->FieldByName("NAME")->SetAsString("New");
  ds->Post();
  EXPECT_EQ(Name(), "New");
  EXPECT_EQ(NamesForward(*ds), (std::vector<std::string>{"P1", "P2", "New", "P3", "P4", "P5"}));
}

TEST_F(DataSetEditTest, AppendAddsAtTheEnd) {
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("Last");
  ds->Post();
  EXPECT_EQ(Name(), "Last");
  EXPECT_EQ(ds->RowCount(), 6);
  ds->Next();
  EXPECT_TRUE(ds->Eof());
}

TEST_F(DataSetEditTest, OnNewRecordValuesDoNotCountAsChanges) {
  // Values set in OnNewRecord leave Modified false. The appended row therefore counts as
  // untouched, and moving away discards it instead of posting it.
  ds->OnNewRecord = [](TDataSet* d) { d->FieldByName("CITY")->SetAsString("Yazd"); };
  ds->Append();
  EXPECT_FALSE(ds->Modified());
  ds->First();  // unmodified insert is dropped by the browse-mode check
  EXPECT_EQ(ds->RowCount(), 5);
}

// Moving off a record with a pending change posts it first: the state returns to browse, the new
// age is kept, and PostCalls shows exactly one post.
TEST_F(DataSetEditTest, LeavingAModifiedRecordPostsIt) {
  ds->Edit();
  ds->FieldByName("AGE")->SetAsInteger(99);
  ds->Next();
  EXPECT_EQ(ds->State(), dsBrowse);
  ds->Prior();
  EXPECT_EQ(ds->FieldByName("AGE")->AsInteger(), 99);
  EXPECT_EQ(ds->PostCalls, 1);
}

// With P1 to P5: deleting P2 moves to P3, the next record. Deleting the last, P5, moves back to
// P4. Deleting from an empty dataset throws, and the message starts with the dataset's name.
TEST_F(DataSetEditTest, DeleteMovesToTheNextRecordOrThePriorAtTheEnd) {
  ds->MoveBy(1);
  ds->Delete();
  EXPECT_EQ(Name(), "P3");
  ds->Last();
  ds->Delete();
  EXPECT_EQ(Name(), "P4");
  EXPECT_EQ(NamesForward(*ds), (std::vector<std::string>{"P1", "P3", "P4"}));
  while (!ds->IsEmpty()) ds->Delete();
  EXPECT_TRUE(ds->Eof() && ds->Bof());
  try {
    ds->Delete();
    FAIL() << "deleting from an empty dataset";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "People: Cannot perform this operation on an empty dataset");
  }
}

// On an empty dataset, Edit switches to insert, so posting adds the first row.
TEST_F(DataSetEditTest, EditOfAnEmptyDatasetInserts) {
  auto empty = MakePeople(0);
  empty->Open();
  EXPECT_TRUE(empty->IsEmpty());
  empty->Edit();
  EXPECT_EQ(empty->State(), dsInsert);
  empty->FieldByName("NAME")->SetAsString("Only");
  empty->Post();
  EXPECT_EQ(NamesForward(*empty), std::vector<std::string>{"Only"});
}

// Each case starts from a fresh dataset on its second record. Post and cancel first need a pending
// edit. The Before handler calls Abort, which throws EAbort. The state, the position and the row
// count must stay as they were, and no post may reach storage.
TEST_F(DataSetEditTest, AbortFromABeforeEventRefusesSilently) {
  struct Case {
    const char* name;
    TDataSet::TDataSetNotifyEvent TDataSet::*event;
    void (TDataSet::*action)();
    TDataSetState stateBefore;
  };
  const Case cases[] = {
      {"insert", &TDataSet::BeforeInsert, &TDataSet::Insert, dsBrowse},
      {"append", &TDataSet::BeforeInsert, &TDataSet::Append, dsBrowse},
      {"edit", &TDataSet::BeforeEdit, &TDataSet::Edit, dsBrowse},
      {"delete", &TDataSet::BeforeDelete, &TDataSet::Delete, dsBrowse},
      {"post", &TDataSet::BeforePost, &TDataSet::Post, dsEdit},
      {"cancel", &TDataSet::BeforeCancel, &TDataSet::Cancel, dsEdit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ds->MoveBy(1);
    if (c.stateBefore == dsEdit) {
      ds->Edit();
      ds->FieldByName("NAME")->SetAsString("Edited");
    }
    (*ds).*(c.event) = [](TDataSet*) { Abort(); };
    EXPECT_THROW(((*ds).*(c.action))(), EAbort);
    EXPECT_EQ(ds->State(), c.stateBefore);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(ds->RowCount(), 5);
    EXPECT_EQ(ds->PostCalls, 0);
    ds->Close();
  }
}

// The lambdas capture this and read ds only when called. Each case therefore acts on the fresh
// dataset that SetUp just created.
TEST_F(DataSetEditTest, FrameworkRefusalsCarryTheDatasetName) {
  struct Case {
    const char* name;
    std::function<void()> action;
    const char* message;
  };
  const Case cases[] = {
      {"post in browse", [&] { ds->Post(); }, "People: Dataset not in edit or insert mode"},
      {"set in browse", [&] { ds->FieldByName("NAME")->SetAsString("x"); },
       "People: Dataset not in edit or insert mode"},
      {"edit read-only", [&] { ds->ReadOnly = true; ds->Edit(); },
       "People: Cannot modify a read-only dataset"},
      {"insert read-only", [&] { ds->ReadOnly = true; ds->Insert(); },
       "People: Cannot modify a read-only dataset"},
      {"delete read-only", [&] { ds->ReadOnly = true; ds->Delete(); },
       "People: Cannot modify a read-only dataset"},
      {"refresh closed", [&] { ds->Close(); ds->Refresh(); },
       "People: Cannot perform this operation on a closed dataset"},
      {"next closed", [&] { ds->Close(); ds->Next(); },
       "People: Cannot perform this operation on a closed dataset"},
      {"add field open", [&] { ds->Fields().Add(std::make_unique<TIntegerField>("X")); },
       "People: Cannot perform this operation on an open dataset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    try {
      c.action();
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_NE(ds->State(), dsEdit);
    ds->ReadOnly = false;
  }
}

// A read-only field refuses writes even in edit mode. A required field left empty makes Post
// throw. Both messages name the field rather than the dataset.
TEST_F(DataSetEditTest, ReadOnlyAndRequiredFields) {
  TField* name = ds->FieldByName("NAME");
  name->ReadOnly = true;
  ds->Edit();
  try {
    name->SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'NAME' cannot be modified");
  }
  name->ReadOnly = false;
  name->Required = true;
  name->Clear();
  try {
    ds->Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'NAME' must have a value");
  }
  EXPECT_EQ(ds->State(), dsEdit);  // a refused post keeps the edit
}

// With FailPosts set, Post throws but keeps the edit and its value. Leaving the row tries to post
// again and throws too. Once the flag is cleared, Next posts, and Prior shows the value was
// stored.
TEST_F(DataSetEditTest, AFailedPostKeepsTheEditForAnotherTry) {
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Pending");
  ds->FailPosts = true;
  EXPECT_THROW(ds->Post(), EDatabaseError);
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(Name(), "Pending");
  EXPECT_THROW(ds->Next(), EDatabaseError);  // leaving the row tries again
  ds->FailPosts = false;
  ds->Next();
  ds->Prior();
  EXPECT_EQ(Name(), "Pending");
}

// Close throws away an unposted change without calling post, so after reopening the first record
// still reads P1.
TEST_F(DataSetEditTest, CloseDropsAPendingEdit) {
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Lost");
  ds->Close();
  EXPECT_EQ(ds->PostCalls, 0);
  ds->Open();
  EXPECT_EQ(Name(), "P1");
}

// An Abort in BeforeOpen leaves the dataset inactive, and after the handler is cleared it opens
// normally.
TEST_F(DataSetEditTest, FailedOpenLeavesTheDatasetClosed) {
  ds->Close();
  ds->BeforeOpen = [](TDataSet*) { Abort(); };
  EXPECT_THROW(ds->Open(), EAbort);
  EXPECT_FALSE(ds->Active());
  ds->BeforeOpen = nullptr;
  ds->Open();
  EXPECT_EQ(Name(), "P1");
}

}  // namespace
