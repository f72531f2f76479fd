// Data sources and data links: what a grid and the window see of a dataset.
#include <gtest/gtest.h>

#include "platform/db/datasource.h"
#include "tests/db/testdata.h"

namespace {

// Records every notification, and the window of names it shows after each one.
class TRecordingLink : public TDataLink {
public:
  // One entry per notification in arrival order; tests compare the whole log or only its last
  // entry.
  std::vector<std::string> Log;
  // Optional hook run from UpdateData, standing in for a control writing its pending text.
  std::function<void()> OnUpdateData;

  // Visits each row the link currently buffers by switching its active record, reads NAME, then
  // restores the saved active record so the caller's position is untouched.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    int saved = ActiveRecord();
    // RecordCount here is the number of filled rows in the link's window, at most its buffer
    // count.
    for (int i = 0; i < RecordCount(); ++i) {
      SetActiveRecord(i);
      rows.push_back(DataSet()->FieldByName("NAME")->AsString());
    }
    SetActiveRecord(saved);
    return rows;
  }

protected:
  void ActiveChanged() override { Log.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { Log.push_back("changed"); }
  void DataSetScrolled(int distance) override { Log.push_back("scrolled " + std::to_string(distance)); }
  void RecordChanged(TField* field) override {
    // A null field means the whole record changed and is logged as "*".
    Log.push_back("record " + (field ? field->FieldName() : std::string("*")));
  }
  void EditingChanged() override { Log.push_back(Editing() ? "editing" : "not editing"); }
  void UpdateData() override {
    Log.push_back("update data");
    if (OnUpdateData) OnUpdateData();
  }
  void FocusControl(TField* field) override { Log.push_back("focus " + field->FieldName()); }
};

// Ten people seen through a three-row window; the link is attached before the dataset opens so the
// open itself is observed.
class DataLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    source.SetDataSet(ds.get());
    // The buffer count is set before joining the source so the window is three rows from the first
    // notification.
    link.SetBufferCount(3);
    link.SetDataSource(&source);
  }
  std::unique_ptr<TMemDataSet> ds = MakePeople(10);
  TDataSource source;
  TRecordingLink link;
};

TEST_F(DataLinkTest, OpenAndCloseActivateTheLink) {
  std::vector<std::string> changes;
  source.OnDataChange = [&](TDataSource*, TField* f) { changes.push_back(f ? f->FieldName() : "*"); };
  int stateChanges = 0;
  source.OnStateChange = [&](TDataSource*) { ++stateChanges; };
  ds->Open();
  EXPECT_EQ(link.Log, std::vector<std::string>{"active"});
  EXPECT_EQ(changes, std::vector<std::string>{"*"});  // the window's position line on open
  EXPECT_EQ(link.Rows(), (std::vector<std::string>{"P1", "P2", "P3"}));
  ds->Close();
  EXPECT_EQ(link.Log.back(), "inactive");
  EXPECT_EQ(link.RecordCount(), 0);
  // One state change for the open and one for the close.
  EXPECT_EQ(stateChanges, 2);
}

// The active row moves inside the window without shifting it; only a step past the top or bottom
// edge shifts the window by that distance, and a far jump redraws it with "changed".
TEST_F(DataLinkTest, ScrollingMovesTheWindowOnlyPastItsEdges) {
  ds->Open();
  link.Log.clear();
  ds->Next();
  // Two steps from P1 leave P3 on the window's bottom row, index 2.
  ds->Next();
  EXPECT_EQ(link.ActiveRecord(), 2);
  EXPECT_EQ(link.Log, (std::vector<std::string>{"scrolled 0", "scrolled 0"}));
  // The next step passes the bottom edge, so the window shifts down by one to P2..P4.
  ds->Next();
  EXPECT_EQ(link.Log.back(), "scrolled 1");
  EXPECT_EQ(link.Rows(), (std::vector<std::string>{"P2", "P3", "P4"}));
  EXPECT_EQ(link.ActiveRecord(), 2);
  // From P4 three steps back reach P1, one row above the window, so it shifts up by one.
  ds->MoveBy(-3);
  EXPECT_EQ(link.Log.back(), "scrolled -1");
  EXPECT_EQ(link.Rows(), (std::vector<std::string>{"P1", "P2", "P3"}));
  EXPECT_EQ(link.ActiveRecord(), 0);
  // Last is too far to scroll, so the window is refilled around P10 at its bottom.
  ds->Last();
  EXPECT_EQ(link.Log.back(), "changed");
  EXPECT_EQ(link.Rows(), (std::vector<std::string>{"P8", "P9", "P10"}));
}

// The small link has one buffer and the grid link three, over the same dataset; each sees a window
// ending at the current record.
TEST_F(DataLinkTest, TwoLinksOfDifferentSizesShareOneRing) {
  TRecordingLink small;
  small.SetDataSource(&source);  // one row, like a record view beside the grid
  ds->Open();
  ds->MoveBy(4);
  EXPECT_EQ(small.Rows(), std::vector<std::string>{"P5"});
  EXPECT_EQ(link.Rows(), (std::vector<std::string>{"P3", "P4", "P5"}));
  // Growing the window fills it with five rows while keeping the current record, P5, inside it.
  link.SetBufferCount(5);
  EXPECT_EQ(link.Rows().size(), 5u);
  EXPECT_EQ(link.Rows()[link.ActiveRecord()], "P5");
  link.SetDataSource(nullptr);  // the big link leaves; the ring shrinks around the record
  EXPECT_EQ(small.Rows(), std::vector<std::string>{"P5"});
  ds->Next();
  EXPECT_EQ(small.Rows(), std::vector<std::string>{"P6"});
}

