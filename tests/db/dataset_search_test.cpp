// Filtering by event and the record searches Locate and Lookup with their options.
#include <gtest/gtest.h>

#include "tests/db/testdata.h"

namespace {

class SearchTest : public ::testing::Test {
protected:
  void SetUp() override {
    ds = MakePeople(6);
    ds->AddRow({"ali", 40, "Tabriz"});
    ds->AddRow({"Alireza", 41, "Tabriz"});
    ds->AddRow({TVariant(), 42, "Qom"});
    ds->Open();
  }
  std::string Name() { return ds->FieldByName("NAME")->AsString(); }
  std::unique_ptr<TMemDataSet> ds;
};

// The event runs inside the dataset's own fetch, which sets the dsFilter state; even-numbered
// people live in Shiraz, so P2, P4 and P6 pass.
TEST_F(SearchTest, FilterEventHidesRecordsButNotFromRecordCount) {
  ds->OnFilterRecord = [](TDataSet* d, bool& accept) {
    EXPECT_EQ(d->State(), dsFilter);
    accept = d->FieldByName("CITY")->AsString() == "Shiraz";
  };
  ds->SetFiltered(true);
  EXPECT_EQ(NamesForward(*ds), (std::vector<std::string>{"P2", "P4", "P6"}));
  // RecordCount counts every stored row, nine, whatever the filter hides.
  EXPECT_EQ(ds->RecordCount(), 9);
  // Last lands on P6, the last record the filter accepts.
  ds->Last();
  EXPECT_EQ(ds->RecNo(), 6);  // the record's own number, not its place among the visible
  ds->SetFiltered(false);
  EXPECT_EQ(NamesForward(*ds).size(), 9u);
}

TEST_F(SearchTest, FilterRejectingEverythingLeavesAnEmptyDataset) {
  // With nothing accepted no record can be fetched, so the dataset is empty and sits at both ends
  // at once.
  ds->OnFilterRecord = [](TDataSet*, bool& accept) { accept = false; };
  ds->SetFiltered(true);
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Eof() && ds->Bof());
}

TEST_F(SearchTest, EditedRecordThatLeavesTheFilterDisappearsAfterPost) {
  ds->OnFilterRecord = [](TDataSet* d, bool& accept) {
    accept = d->FieldByName("CITY")->AsString() == "Tehran";
  };
  ds->SetFiltered(true);
  // The filter shows only odd-numbered people, so the first visible record is P1 and one step
  // reaches P3.
  ds->Next();  // P3
  ds->Edit();
  ds->FieldByName("CITY")->SetAsString("Karaj");
  // The posted record no longer passes the filter, so the cursor goes on to the next visible
  // record, P5, rather than staying on it.
  ds->Post();
  EXPECT_EQ(Name(), "P5");
  EXPECT_EQ(NamesForward(*ds), (std::vector<std::string>{"P1", "P5"}));
}

TEST_F(SearchTest, LocateOptions) {
  struct Case {
    const char* keyFields;
    TVariant keys;
    TLocateOptions options;
    const char* found;  // nullptr: not found
  };
  // Each case starts from the last record (RecNo 9), so a miss can be told from a hit by position;
  // partial keys match a prefix, case-insensitive matching lowers both sides, and a multi-field
  // key is a semicolon list paired with an array of values in the same order.
  const Case cases[] = {
      {"NAME", "P4", 0, "P4"},
      {"NAME", "p4", 0, nullptr},
      {"NAME", "p4", loCaseInsensitive, "P4"},
      {"NAME", "Ali", 0, nullptr},
      {"NAME", "Ali", loCaseInsensitive, "ali"},
      {"NAME", "Alir", loPartialKey, "Alireza"},
      {"NAME", "ali", loPartialKey, "ali"},  // whole match before the partial one
      {"NAME", "aLIR", loPartialKey | loCaseInsensitive, "Alireza"},
      {"AGE", 23, 0, "P4"},
      {"AGE", "23", 0, "P4"},  // text spelling a number matches the number
      {"AGE", 23.0, 0, "P4"},
      {"NAME", TVariant(), 0, ""},  // null finds the null name
      {"CITY;AGE", VarArrayOf({"Tabriz", 41}), 0, "Alireza"},
      {"CITY;NAME", VarArrayOf({"Tabriz", "Alir"}), loPartialKey, "Alireza"},
      {"CITY;NAME", VarArrayOf({"Tab", "ali"}), loPartialKey, nullptr},  // partial: last only
      {"CITY;AGE", VarArrayOf({"Tabriz"}), 0, nullptr},                    // wrong count
      {"AGE", 99, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Null and array keys have no single text form, so only the field list is traced for them.
    SCOPED_TRACE(std::string(c.keyFields) + " " + (c.keys.IsNull() || c.keys.IsArray() ? "" : c.keys.AsString()));
    // Moving to record 9 first means a search that fails must leave RecNo at 9.
    ds->Last();
    bool found = ds->Locate(c.keyFields, c.keys, c.options);
    EXPECT_EQ(found, c.found != nullptr);
    if (c.found)
      EXPECT_EQ(Name(), c.found);
    else
      EXPECT_EQ(ds->RecNo(), 9);  // not found: stays where it was
  }
}

TEST_F(SearchTest, LocateRespectsTheFilterAndFiresScrollEvents) {
  int scrolls = 0;
  ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
  ds->OnFilterRecord = [](TDataSet* d, bool& accept) {
    // Ages under 40 hide the three appended rows, so the name that exists among them cannot be
    // located.
    accept = d->FieldByName("AGE")->AsInteger() < 40;
  };
  ds->SetFiltered(true);
  scrolls = 0;
  EXPECT_FALSE(ds->Locate("NAME", "ali", 0));
  // A failed Locate does not move, so AfterScroll must not fire.
  EXPECT_EQ(scrolls, 0);
  EXPECT_TRUE(ds->Locate("NAME", "P5", 0));
  EXPECT_EQ(scrolls, 1);
  // P6 following P5 shows the cursor itself moved, not just the current record.
  ds->Next();
  EXPECT_EQ(Name(), "P6");
}

TEST_F(SearchTest, LookupAnswersWithoutMoving) {
  // From P1, two steps forward reach P3, RecNo 3.
  ds->MoveBy(2);
  int scrolls = 0;
  ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
  EXPECT_EQ(ds->Lookup("NAME", "P5", "AGE"), TVariant(24));
  // Several result fields come back as an array in the order they were listed.
  EXPECT_EQ(ds->Lookup("AGE", 41, "NAME;CITY"), VarArrayOf({"Alireza", "Tabriz"}));
  EXPECT_TRUE(ds->Lookup("NAME", "nobody", "AGE").IsNull());
  EXPECT_TRUE(ds->Lookup("NAME", TVariant(), "AGE").IsNull());
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(scrolls, 0);
  ds->Next();  // the cursor found its way back from the buffers
  EXPECT_EQ(Name(), "P4");
  // An unknown key field is an error, and the message is prefixed with the dataset's name.
  try {
    ds->Lookup("NOPE", 1, "AGE");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "People: Field 'NOPE' not found");
  }
}

}  // namespace
