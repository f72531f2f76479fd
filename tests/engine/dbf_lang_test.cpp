// Language driver look-ups, level-7 driver names and the engine's code-page conversion.
#include "engine/dbf_lang.h"

#include <gtest/gtest.h>

#include "platform/os/codepage.h"

// Id 0 and ids missing from the table both give code page 0, so callers cannot tell them apart by
// the result.
TEST(LanguageDrivers, CodePagesOfIds) {
  EXPECT_EQ(LanguageIdCodePage(0x57), 1252);
  EXPECT_EQ(LanguageIdCodePage(0x26), 866);
  EXPECT_EQ(LanguageIdCodePage(0x7E), 1256);
  EXPECT_EQ(LanguageIdCodePage(0x00), 0);
  EXPECT_EQ(LanguageIdCodePage(0x05), 0) << "unlisted ids have no code page";
  EXPECT_FALSE(IsFoxProLanguageId(0));
  EXPECT_TRUE(IsFoxProLanguageId(4));
  EXPECT_FALSE(IsFoxProLanguageId(93));
  EXPECT_TRUE(IsFoxProLanguageId(94));
}

TEST(LanguageDrivers, FindLanguageIdPrefersAFamilyAndFallsBackToAnyCodePage) {
  // The third argument chooses the preferred family: the same code page and locale give different
  // ids with false and true.
  EXPECT_EQ(FindLanguageId(1252, 0x0409, false), 0x37);
  EXPECT_EQ(FindLanguageId(1252, 0x0809, false), 0x58);
  EXPECT_EQ(FindLanguageId(1252, 0x0809, true), 0x03);
  EXPECT_EQ(FindLanguageId(437, 0x0407, false), 0x0F);
  EXPECT_EQ(FindLanguageId(437, 0x0407, true), 0x5E);
  // The last two cases show a code page and locale with no dBase id falling back to a FoxPro id,
  // or to 0 when none exists.
  EXPECT_EQ(FindLanguageId(1256, 0x0401, false), 0x7E) << "FoxPro when no dBase id matches";
  EXPECT_EQ(FindLanguageId(1256, 0x0429, false), 0);
}

TEST(LanguageDrivers, LevelSevenNames) {
  struct {
    const char* Name;
    int CodePage;
    uint8_t Id;
  } cases[] = {
      {"DBWINUS0", 1252, 0x57}, {"DB437DE0", 437, 0x0F}, {"FOXDEWIN", 1252, 0x61},
      {"DB8660RU", 8660, 0},    {"DBHEBREW", 1255, 0},   {"", 0, 0},
      {"BGDB868", 0, 0},        {"DBxyzUS0", 0, 0},
  };
  for (const auto& c : cases) {
    // Names with no matching driver id still give a code page, and unknown names give 0 for both.
    EXPECT_EQ(CodePageFromLanguageName(c.Name), c.CodePage) << c.Name;
    EXPECT_EQ(LanguageIdFromName(c.Name), c.Id) << c.Name;
  }
  EXPECT_EQ(LanguageNameFor(1252, 0x0809), "DBWINWE0");
  EXPECT_EQ(LanguageNameFor(437, 0x0407), "DB437DE0");
  EXPECT_EQ(LanguageNameFor(868, 0x0402), "BGDB868");
}

TEST(TranslateText, ConvertsBetweenCodePagesAndRefusesOverlongText) {
  // "é" in 1252 is 0xE9, in 850 0x82.
  EXPECT_EQ(TranslateText(1252, 850, std::string_view("\xE9")), "\x82");
  EXPECT_EQ(TranslateText(1252, 1252, std::string_view("abc")), "abc");
  std::string longText(2000, 'a');
  // A 2000-character text is too long and gives an empty string rather than a partial conversion.
  EXPECT_EQ(TranslateText(1252, 1251, std::string_view(longText)), "");
  char buffer[8] = "\xE9xy";
  // With a length of -1 the text runs to its terminating zero; converting into the same buffer
  // returns the count of bytes written, here 3.
  EXPECT_EQ(TranslateText(1252, 850, buffer, -1, buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "\x82xy");
}

TEST(DbfGlobals, TakesTheAnsiCodePageAndTheComputerName) {
  TDbfGlobals& globals = TDbfGlobals::Instance();
  EXPECT_EQ(globals.DefaultCodePage(), AnsiCodePage());
  EXPECT_TRUE(globals.CurrencyAsBCD());
  // At most 15 characters of the computer's name are kept.
  EXPECT_LE(globals.UserName().size(), 15u);
  EXPECT_TRUE(globals.IsCodePageInstalled(1256));
}
