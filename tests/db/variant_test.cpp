// TVariant: the equality record searches use and the conversions fields use.
#include <gtest/gtest.h>

#include "platform/db/variant.h"

namespace {

// Each pair is checked both ways, so equality must be symmetric across kinds: an empty variant
// equals only another empty one, not 0 or "", numbers match numeric strings by value ("5.0" equals
// 5), strings compare case-sensitively, and arrays compare item by item.
TEST(VariantTest, EqualityAcrossKinds) {
  struct Case {
    TVariant a, b;
    bool equal;
  };
  const Case cases[] = {
      {TVariant(), TVariant(), true},
      {TVariant(), 0, false},
      {TVariant(), "", false},
      {5, int64_t{5}, true},
      {5, 5.0, true},
      {5, "5", true},
      {5, "5.0", true},
      {5, "five", false},
      {"abc", "abc", true},
      {"abc", "ABC", false},
      {true, true, true},
      {TVariant::FromDateTime(41772.0), 41772.0, true},
      {VarArrayOf({1, "x"}), VarArrayOf({1, "x"}), true},
      {VarArrayOf({1, "x"}), VarArrayOf({1, "y"}), false},
  };
  // The cases carry no names, so the two streamed VarType codes identify a failing pair.
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << static_cast<int>(c.a.VarType()) << " vs " << static_cast<int>(c.b.VarType());
    EXPECT_EQ(c.b == c.a, c.equal);
  }
}

// Misuse raises EVariantError instead of yielding a default: an empty variant as text, non-numeric
// text as a number, an array as a scalar, and a scalar as an array.
TEST(VariantTest, Conversions) {
  EXPECT_EQ(TVariant(true).AsString(), "True");
  EXPECT_EQ(TVariant(int64_t{-42}).AsString(), "-42");
  EXPECT_EQ(TVariant(" 17").AsInt64(), 17);
  EXPECT_DOUBLE_EQ(TVariant("2.5").AsDouble(), 2.5);
  EXPECT_EQ(TVariant(2.5).AsInt64(), 2);  // rounds half to even, as the run-time library does
  EXPECT_EQ(TVariant::FromDateTime(EncodeDate(2014, 5, 13)).AsString(), "2014/05/13");
  EXPECT_THROW(TVariant().AsString(), EVariantError);
  EXPECT_THROW(TVariant("x").AsInt64(), EVariantError);
  EXPECT_THROW(VarArrayOf({1}).AsDouble(), EVariantError);
  EXPECT_THROW(TVariant(1).Items(), EVariantError);
}

}  // namespace
