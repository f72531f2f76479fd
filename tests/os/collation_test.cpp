// Locale collation and case mapping over code-page bytes.
#include "platform/os/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/codepage.h"

namespace {

// Restores the process settings a test changes.
struct TLocaleScope {
  TLocaleScope(int ansiCodePage, unsigned lcid) {
    SetAnsiCodePage(ansiCodePage);
    SetUserDefaultLCID(lcid);
  }
  ~TLocaleScope() {
    SetAnsiCodePage(1252);
    SetUserDefaultLCID(0x0409);
  }
};

TEST(Collation, LocalesOfTheLanguageDrivers) {
  EXPECT_EQ(LocaleNameForLCID(0x0409), "en_US");
  EXPECT_EQ(LocaleNameForLCID(0x0809), "en_GB");
  EXPECT_EQ(LocaleNameForLCID(0x0407), "de_DE");
  EXPECT_EQ(LocaleNameForLCID(0x0401), "ar_SA");
  EXPECT_EQ(LocaleNameForLCID(0x0429), "fa_IR");
  EXPECT_EQ(LocaleNameForLCID(0x0419), "ru_RU");
}

TEST(Collation, EnglishOrderPutsCaseAndAccentsBesideTheLetter) {
  std::vector<std::string> words = {"b", "B", "\xE4", "A", "a", "ab"};
  std::sort(words.begin(), words.end(), [](const std::string& x, const std::string& y) {
    return CompareStringA(0x0409, 0, x, y) < 0;
  });
  EXPECT_EQ(words, (std::vector<std::string>{"a", "A", "\xE4", "ab", "b", "B"}));
}

TEST(Collation, IgnoringCaseKeepsAccents) {
  EXPECT_EQ(CompareStringA(0x0409, NORM_IGNORECASE, "Dskwor", "DSKWOR"), 0);
  EXPECT_NE(CompareStringA(0x0409, 0, "Dskwor", "DSKWOR"), 0);
  EXPECT_NE(CompareStringA(0x0409, NORM_IGNORECASE, "\xE9", "e"), 0);
  EXPECT_EQ(CompareStringA(0x0409, NORM_IGNORECASE, "\xC9T\xC9", "\xE9t\xE9"), 0);
  EXPECT_EQ(AnsiCompareText("abc", "ABC"), 0);
  EXPECT_LT(AnsiCompareStr("abc", "abd"), 0);
  EXPECT_TRUE(AnsiSameText("\xC0la", "\xE0LA"));
}

TEST(Collation, LocaleDecidesWhereUmlautsGo) {
  EXPECT_LT(CompareStringCP(0x0407, 0, 1252, "\xE4", "z"), 0);  // German: ä with a
  EXPECT_GT(CompareStringCP(0x041D, 0, 1252, "\xE4", "z"), 0);  // Swedish: ä after z
}

TEST(Collation, PersianFollowsTheAlphabetNotTheBytes) {
  // پ is byte 0x81 and ب 0xC8 in 1256, yet پ follows ب; گ (0x90) follows ک (0x98).
  EXPECT_GT(CompareStringCP(0x0429, 0, 1256, "\x81", "\xC8"), 0);
  EXPECT_LT(CompareStringCP(0x0429, 0, 1256, "\x81", "\xCA"), 0);  // before ت
  EXPECT_GT(CompareStringCP(0x0429, 0, 1256, "\x90", "\x98"), 0);
  TLocaleScope persian(1256, 0x0429);
  EXPECT_EQ(AnsiCompareStr("\xD3\xE1\xC7\xE3", "\xD3\xE1\xC7\xE3"), 0);
  EXPECT_LT(AnsiCompareStr("\xC7", "\xC8"), 0);
}

TEST(CaseMapping, Windows1252Letters) {
  EXPECT_EQ(AnsiUpperCase("abc \xE0\xE9\xEE\xF5\xFC\xFF"), "ABC \xC0\xC9\xCE\xD5\xDC\x9F");
  EXPECT_EQ(AnsiLowerCase("ABC \xC0\xC9\xCE\xD5\xDC\x9F"), "abc \xE0\xE9\xEE\xF5\xFC\xFF");
  // ß has no one-letter upper case and µ's (Greek Mu) is not in 1252: both stay.
  EXPECT_EQ(AnsiUpperCase("\xDF\xB5"), "\xDF\xB5");
  std::string buffer = "x\xE6y";
  CharUpperBuff(buffer.data(), 2);  // only the given length
  EXPECT_EQ(buffer, "X\xC6y");
}

TEST(CaseMapping, FollowsTheUserLocale) {
  TLocaleScope turkish(1254, 0x041F);
  EXPECT_EQ(AnsiUpperCase("i"), "\xDD");  // İ
  EXPECT_EQ(AnsiLowerCase("I"), "\xFD");  // ı
}

TEST(CaseMapping, ArabicLettersAndDoubleByteCharactersStay) {
  {
    TLocaleScope persian(1256, 0x0429);
    EXPECT_EQ(AnsiUpperCase("a\xD3\xE1\xC7\xE3z"), "A\xD3\xE1\xC7\xE3Z");
  }
  TLocaleScope japanese(932, 0x0411);
  EXPECT_EQ(AnsiUpperCase("a\x83\x61z"), "A\x83\x61Z");  // the trail byte 'a' is no letter
}

}  // namespace