// The expected log reads: edit state entered, the whole record refreshed, the direct write to
// NAME, the link asked for its data during Post, edit state left, then the window redrawn.
TEST_F(DataLinkTest, EditingNotificationsAndUpdateData) {
  ds->Open();
  link.Log.clear();
  TField* name = ds->FieldByName("NAME");
  // A grid's editor writes its pending text when the record is posted.
  link.OnUpdateData = [&] { name->SetAsString("Typed"); };
  // AutoEdit is on by default, so the link may put the dataset into edit and reports success.
  EXPECT_TRUE(link.Edit());
  name->SetAsString("Direct");
  ds->Post();
  EXPECT_EQ(link.Log, (std::vector<std::string>{"editing", "record *", "record NAME", "update data",
                                                "not editing", "changed"}));
  // The hook runs during Post, after the direct write, so its value is the one stored.
  EXPECT_EQ(name->AsString(), "Typed");
  // A field's FocusControl reaches every link of the dataset with that field.
  name->FocusControl();
  EXPECT_EQ(link.Log.back(), "focus NAME");
}

TEST_F(DataLinkTest, AutoEditOffKeepsTheLinkFromEditing) {
  ds->Open();
  // With AutoEdit off a link may not start editing, and the dataset stays in browse.
  source.AutoEdit = false;
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(ds->State(), dsBrowse);
}

// While controls are disabled the link hears nothing; enabling them again sends one "changed" for
// all that happened.
TEST_F(DataLinkTest, DisabledControlsGetOneChangeAtTheEnd) {
  ds->Open();
  link.Log.clear();
  ds->DisableControls();
  ds->SetFiltered(true);
  ds->Refresh();
  ds->Next();
  ds->EnableControls();
  EXPECT_EQ(link.Log, std::vector<std::string>{"changed"});
  ds->DisableControls();
  // A close while disabled is still delivered on enable, as "inactive" rather than "changed".
  ds->Close();
  ds->EnableControls();
  EXPECT_EQ(link.Log.back(), "inactive");
}

TEST_F(DataLinkTest, DisabledSourceLooksInactiveAndRebindingSwitchesDatasets) {
  ds->Open();
  // A disabled source makes its links report inactive while the dataset stays open.
  source.SetEnabled(false);
  EXPECT_FALSE(link.Active());
  source.SetEnabled(true);
  EXPECT_TRUE(link.Active());

  auto other = MakePeople(2, "Other");
  other->Open();
  other->Last();
  link.Log.clear();
  // Rebinding deactivates the link on the old dataset and activates it on the new one, whose
  // window ends at its current last record, index 1.
  source.SetDataSet(other.get());
  EXPECT_EQ(link.Log, (std::vector<std::string>{"inactive", "active"}));
  EXPECT_EQ(link.Rows(), (std::vector<std::string>{"P1", "P2"}));
  EXPECT_EQ(link.ActiveRecord(), 1);
  other->Close();
}

// Whichever of source and dataset is destroyed first, the other side drops its pointer to it.
TEST(DataSourceLifetimeTest, EitherSideMayGoFirst) {
  auto ds = MakePeople(2);
  auto link = std::make_unique<TRecordingLink>();
  {
    TDataSource source;
    source.SetDataSet(ds.get());
    link->SetDataSource(&source);
    ds->Open();
  }
  // Destroying the source cleared the link's reference and left it inactive.
  EXPECT_EQ(link->DataSource(), nullptr);
  EXPECT_FALSE(link->Active());
  ds->Next();  // the dataset lives on without its source
  TDataSource source;
  source.SetDataSet(ds.get());
  ds->Close();
  ds.reset();
  // Destroying the dataset cleared the source's reference.
  EXPECT_EQ(source.DataSet(), nullptr);
}

// A detail dataset following a master source, for the circular-link check.
class TDetail : public TMemDataSet {
public:
  using TMemDataSet::TMemDataSet;
  // The source this dataset follows; reporting it through GetDataSource lets a source walk the
  // chain of masters.
  TDataSource* Master = nullptr;
  TDataSource* GetDataSource() const override { return Master; }
};

// sa shows A and B follows sa; sb shows B and A follows sb. Binding sa to B would make B follow a
// source showing itself, and that bind must throw.
TEST(DataSourceLifetimeTest, CircularLinksAreRefused) {
  TDetail a({{"NAME", ftString, 4}}, "A"), b({{"NAME", ftString, 4}}, "B");
  TDataSource sa, sb;
  sa.SetDataSet(&a);
  b.Master = &sa;  // B follows A
  try {
    sb.SetDataSet(&b);
    a.Master = &sb;  // A would follow B: ask before linking
    // B's master is sa, so sa is already linked to B.
    EXPECT_TRUE(sa.IsLinkedTo(&b));
    sa.SetDataSet(nullptr);
    sa.SetDataSet(&b);  // sa follows... B, which follows sa
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Circular datalinks are not allowed");
  }
}

}  // namespace
