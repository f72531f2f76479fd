// Code pages: tables checked against independent references, round trips, lossy detection,
// OEM/ANSI translation, double-byte lead bytes and the list of available code pages.
#include "platform/os/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Windows-1256, bytes 0x80..0xFF, as Microsoft publishes it (taken from Python's cp1256 codec).
const char16_t Windows1256High[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,
    0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

// Builds the 256 byte values from 0x00 to 0xFF in order, so that in a single-byte code page
// position b of a decoded result belongs to byte b.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(CodePages, Windows1256IsMicrosoftsTable) {
  // Every byte must decode to exactly one UTF-16 unit. The lower half must map each byte to the
  // same number, and the upper half must match the reference table at index b - 128.
  const std::u16string wide = MultiByteToWide(1256, AllBytes());
  ASSERT_EQ(wide.size(), 256u);
  for (int b = 0; b < 128; ++b) EXPECT_EQ(wide[b], b) << b;
  for (int b = 128; b < 256; ++b) EXPECT_EQ(wide[b], Windows1256High[b - 128]) << b;
}

TEST(CodePages, SingleByteTablesRoundTripEveryByte) {
  // 1252's five undefined bytes come back as the C1 controls Windows gives them.
  for (int codePage : {1256, 1252, 437, 850, 866, 1251, 10000}) {
    // lossy starts true, so the check passes only if the encoder clears it after decoding and
    // re-encoding all 256 bytes.
    bool lossy = true;
    EXPECT_EQ(WideToMultiByte(codePage, MultiByteToWide(codePage, AllBytes()), &lossy), AllBytes())
        << codePage;
    EXPECT_FALSE(lossy) << codePage;
  }
}

