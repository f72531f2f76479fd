// Words of the expression language: constants, the result holder and the sorted word lists.
#include "engine/dbf_prsdef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/dbf_prscore.h"

namespace {

// One pair of quotes is removed only when both ends hold the same quote mark. A lone quote gives
// an empty value, and inner quotes stay, as in 'x'y' becoming x'y. Name() always keeps the literal
// as written.
TEST(StringConstantTest, OnePairOfMatchingQuotesIsRemoved) {
  const struct {
    const char* literal;
    const char* value;
  } cases[] = {
      {"'abc'", "abc"}, {"\"abc\"", "abc"}, {"'abc", "'abc"}, {"'", ""},
      {"''", ""},       {"'abc\"", "'abc\""}, {"abc", "abc"},   {"'x'y'", "x'y"},
  };
  for (const auto& c : cases) {
    TStringConstant constant(c.literal);
    EXPECT_EQ(constant.Name(), c.literal);
    EXPECT_STREQ(constant.ValueRef(), c.value) << c.literal;
  }
}

TEST(FunctionWordTest, AtMostSixArgumentTypes) {
  // Six type letters are accepted. A seventh raises EParserException with "Too many arguments".
  EXPECT_NO_THROW(TFunction("F6", "", nullptr, etString, 0, "SSSSSS", ""));
  try {
    TFunction("F7", "", nullptr, etString, 0, "SSSSSSS", "");
    FAIL() << "seven argument types accepted";
  } catch (const EParserException& e) {
    EXPECT_STREQ(e.what(), "Too many arguments");
  }
}

// The new size is the next multiple of 32 strictly above the request. For example, 32 / 32 = 1
// step plus one gives 64, and 31 gives 32. The bytes and the write offset of 3 survive the move.
TEST(DynamicTypeTest, ResizeRoundsUpToWholeStepsAndKeepsTheWriteOffset) {
  const struct {
    int64_t request;
    int32_t size;
  } cases[] = {{33, 64}, {32, 64}, {31, 32}, {100, 128}, {64, 96}};
  for (const auto& c : cases) {
    int32_t size = 8;
    char* start = new char[size];
    std::memcpy(start, "abcdefg", 8);
    char* pos = start + 3;
    TDynamicType holder(&start, &pos, &size);
    holder.Resize(c.request, false);
    EXPECT_EQ(size, c.size) << c.request;
    EXPECT_EQ(pos - start, 3);
    EXPECT_STREQ(start, "abcdefg");
    delete[] start;
  }
}

// Starting from 4 bytes, two appends totalling 11 bytes must grow the buffer, leave the write
// position at 11 and end with a NUL.
TEST(DynamicTypeTest, AppendGrowsAndEndsWithNul) {
  int32_t size = 4;
  char* start = new char[size];
  char* pos = start;
  TDynamicType holder(&start, &pos, &size);
  holder.Append("hello", 5);
  holder.Append(" world", 6);
  EXPECT_STREQ(start, "hello world");
  EXPECT_EQ(pos - start, 11);
  EXPECT_GE(size, 15);
  delete[] start;
}

// Lookup matches the full or the short name in any case, but not a mere prefix such as "UPP".
// "subs" finds the entry whose name is SUBSTR.
TEST(WordListTest, FunctionsAreFoundByNameOrShortNameIgnoringCase) {
  const TExpressList& words = ExprRegistry().BaseWords;
  int upper;
  ASSERT_TRUE(words.Search("UPPERCASE", upper));
  for (const char* name : {"upper", "Upper", "uppercase", "UPPER"}) {
    int index;
    ASSERT_TRUE(words.Search(name, index)) << name;
    EXPECT_EQ(words[index], words[upper]) << name;
  }
  int index;
  EXPECT_FALSE(words.Search("UPP", index));
  EXPECT_TRUE(words.Search("subs", index));
  EXPECT_EQ(words[index]->Name(), "SUBSTR");
}

// The overloads of one operator share a name. The copy must list them in the order the registry
// added them, which this exact type-spec string checks.
TEST(WordListTest, AddRangeRestoresRegistrationOrderOfOverloads) {
  TExpressList copy;
  const TExpressList& base = ExprRegistry().BaseWords;
  copy.AddRange(base, 0, base.Count() - 1);
  int index;
  ASSERT_TRUE(copy.Search("<>", index));
  std::string order;
  for (; index < copy.Count() && copy[index]->Name() == "<>"; ++index)
    order += copy[index]->TypeSpec() + " ";
  EXPECT_EQ(order, "FF FI II IF LL LF LI FL IL ");
}

// A name equal to an existing one, here ignoring case, is placed before it. IndexOf still tells
// the two apart by object identity.
TEST(WordListTest, SameNameGoesFirstAndEveryObjectIsFoundAgain) {
  TExpressList list;
  int32_t value = 0;
  auto* first = new TIntegerVariable("X", &value);
  auto* second = new TIntegerVariable("x", &value);
  auto* other = new TIntegerVariable("Y", &value);
  list.Insert(first);
  list.Insert(other);
  list.Insert(second);
  EXPECT_EQ(list[0], second);
  EXPECT_EQ(list.IndexOf(first), 1);
  EXPECT_EQ(list.IndexOf(second), 0);
  EXPECT_EQ(list.IndexOf(other), 2);
}

// Each list holding the word adds one to its count. Destroying a list removes only its own share.
TEST(WordListTest, ASharedWordLivesUntilItsLastList) {
  int32_t value = 0;
  auto* word = new TIntegerVariable("X", &value);
  {
    TExpressList outer;
    outer.Insert(word);
    {
      TExpressList inner;
      inner.Insert(word);
      EXPECT_EQ(word->RefCount(), 2);
    }
    EXPECT_EQ(word->RefCount(), 1);  // still alive: ASan would flag the read otherwise
  }
}

}  // namespace
