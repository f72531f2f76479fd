// Integer text helpers and the sorted collection of the expression support unit.
#include "engine/dbf_prssupp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fills a buffer of exactly width bytes with '#', so any byte left unwritten shows up. A negative
// width gives an empty buffer. Values that fit in 32 bits must give the same text from the 32-bit
// routine.
std::string FixedText(int64_t value, int width, char fill) {
  std::string out(std::max(width, 0), '#');
  Int64ToFixedText(value, width, out.data(), fill);
  std::string out32(std::max(width, 0), '#');
  if (value >= INT32_MIN && value <= INT32_MAX) {
    IntToFixedText(static_cast<int32_t>(value), width, out32.data(), fill);
    EXPECT_EQ(out32, out) << "32-bit and 64-bit forms differ for " << value;
  }
  return out;
}

struct FixedCase {
  int64_t value;
  int width;
  char fill;
  const char* text;
};

// Too many digits keep the last ones, and a minus sign takes the first position. Zero fill goes
// after the sign, as in "-0012". A width of 1 for -5 leaves only "-", and the extreme 64-bit
// values print in full.
TEST(IntegerTextTest, FixedTextKeepsWidthSignAndLastDigits) {
  const FixedCase cases[] = {
      {42, 5, ' ', "   42"},     {-42, 5, ' ', "  -42"},  {123456, 3, ' ', "456"},
      {-123, 3, ' ', "-23"},      {-12, 5, '0', "-0012"},  {0, 3, ' ', "  0"},
      {0, 0, ' ', ""},            {5, -1, ' ', ""},        {-5, 1, ' ', "-"},
      {-1234, 4, '0', "1234"},    {7, 3, '0', "007"},
      {INT64_MIN, 20, ' ', "-9223372036854775808"},
      {INT64_MAX, 22, ' ', "   9223372036854775807"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FixedText(c.value, c.width, c.fill), c.text) << c.value << " in " << c.width;
}

// Returns the digit count. INT32_MIN is written as its magnitude, 2147483648, without a sign.
TEST(IntegerTextTest, DigitsHaveNoSign) {
  char out[24];
  EXPECT_EQ(IntToDigits(0, out), 1);
  EXPECT_EQ(std::string(out, 1), "0");
  EXPECT_EQ(IntToDigits(INT32_MIN, out), 10);
  EXPECT_EQ(std::string(out, 10), "2147483648");
  EXPECT_EQ(Int64ToDigits(-9876543210LL, out), 10);
  EXPECT_EQ(std::string(out, 10), "9876543210");
}

// Items are plain texts keyed by their first letter, so equal keys are easy to make.
class TFirstLetterList : public TSortedCollection<std::string, char> {
 public:
  // The list owns its items, so the destructor frees them.
  ~TFirstLetterList() override { DisposeAll(); }
  int Compare(char a, char b) const override { return a - b; }
  char KeyOf(std::string* item) const override { return (*item)[0]; }
};

// Insert puts a new item before others with an equal key, so b2 lands ahead of b1. A missed Search
// reports 0, the insertion place for '0'. Replace swaps in "c2" at c's index without freeing c,
// and DisposeObject both removes and frees b2.
TEST(SortedCollectionTest, EqualKeysGoBeforeAndIndexOfFindsTheVeryObject) {
  TFirstLetterList list;
  auto* b1 = new std::string("b1");
  auto* a = new std::string("a");
  auto* b2 = new std::string("b2");
  auto* c = new std::string("c");
  list.Insert(b1);
  list.Insert(c);
  list.Insert(a);
  list.Insert(b2);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[0], a);
  EXPECT_EQ(list[1], b2);  // newest of the equal keys first
  EXPECT_EQ(list[2], b1);
  EXPECT_EQ(list.IndexOf(b1), 2);
  std::string stranger("b3");
  EXPECT_EQ(list.IndexOf(&stranger), -1);
  int index;
  EXPECT_FALSE(list.Search('0', index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(list.Search('c', index));
  EXPECT_EQ(index, 3);

  list.Replace(new std::string("c2"));  // the old "c" leaves the list without being freed
  EXPECT_EQ(*list[3], "c2");
  delete c;
  list.DisposeObject(b2);
  EXPECT_EQ(list.Count(), 3);
}

// The view only borrows pointers owned by source, so its DisposeAll must leave them alive for
// source to free.
TEST(SortedCollectionTest, NonOwningListFreesNothing) {
  TFirstLetterList source;
  source.Insert(new std::string("x"));
  source.Insert(new std::string("y"));
  TNoOwnerCollection<std::string> view;
  view.Add(source[1]);
  view.Add(source[0]);
  view.DisposeAll();  // frees nothing
  EXPECT_EQ(*source[0], "x");
}

}  // namespace
