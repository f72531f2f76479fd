// Fields: persistent fields bound by name, the field classes' conversions and messages, text
// events, validation, default and calculated fields.
#include <gtest/gtest.h>

#include "platform/db/datasource.h"
#include "tests/db/testdata.h"

namespace {

// One column of each field class; the first row fills every column and the second row is all
// nulls, since AddRow leaves a column null when no value is given for it.
std::unique_ptr<TMemDataSet> MakeTyped(std::string name = "Typed") {
  auto ds = std::make_unique<TMemDataSet>(
      std::vector<TMemColumn>{{"ID", ftString, 12},
                              {"SMALL", ftSmallint},
                              {"INT9", ftInteger},
                              {"BIG", ftLargeint},
                              {"RATE", ftFloat},
                              {"OK", ftBoolean},
                              {"BORN", ftDate},
                              {"NOTE", ftMemo}},
      std::move(name));
  // The ID text fills all twelve characters and BIG lies outside the 32-bit range.
  ds->AddRow({"ABCDEFGHIJKL", 7, 123456789, int64_t{9876543210}, 2.5, true,
              TVariant::FromDateTime(EncodeDate(2014, 5, 13)), "memo text"});
  ds->AddRow({});
  return ds;
}

TEST(FieldBindingTest, PersistentFieldsBindByNameAcrossTheIntegerFamily) {
  auto ds = MakeTyped();
  // A small-integer field binds to an Integer column and a lowercase name binds to SMALL, so
  // binding ignores case within the integer family.
  TIntegerField* small = ds->Fields().Add(std::make_unique<TSmallintField>("INT9"));
  TSmallintField* fromSmall = ds->Fields().Add(std::make_unique<TSmallintField>("small"));
  TStringField* id = ds->Fields().Add(std::make_unique<TStringField>("ID", 8));
  ds->Open();
  // Any persistent field turns off default fields, so only these three exist.
  EXPECT_FALSE(ds->DefaultFields());
  EXPECT_EQ(ds->FieldCount(), 3);
  // FieldNo is the column's 1-based position in the definitions: INT9 is third.
  EXPECT_EQ(small->FieldNo(), 3);
  EXPECT_EQ(fromSmall->AsInteger(), 7);
  // A wider table field reads whole; writing is cut to the declared size.
  EXPECT_EQ(id->AsString(), "ABCDEFGHIJKL");
  ds->Edit();
  id->SetAsString("0123456789AB");
  // The declared size of 8 cuts the written text to its first eight characters.
  EXPECT_EQ(id->AsString(), "01234567");
  // A value out of the small-integer range is refused, not wrapped.
  try {
    small->SetAsInteger(40000);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "40000 is not a valid value for field 'INT9'. The allowed range is -32768 to 32767");
  }
  ds->Cancel();
  ds->Close();
  // Closing unbinds the field, so it no longer names a column.
  EXPECT_EQ(small->FieldNo(), 0);
  EXPECT_EQ(ds->FieldCount(), 3);  // persistent fields outlive the open
  try {
    (void)id->AsString();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Typed: Cannot perform this operation on a closed dataset");
  }
}