TEST(CodePages, KnownCharacters) {
  // Each case is checked in both directions: the bytes decode to the text, and the text encodes
  // back to the same bytes with no loss. The 932 case covers a two-byte character after a one-byte
  // one.
  const struct {
    int codePage;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {1256, "\xD3\xE1\xC7\xE3", u"سلام"},
      {1256, "\x81\x8D\x8E\x90\x98\xED", u"پچژگکي"},
      {1252, "\xE9\x80\xFF", u"é€ÿ"},
      {437, "\x82\xC4\xE1", u"é─ß"},
      {866, "\x80\xEF", u"Ая"},
      {932, "a\x82\xA0", u"aあ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MultiByteToWide(c.codePage, c.bytes), c.text) << c.codePage;
    bool lossy = true;
    EXPECT_EQ(WideToMultiByte(c.codePage, c.text, &lossy), c.bytes) << c.codePage;
    EXPECT_FALSE(lossy);
  }
}

// lossy is written by every call, so each expectation reads the flag of the call just before it.
TEST(CodePages, CharactersACodePageCannotHoldAreReported) {
  bool lossy = false;
  EXPECT_EQ(WideToMultiByte(1252, u"aسb", &lossy), "a?b");
  EXPECT_TRUE(lossy);
  EXPECT_EQ(WideToMultiByte(1252, u"?", &lossy), "?");  // a real question mark is no loss
  EXPECT_FALSE(lossy);
  EXPECT_EQ(WideToMultiByte(1252, u"x\U0001F600y", &lossy), "x?y");  // one '?' per character
  EXPECT_TRUE(lossy);
  EXPECT_EQ(WideToMultiByte(932, u"aسb", &lossy), "a?b");
  EXPECT_TRUE(lossy);
  // A code page number the converter does not know gives an empty result in both directions and
  // counts as a loss when encoding.
  EXPECT_EQ(WideToMultiByte(12345, u"a", &lossy), "");
  EXPECT_TRUE(lossy);
  EXPECT_EQ(MultiByteToWide(12345, "a"), u"");
}

// The fourth argument turns on best fit. A character absent from the target may then be written as
// a near one without loss. When no near form exists, it still becomes '?' and sets lossy.
TEST(CodePages, BestFitWritesPersianLettersAsWindowsDoes) {
  bool lossy = false;
  EXPECT_EQ(WideToMultiByte(1256, u"ی", &lossy), "?");  // Persian yeh is not in 1256 ...
  EXPECT_TRUE(lossy);
  EXPECT_EQ(WideToMultiByte(1256, u"یک", &lossy, true), "\xED\x98");  // ... Arabic yeh is
  EXPECT_FALSE(lossy);
  EXPECT_EQ(WideToMultiByte(1256, u"€", &lossy, true), "\x80");
  // With best fit, U+0081 goes back to byte 0x81 in 1252, matching the C1 controls that decoding
  // gives the undefined bytes.
  EXPECT_EQ(WideToMultiByte(1252, std::u16string(1, char16_t{0x81}), &lossy, true), "\x81");
  EXPECT_EQ(WideToMultiByte(1252, u"س", &lossy, true), "?");
  EXPECT_TRUE(lossy);
}

// TranslateBytes decodes with the first code page and encodes with the second, so lossy reports
// any character the target cannot hold.
TEST(CodePages, TranslationBetweenCodePages) {
  bool lossy = true;
  EXPECT_EQ(TranslateBytes(437, 1252, "\x82\x94", &lossy), "\xE9\xF6");  // é ö
  EXPECT_FALSE(lossy);
  EXPECT_EQ(TranslateBytes(437, 1252, "\xC4", &lossy), "?");  // a box line has no place in 1252
  EXPECT_TRUE(lossy);
  // The explicit length of 2 keeps the NUL byte in the input, and translating a page to itself
  // must keep it too.
  EXPECT_EQ(TranslateBytes(1256, 1256, std::string("\xFF\x00", 2), &lossy), std::string("\xFF\x00", 2));
  EXPECT_EQ(TranslateBytes(866, 1251, "\x80\xEF"), "\xC0\xFF");  // А я

  // These are the process defaults. OemToAnsi and AnsiToOem translate between the current pair, so
  // 0x82 and 0xE9 are both é.
  EXPECT_EQ(OemCodePage(), 437);
  EXPECT_EQ(AnsiCodePage(), 1252);
  EXPECT_EQ(UserDefaultLCID(), 0x0409u);
  EXPECT_EQ(OemToAnsi("\x82"), "\xE9");
  EXPECT_EQ(AnsiToOem("\xE9"), "\x82");
  // The setters change process-wide state, so the defaults are set back at the end. A failing
  // EXPECT does not stop the test, so the restore still runs.
  SetAnsiCodePage(1256);
  SetOemCodePage(720);
  EXPECT_EQ(OemToAnsi("\xA0"), "\xC8");  // beh from the Arabic DOS page
  SetAnsiCodePage(1252);
  SetOemCodePage(437);
}

TEST(CodePages, DoubleByteLeadBytes) {
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x81));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
  // Single-byte code pages have no lead bytes, and in 932 only some high bytes start a pair.
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA1));  // half-width katakana is one byte
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 'A'));
  EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xFE));
  EXPECT_FALSE(IsDBCSLeadByteEx(1256, 0x81));
  EXPECT_TRUE(IsSingleByteCodePage(1256));
  EXPECT_FALSE(IsSingleByteCodePage(950));
}

TEST(CodePages, InstalledListHoldsWhatICUConverts) {
  const std::vector<std::string> installed = InstalledCodePages();
  for (const char* expected : {"437", "850", "866", "1252", "1256", "10000", "932"}) {
    EXPECT_NE(std::find(installed.begin(), installed.end(), expected), installed.end())
        << expected;
  }
  // The order is numeric, not textual. As text "932" would follow "1252", but numerically it comes
  // first. std::stoi throws on an entry that is not a number.
  EXPECT_TRUE(std::is_sorted(installed.begin(), installed.end(),
                             [](const std::string& a, const std::string& b) {
                               return std::stoi(a) < std::stoi(b);
                             }));
  EXPECT_TRUE(IsCodePageAvailable(1256));
  EXPECT_FALSE(IsCodePageAvailable(867));  // dBase's Kamenicky number is no Windows code page
  EXPECT_FALSE(IsCodePageAvailable(0));
}

}  // namespace
