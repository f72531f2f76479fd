// The collation registry, CompareKeys, and the generated weight tables against ICU's order.
#include "engine/dbf_collate.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/codepage.h"

namespace {

// Wraps CompareKeys for std::string keys, passing explicit lengths so that empty keys and bytes
// above 0x7F are compared as given.
TKeyOrder Compare(PCollationTable table, const std::string& a, const std::string& b) {
  return CompareKeys(table, a.data(), static_cast<int>(a.size()), static_cast<int>(b.size()),
                     b.data());
}

struct TKeyCase {
  const char* Name;
  int Id;
  std::string A;
  std::string B;
  TKeyOrder Order;
};

// Each case is also run swapped, so every table must give an antisymmetric order. A prefix sorts
// before the longer key, but the first differing weight decides before length ("B" > "AZZ").
TEST(CompareKeys, OrdersByWeightsThenByLength) {
  const TKeyCase cases[] = {
      {"binary: last byte decides", 0x57, "ABC", "ABD", koLess},
      {"binary: a prefix sorts first", 0x57, "ABC", "ABCD", koLess},
      {"binary: lower case after upper", 0x57, "abc", "ABC", koGreater},
      {"binary: equal", 0x57, "ABC", "ABC", koEqual},
      {"binary: bytes are unsigned", 0x57, "\xE9", "z", koGreater},
      {"binary: empty keys", 0x57, "", "", koEqual},
      {"W1: space before control 0x01", 0x58, " A", "\x01A", koLess},
      {"W1: punctuation before digits", 0x58, "?", "0", koLess},
      {"W1: e-acute between e and f", 0x58, "\xE9", "f", koLess},
      {"W1: e-acute after e", 0x58, "\xE9", "e", koGreater},
      {"W1: the first difference decides over length", 0x58, "B", "AZZ", koGreater},
      {"W5: digits before punctuation", 0x0D, "9", "!", koLess},
      {"W5: letters before controls", 0x0D, "z", "\x01", koLess},
      {"W5: a prefix sorts first", 0x0D, "AB", "AB ", koLess},
      {"FoxPro: case does not count", 0x61, "abc", "ABC", koEqual},
      {"FoxPro: accents count", 0x61, "\xE9", "e", koGreater},
  };
  for (const TKeyCase& c : cases) {
    const PCollationTable table = CollationFor(c.Id);
    EXPECT_EQ(Compare(table, c.A, c.B), c.Order) << c.Name;
    // Swapping the keys flips less and greater and keeps equal.
    const TKeyOrder reverse = c.Order == koLess ? koGreater : c.Order == koGreater ? koLess : koEqual;
    EXPECT_EQ(Compare(table, c.B, c.A), reverse) << c.Name << " (swapped)";
  }
}

// Ids in range that have no table of their own give BINARY_COLLATION, ids outside the range give
// nullptr, and several ids may share one weight table.
TEST(CollationRegistry, GivesTheRegisteredTablesAndBinaryForTheRest) {
  EXPECT_EQ(CollationFor(0x57), BINARY_COLLATION) << "DBWINUS0 is binary";
  EXPECT_EQ(CollationFor(0x13), BINARY_COLLATION) << "DB932JP0 is binary";
  EXPECT_EQ(CollationFor(0x00), BINARY_COLLATION) << "never registered";
  EXPECT_EQ(CollationFor(0x7E), BINARY_COLLATION) << "never registered";
  EXPECT_EQ(CollationFor(300), nullptr);
  EXPECT_EQ(CollationFor(-1), nullptr);
  EXPECT_EQ(CollationFor(0x58), kCollationWeights[0]);
  EXPECT_EQ(CollationFor(0x59), CollationFor(0x58)) << "Spanish and West European share W1";
  EXPECT_EQ(CollationFor(0x62), kCollationWeights[34]);
  EXPECT_EQ(CollationNameFor(0x58), "DBWINWE0");
  EXPECT_EQ(CollationNameFor(0x22), "db852hdc");
  EXPECT_EQ(CollationNameFor(0x00), "");
}

// Registration changes global state that other tests read, so the 0x7E entry is saved first and
// restored at the end.
TEST(CollationRegistry, RegisterRefusesIdsOutOfRangeAndCutsTheName) {
  const PCollationTable before = CollationFor(0x7E);
  const std::string beforeName = CollationNameFor(0x7E);
  EXPECT_FALSE(RegisterCollation(256, kCollationWeights[0], "X"));
  EXPECT_FALSE(RegisterCollation(-1, kCollationWeights[0], "X"));
  // Names longer than eight characters are cut to their first eight: "DBWINAR0TOOLONG" is stored
  // as "DBWINAR0".
  EXPECT_TRUE(RegisterCollation(0x7E, kCollationWeights[1], "DBWINAR0TOOLONG"));
  EXPECT_EQ(CollationFor(0x7E), kCollationWeights[1]);
  EXPECT_EQ(CollationNameFor(0x7E), "DBWINAR0");
  // Restoring must succeed, or later tests would see kCollationWeights[1] under 0x7E.
  EXPECT_TRUE(RegisterCollation(0x7E, before, beforeName));
}

// Byte 0 weighs 0 and space weighs 1 in both tables, so space sorts before every control byte.
TEST(WeightTables, TellingRowsOfW1AndW5) {
  const PCollationTable w1 = CollationFor(0x58);
  const PCollationTable w5 = CollationFor(0x0D);
  EXPECT_EQ(w1[0x00], 0x00);
  EXPECT_EQ(w1[0x20], 0x01);
  EXPECT_EQ(w1[0x30], 0x6F);
  EXPECT_EQ(w5[0x00], 0x00);
  EXPECT_EQ(w5[0x20], 0x01);
  // W1 shifts each control byte up by one to make room for space. W5 moves them to 0x8A and up:
  // 0x01 weighs 0x8A and 0x1F weighs 0x8A + 0x1E = 0xA8.
  for (int b = 0x01; b <= 0x1F; ++b) {
    EXPECT_EQ(w1[b], b + 1) << "W1 control " << b;
    EXPECT_EQ(w5[b], 0x8A + b - 1) << "W5 control " << b;
  }
  // W5 gives digits weights 0x02 to 0x0B, directly after space.
  for (int d = 0; d <= 9; ++d) EXPECT_EQ(w5['0' + d], 0x02 + d) << "W5 digit " << d;
  for (int b = 0x21; b <= 0x3F; ++b)
    if (b < '0' || b > '9') {
      EXPECT_GT(w1[b], w1[0x1F]) << "W1 punctuation " << b;
      EXPECT_LT(w1[b], w1['0']) << "W1 punctuation " << b;
    }
}

// Which language each shared table follows; the others sharing it agree on the letters of the
// code page, except Norwegian in W22 (Danish, which ICU sorts upper case first).
struct TTableLanguage {
  // One-based, so 1 is kCollationWeights[0].
  int Table;  // 1 = W1
  // The code page that turns each byte into a character for ICU.
  int CodePage;
  const char* Locale;
  bool IgnoreCase;  // the FoxPro tables
};

// A table may appear more than once: W27 serves three code pages, each checked against its own
// locale.
constexpr TTableLanguage kTableLanguages[] = {
    {1, 1252, "en_GB", false}, {2, 437, "de", false},     {3, 437, "es", false},
    {4, 437, "fi", false},     {5, 437, "fr", false},     {6, 437, "el", false},
    {7, 437, "sv", false},     {8, 437, "en_US", false},  {9, 850, "fr_CA", false},
    {10, 850, "de", false},    {11, 850, "fr", false},    {12, 850, "pt", false},
    {13, 850, "sv", false},    {14, 850, "en_US", false}, {15, 852, "cs", false},
    {16, 852, "hu", false},    {17, 852, "pl", false},    {18, 852, "sk", false},
    {19, 857, "tr", false},    {20, 860, "pt", false},    {21, 863, "fr_CA", false},
    {22, 865, "da", false},    {23, 866, "ru", false},    {25, 874, "th", false},
    {26, 932, "ja", false},    {27, 936, "zh", false},    {27, 949, "ko", false},
    {27, 950, "zh_TW", false}, {28, 862, "he", false},    {30, 1250, "cs", true},
    {31, 437, "de", true},     {32, 1252, "de", true},    {33, 437, "nb", true},
    {34, 850, "nb", true},     {35, 1252, "nb", true},
};

// Lets unique_ptr close the collator on every exit from the loop body, including the early returns
// of ASSERT.
struct TCollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

// Every table orders the letters and digits of its code page as ICU's collation for its
// language does: dBase tables with case counting, FoxPro tables without. Kamenicky (W24, W29)
// has no ICU converter; its letters are checked below.
TEST(WeightTables, OrderLettersAndDigitsAsIcuDoesForTheirLanguage) {
  for (const TTableLanguage& row : kTableLanguages) {
    const PCollationTable table = kCollationWeights[row.Table - 1];
    const std::string name = "W" + std::to_string(row.Table) + " " + row.Locale;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, TCollatorCloser> collator(ucol_open(row.Locale, &status));
    ASSERT_TRUE(U_SUCCESS(status)) << name;
    // Thai makes punctuation ignorable; in a key every byte counts.
    ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    // text[b] is byte b decoded in the row's code page; entry 0 is left empty and never compared.
    std::vector<std::u16string> text(256);
    for (int b = 1; b < 256; ++b)
      text[b] = MultiByteToWide(row.CodePage, std::string(1, static_cast<char>(b)));
    // Compares the characters of two bytes at the given strength; the strength is set on every
    // call because the letter filter uses primary and the ordering uses the row's strength.
    auto icu = [&](int a, int b, UCollationStrength strength) {
      ucol_setStrength(collator.get(), strength);
      return ucol_strcoll(collator.get(), reinterpret_cast<const UChar*>(text[a].data()), 1,
                          reinterpret_cast<const UChar*>(text[b].data()), 1);
    };
    // Secondary strength ignores case but keeps accents, matching the FoxPro cases of CompareKeys,
    // while tertiary also counts case.
    const UCollationStrength strength = row.IgnoreCase ? UCOL_SECONDARY : UCOL_TERTIARY;
    // Letters are the alphabetic characters ICU sorts after the digits; marks such as the Thai
    // repetition mark or the half-width length mark sort among the symbols.
    std::vector<int> bytes;
    for (int b = 1; b < 256; ++b) {
      // The comparison reads exactly one UTF-16 unit, so bytes that decode to any other length are
      // skipped.
      if (text[b].size() != 1) continue;
      // An alphabetic character counts as a letter only if ICU puts it after '9' at primary
      // strength.
      const bool letter = u_isalpha(text[b][0]) && icu(b, '9', UCOL_PRIMARY) == UCOL_GREATER;
      if (letter || u_isdigit(text[b][0])) bytes.push_back(b);
    }
    // 26 + 26 + 10 = 62: both cases of the ASCII letters and the digits.
    ASSERT_GE(bytes.size(), 62u) << name << ": ASCII letters and digits at least";
    // After sorting in ICU's order, each adjacent pair must compare equal in the table where ICU
    // finds them equal, and less otherwise.
    std::stable_sort(bytes.begin(), bytes.end(),
                     [&](int a, int b) { return icu(a, b, strength) == UCOL_LESS; });
    for (size_t i = 1; i < bytes.size(); ++i) {
      const int a = bytes[i - 1];
      const int b = bytes[i];
      const TKeyOrder expected = icu(a, b, strength) == UCOL_EQUAL ? koEqual : koLess;
      EXPECT_EQ(Compare(table, std::string(1, char(a)), std::string(1, char(b))), expected)
          << name << ": bytes " << std::hex << a << " and " << b;
    }
  }
}

TEST(WeightTables, KamenickyOrdersCzechLetters) {
  // c < c-caron < d, r < r-caron < s, s < s-caron < t, z < z-caron (lower case, code page 895).
  const std::string ordered[] = {"c", "\x87", "d", "r", "\xA9", "s", "\xA8", "t", "z", "\x91"};
  // Both ids are checked against the same ordered list, one adjacent pair at a time.
  for (const int id : {0x20, 0x68})
    for (size_t i = 1; i < std::size(ordered); ++i)
      EXPECT_EQ(Compare(CollationFor(id), ordered[i - 1], ordered[i]), koLess)
          << CollationNameFor(id) << " " << i;
}

}  // namespace