// Each case adds one persistent field that cannot bind; the Open must fail with its message and
// leave the dataset closed.
TEST(FieldBindingTest, MissingOrMistypedFieldFailsTheOpen) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TField>()> make;
    const char* message;
  };
  const Case cases[] = {
      {"missing", [] { return std::make_unique<TStringField>("DSW_BDATE", 8); },
       "Typed: Field 'DSW_BDATE' not found"},
      {"large over integer", [] { return std::make_unique<TLargeintField>("INT9"); },
       "Typed: Type mismatch for field 'INT9', expecting: LargeInt actual: Integer"},
      {"integer over large", [] { return std::make_unique<TIntegerField>("BIG"); },
       "Typed: Type mismatch for field 'BIG', expecting: Integer actual: LargeInt"},
      {"string over integer", [] { return std::make_unique<TStringField>("SMALL", 5); },
       "Typed: Type mismatch for field 'SMALL', expecting: String actual: SmallInt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = MakeTyped();
    ds->Fields().AddField(c.make());
    try {
      ds->Open();
      ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_FALSE(ds->Active());
  }
}

// With no persistent fields the open creates one field per definition, of a class chosen by the
// column type, and the close destroys them.
TEST(FieldBindingTest, DefaultFieldsFollowTheDefinitionsAndGoAtClose) {
  auto ds = MakeTyped();
  ds->Open();
  ASSERT_EQ(ds->FieldCount(), 8);
  EXPECT_TRUE(ds->DefaultFields());
  EXPECT_NE(dynamic_cast<TSmallintField*>(ds->FieldByName("SMALL")), nullptr);
  EXPECT_NE(dynamic_cast<TMemoField*>(ds->FieldByName("NOTE")), nullptr);
  // FieldByName ignores case; ID is the first definition, index 0.
  EXPECT_EQ(ds->FieldByName("id")->Index(), 0);
  try {
    ds->FieldByName("NOPE");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Typed: Field 'NOPE' not found");
  }
  ds->Close();
  EXPECT_EQ(ds->FieldCount(), 0);
}

class FieldValueTest : public ::testing::Test {
protected:
  void SetUp() override { ds->Open(); }
  TField* F(const char* name) { return ds->FieldByName(name); }
  // Returns the message of whatever Exception the action throws, or "no error", so cases can
  // compare one string.
  std::string Error(const std::function<void()>& action) {
    try {
      action();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no error";
  }
  std::unique_ptr<TMemDataSet> ds = MakeTyped();
};

// Each class converts its stored value; a conversion that cannot hold the value, or does not apply
// to the type, is refused with a message rather than narrowed.
TEST_F(FieldValueTest, ValuesInEveryClass) {
  EXPECT_EQ(F("SMALL")->AsString(), "7");
  EXPECT_EQ(F("BIG")->AsLargeInt(), 9876543210);
  EXPECT_EQ(F("BIG")->Value(), TVariant(int64_t{9876543210}));
  EXPECT_EQ(Error([&] { (void)F("BIG")->AsInteger(); }), "Cannot access field 'BIG' as type Integer");
  EXPECT_DOUBLE_EQ(F("RATE")->AsFloat(), 2.5);
  EXPECT_EQ(F("RATE")->AsString(), "2.5");
  EXPECT_TRUE(F("OK")->AsBoolean());
  EXPECT_EQ(F("OK")->AsString(), "True");
  EXPECT_EQ(F("BORN")->AsString(), "2014/05/13");
  EXPECT_DOUBLE_EQ(F("BORN")->AsDateTime(), EncodeDate(2014, 5, 13));
  EXPECT_EQ(F("NOTE")->AsString(), "memo text");
  // A memo shows a placeholder instead of its text; the placeholder is in capitals when the memo
  // has a value and lowercase when it is null.
  EXPECT_EQ(F("NOTE")->DisplayText(), "(MEMO)");
  EXPECT_EQ(Error([&] { (void)F("OK")->AsDateTime(); }), "Cannot access field 'OK' as type DateTime");

  ds->Next();  // the row of nulls
  for (const char* name : {"ID", "SMALL", "BIG", "RATE", "OK", "BORN", "NOTE"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(F(name)->IsNull());
    EXPECT_EQ(F(name)->AsString(), "");
    EXPECT_TRUE(F(name)->Value().IsNull());
  }
  EXPECT_EQ(F("NOTE")->DisplayText(), "(memo)");
}

// SetText parses through the field's class: surrounding spaces are allowed in integers, empty text
// stores null, a boolean accepts a prefix of True or False, and a date's month and day are padded
// to two digits.
TEST_F(FieldValueTest, TextIsParsedOrRefusedWithTheFieldsMessage) {
  ds->Edit();
  struct Case {
    const char* field;
    const char* text;
    const char* stored;  // AsString afterwards, or nullptr when refused with `error`
    const char* error;
  };
  const Case cases[] = {
      {"SMALL", " -12", "-12", nullptr},
      {"SMALL", "12a", nullptr, "'12a' is not a valid integer value for field 'SMALL'"},
      {"SMALL", "", "", nullptr},
      {"BIG", "-9000000000", "-9000000000", nullptr},
      {"RATE", "1.25", "1.25", nullptr},
      {"RATE", "x", nullptr, "'x' is not a valid floating point value for field 'RATE'"},
      {"OK", "f", "False", nullptr},
      {"OK", "TRU", "True", nullptr},
      {"OK", "yes", nullptr, "'yes' is not a valid boolean value for field 'OK'"},
      {"BORN", "1393/2/23", "1393/02/23", nullptr},
      {"BORN", "13a", nullptr, "'13a' is not a valid date"},
      {"NOTE", "new memo", "new memo", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.text);
    // Kept so that refused text can be shown to leave the value as it was.
    std::string before = F(c.field)->AsString();
    std::string error = Error([&] { F(c.field)->SetText(c.text); });
    if (c.stored) {
      EXPECT_EQ(error, "no error");
      EXPECT_EQ(F(c.field)->AsString(), c.stored);
    } else {
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(F(c.field)->AsString(), before);
    }
  }
  // The memo's new text is written through its blob stream and must survive the post.
  ds->Post();
  EXPECT_EQ(F("NOTE")->AsString(), "new memo");
}

// OnGetText receives whether display text is wanted: Text passes false and DisplayText true.
// OnSetText takes over parsing completely.
TEST_F(FieldValueTest, TextEventsReplaceTheClassText) {
  TField* id = F("ID");
  id->OnGetText = [](TField* f, std::string& text, bool display) {
    text = (display ? "[" : "<") + f->AsString() + (display ? "]" : ">");
  };
  id->OnSetText = [](TField* f, const std::string& text) { f->SetAsString("x" + text); };
  EXPECT_EQ(id->Text(), "<ABCDEFGHIJKL>");
  EXPECT_EQ(id->DisplayText(), "[ABCDEFGHIJKL]");
  ds->Edit();
  id->SetText("typed");
  EXPECT_EQ(id->AsString(), "xtyped");
}

// OnValidate runs with the new value already readable; throwing from it puts back the previous
// value and its null state.
TEST_F(FieldValueTest, OnValidateSeesTheNewValueAndCanRefuseIt) {
  TField* small = F("SMALL");
  std::vector<int32_t> seen;
  small->OnValidate = [&](TField* f) {
    seen.push_back(f->AsInteger());
    if (f->AsInteger() < 0) throw EDatabaseError("negative");
  };
  ds->Edit();
  small->SetAsInteger(5);
  EXPECT_THROW(small->SetAsInteger(-1), EDatabaseError);
  EXPECT_EQ(seen, (std::vector<int32_t>{5, -1}));
  EXPECT_EQ(small->AsInteger(), 5);
  EXPECT_FALSE(small->IsNull());

  TField* id = F("ID");
  std::string seenText;
  // The dataset is still in edit from above, so this write also passes through validation.
  id->OnValidate = [&](TField* f) { seenText = f->AsString(); };
  id->SetAsString("short");
  EXPECT_EQ(seenText, "short");
}

// The label defaults to the field name; the width is the declared size for strings and 10 for a
// small integer.
TEST_F(FieldValueTest, DisplayLabelAndWidthDefaults) {
  TField* id = F("ID");
  EXPECT_EQ(id->DisplayLabel(), "ID");
  EXPECT_EQ(id->DisplayWidth(), 12);
  EXPECT_EQ(F("SMALL")->DisplayWidth(), 10);
  id->SetDisplayLabel("\xDA\xE3\xC7\xD1\xE5");  // Windows-1256 bytes stay bytes
  EXPECT_EQ(id->DisplayName(), "\xDA\xE3\xC7\xD1\xE5");
  EXPECT_TRUE(id->Visible);
}

// A fixed-width bytes field keeps its definition's exact size, zero bytes included, with no
// terminator.
TEST(BytesFieldTest, DefaultFieldReadsAndWritesTheRawBytesOfItsDefinition) {
  TMemDataSet ds({{"FLAGS", ftBytes, 3}, {"NAME", ftString, 4}}, "Flags");
  ds.AddRow({std::string("\xFF\x00\x01", 3), "a"});
  ds.AddRow({});
  ds.Open();
  auto* flags = dynamic_cast<TBytesField*>(ds.FieldByName("FLAGS"));
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags->Size(), 3);
  // Every byte, a 0 byte included; the value is the same bytes.
  EXPECT_EQ(flags->AsString(), std::string("\xFF\x00\x01", 3));
  EXPECT_EQ(flags->Value(), TVariant(std::string("\xFF\x00\x01", 3)));
  EXPECT_EQ(flags->Text(), flags->AsString());

  ds.Edit();
  flags->SetAsString("\x07");
  EXPECT_EQ(flags->AsString(), std::string("\x07\x00\x00", 3));  // padded with 0 bytes
  flags->SetAsString("abcdef");
  EXPECT_EQ(flags->AsString(), "abc");  // cut to the width
  ds.Post();
  EXPECT_EQ(flags->AsString(), "abc");

  ds.Next();  // no value
  EXPECT_TRUE(flags->IsNull());
  EXPECT_EQ(flags->AsString(), "");
  EXPECT_TRUE(flags->Value().IsNull());
}

// While bound the field takes the column's width, six, and returns to its own declared width of
// two when closed.
TEST(BytesFieldTest, PersistentFieldTakesTheWidthOfTheDefinitionItIsBoundTo) {
  // The dataset fills the definition's width; a field declared narrower must still hold it.
  TMemDataSet ds({{"FLAGS", ftBytes, 6}}, "Flags");
  ds.AddRow({std::string("123456")});
  auto* flags = ds.Fields().Add(std::make_unique<TBytesField>("FLAGS", 2));
  ds.Open();
  EXPECT_EQ(flags->DataSize(), 6);
  EXPECT_EQ(flags->AsString(), "123456");
  ds.Close();
  EXPECT_EQ(flags->DataSize(), 2);
}

// NAME and AGE are persistent table fields; NEXTAGE is calculated and has no column, so its
// FieldNo is -1.
TEST(CalculatedFieldTest, OnCalcFieldsFillsEveryRecordAndFollowsEdits) {
  auto ds = MakePeople(3);
  ds->Fields().Add(std::make_unique<TStringField>("NAME", 10));
  TIntegerField* age = ds->Fields().Add(std::make_unique<TIntegerField>("AGE"));
  auto* next = ds->Fields().Add(std::make_unique<TIntegerField>("NEXTAGE"));
  next->SetFieldKind(fkCalculated);
  // Runs for each record fetched and after each field change in edit, always in the dsCalcFields
  // state; ages 20, 21 and 22 become 21, 22 and 23.
  ds->OnCalcFields = [&](TDataSet* d) {
    EXPECT_EQ(d->State(), dsCalcFields);
    if (!age->IsNull()) next->SetAsInteger(age->AsInteger() + 1);
  };
  ds->Open();
  EXPECT_EQ(next->FieldNo(), -1);
  std::vector<int32_t> values;
  for (ds->First(); !ds->Eof(); ds->Next()) values.push_back(next->AsInteger());
  EXPECT_EQ(values, (std::vector<int32_t>{21, 22, 23}));
  ds->Edit();
  // The change to AGE recomputes NEXTAGE at once, and the calculation leaves the dataset's state
  // as dsEdit.
  age->SetAsInteger(50);
  EXPECT_EQ(next->AsInteger(), 51);
  EXPECT_EQ(ds->State(), dsEdit);
}

}  // namespace
