// Field definitions: the mapping between native and dataset types, default sizes and the
// size rules at every level.
#include "engine/dbf_fields.h"

#include <gtest/gtest.h>

#include "engine/dbf_common.h"

namespace {

// Tests how a field definition, made through a TDbfFieldDefs of a given level, turns a dataset
// type into a native type letter with a default size and precision, maps a native letter plus size
// and precision back to a dataset type, corrects sizes and precisions to each type's rules without
// raising, and copies itself with Assign. Each table-driven case builds its own TDbfFieldDefs, so
// no case sees another's definition. The level given to the constructor decides which native
// letters and sizes apply, so one dataset type can give different letters: ftDateTime is 'D' at
// levels 3 and 4, '@' at 7 and 'T' at 25.
struct TTypeCase {
  int Level;
  TFieldType Type;
  char Native;
  // Size and Precision are the values the definition reports right after SetFieldType, with no
  // SetSize or SetPrecision call.
  int Size, Precision;
};

// Only the dataset type is set, so Size and Precision are the type's defaults at that level:
// ftMemo defaults to 10 at level 4 but 4 at level 25, and ftInteger is a 9-digit 'N' below level 7
// but a 4-byte 'I' at level 7.
TEST(DbfFieldDef, DatasetTypeGivesNativeTypeAndDefaultSize) {
  const TTypeCase cases[] = {
      {4, ftString, 'C', 30, 0},     {3, ftInteger, 'N', 9, 0},     {4, ftInteger, 'N', 9, 0},
      {7, ftInteger, 'I', 4, 0},     {3, ftDateTime, 'D', 8, 0},    {4, ftDateTime, 'D', 8, 0},
      {7, ftDateTime, '@', 8, 0},    {25, ftDateTime, 'T', 8, 0},   {4, ftFloat, 'N', 18, 8},
      {4, ftLargeint, 'N', 18, 0},   {25, ftCurrency, 'Y', 8, 4},   {7, ftAutoInc, '+', 4, 0},
      {4, ftBoolean, 'L', 1, 0},     {4, ftMemo, 'M', 10, 0},       {25, ftMemo, 'M', 4, 0},
      {4, ftBlob, 'B', 10, 0},       {4, ftDBaseOle, 'G', 10, 0},   {4, ftSmallint, 'N', 4, 0},
  };
  for (const TTypeCase& c : cases) {
    TDbfFieldDefs defs(c.Level);
    TDbfFieldDef& def = defs.Add();
    def.SetFieldType(c.Type);
    EXPECT_EQ(def.NativeFieldType(), c.Native) << c.Level << " " << c.Type;
    EXPECT_EQ(def.Size(), c.Size) << c.Level << " " << c.Type;
    EXPECT_EQ(def.Precision(), c.Precision) << c.Level << " " << c.Type;
  }
}

// At level 4 ftCurrency has no native letter (at level 25 it becomes 'Y' in the previous test), so
// SetFieldType throws an EDbfError whose message names the field set just before and the numeric
// type value.
TEST(DbfFieldDef, UnsupportedDatasetTypesAreRefusedByName) {
  TDbfFieldDefs defs(4);
  TDbfFieldDef& def = defs.Add();
  def.SetFieldName("PRICE");
  try {
    def.SetFieldType(ftCurrency);
    // Reached only when SetFieldType returns without throwing.
    FAIL();
  } catch (const EDbfError& e) {
    EXPECT_EQ(e.Message(), "Cannot create field \"PRICE\", VCL field type 7 not supported by DBF.");
  }
  EXPECT_THROW(def.SetFieldType(ftTime), EDbfError);
}

TEST(DbfFieldDef, NativeTypeGivesDatasetType) {
  struct {
    int Level;
    char Native;
    int Size, Precision;
    TFieldType Type;
  } cases[] = {
      {4, 'N', 5, 0, ftInteger},  {4, 'N', 4, 0, ftSmallint}, {4, 'N', 12, 0, ftLargeint},
      {4, 'N', 8, 2, ftFloat},    {4, 'F', 9, 0, ftInteger},  {4, 'n', 2, 0, ftSmallint},
      {25, 'B', 8, 0, ftFloat},   {4, 'B', 10, 0, ftBlob},    {7, '+', 4, 0, ftAutoInc},
      {4, '+', 4, 0, ftUnknown},  {25, '0', 1, 0, ftBytes},   {7, 'O', 8, 0, ftFloat},
      {25, 'Y', 8, 4, ftBCD},     {4, 'X', 3, 0, ftUnknown},  {4, '\x91', 5, 0, ftString},
  };
  // Size and precision are set before the native letter because the mapping depends on them: at
  // level 4 an 'N' of size 4 is ftSmallint, 5 is ftInteger, 12 is ftLargeint and any precision
  // makes ftFloat. The level matters too: '+' is ftAutoInc at 7 but ftUnknown at 4.
  for (const auto& c : cases) {
    TDbfFieldDefs defs(c.Level);
    TDbfFieldDef& def = defs.Add();
    def.SetSize(c.Size);
    def.SetPrecision(c.Precision);
    def.SetNativeFieldType(static_cast<uint8_t>(c.Native));
    EXPECT_EQ(def.FieldType(), c.Type) << c.Level << " " << c.Native;
  }
  // Reading the letter back shows it is normalised on set: lower-case 'n' is kept as 'N', and a
  // letter with no mapping is kept as 0.
  TDbfFieldDefs defs(4);
  TDbfFieldDef& lower = defs.Add();
  lower.SetNativeFieldType('n');
  EXPECT_EQ(lower.NativeFieldType(), 'N');
  TDbfFieldDef& unknown = defs.Add();
  unknown.SetNativeFieldType('X');
  EXPECT_EQ(unknown.NativeFieldType(), 0);
}

TEST(DbfFieldDef, SizeRulesCorrectSizesSilently) {
  struct {
    int Level;
    char Native;
    int Size, Precision;
    int WantSize, WantPrecision;
  } cases[] = {
      {4, 'N', 25, 0, 20, 0},   {4, 'N', 3, 5, 3, 1},       {4, 'N', 1, 1, 1, 0},
      {4, 'N', 0, 0, 1, 0},     {4, 'C', 300, 2, 255, 0},   {25, 'C', 300, 0, 300, 0},
      {4, 'C', -3, 0, 0, 0},    {4, 'L', 3, 0, 1, 0},       {25, 'M', 4, 0, 4, 0},
      {25, 'M', 6, 0, 4, 0},    {25, 'M', 10, 0, 10, 0},    {4, 'M', 4, 0, 10, 0},
      {4, 'D', 10, 0, 8, 0},    {4, 'T', 8, 0, 14, 0},      {25, 'T', 14, 0, 8, 0},
      {25, 'B', 8, 3, 8, 3},    {4, 'B', 8, 3, 10, 0},      {25, 'Y', 3, 0, 8, 4},
      {25, 'B', 0, 0, 8, 0},    {25, 'B', 4, 2, 8, 2},
  };
  // The letter comes first here, so the size and precision setters already know the type: 'N' is
  // cut to 20 digits with precision kept at most two below the size (3,5 gives 1; 1,1 gives 0),
  // 'C' stops at 255 except at level 25, and 'M' becomes 10 except at level 25, where 4 and 10
  // stay and 6 becomes 4.
  for (const auto& c : cases) {
    TDbfFieldDefs defs(c.Level);
    TDbfFieldDef& def = defs.Add();
    def.SetNativeFieldType(static_cast<uint8_t>(c.Native));
    def.SetSize(c.Size);
    def.SetPrecision(c.Precision);
    EXPECT_EQ(def.Size(), c.WantSize) << c.Level << " " << c.Native << " " << c.Size;
    EXPECT_EQ(def.Precision(), c.WantPrecision) << c.Level << " " << c.Native << " " << c.Size;
  }
}

// A blank definition is added before the source, so the source sits at index 1 and CopyFrom must
// report 1.
TEST(DbfFieldDef, AssignCopiesAttributesAndBuffersAndRemembersTheSource) {
  TDbfFieldDefs source(7);
  source.Add();
  TDbfFieldDef& from = source.Add();
  from.SetFieldName("QTY");
  from.SetNativeFieldType('N');
  from.SetSize(5);
  from.SetOffset(7);
  from.SetRequired(true);
  // Buffers are allocated before DefaultBuf is written; after Assign the copy must carry its own
  // non-null default buffer holding the same first byte.
  from.AllocBuffers();
  from.DefaultBuf()[0] = '4';
  from.SetHasDefault(true);
  TDbfFieldDefs dest(7);
  TDbfFieldDef& to = dest.Add();
  to.Assign(from);
  EXPECT_EQ(to.FieldName(), "QTY");
  EXPECT_EQ(to.Size(), 5);
  EXPECT_EQ(to.Offset(), 7);
  EXPECT_TRUE(to.Required());
  EXPECT_EQ(to.CopyFrom(), 1);
  ASSERT_NE(to.DefaultBuf(), nullptr);
  EXPECT_EQ(to.DefaultBuf()[0], '4');
  // The copy must also be findable by name in its new collection, and a numeric field leaves
  // HasMemoFields false.
  EXPECT_TRUE(dest.FindByName("QTY") == &to);
  EXPECT_FALSE(dest.HasMemoFields());
}

}  // namespace
