// Windows-1256 display text to and from UTF-8 and UTF-16: the whole code page both ways, the
// keyboard equivalents, and characters or input the code page cannot take.

#include "codec/win1256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(Win1256Test, EveryByteSurvivesBothUnicodeForms) {
  const std::string bytes = AllBytes();
  EXPECT_EQ(Utf8ToWin1256(Win1256ToUtf8(bytes)), bytes);
  EXPECT_EQ(Utf16ToWin1256(Win1256ToUtf16(bytes)), bytes);
}

TEST(Win1256Test, PersianLettersAndMarks) {
  struct Case {
    const char* win1256;
    const char* utf8;
  } cases[] = {
      {"\xDA\xE1\xED", "\u0639\u0644\u064A"},  // Ali, with the Arabic yeh the code page writes
      {"\x81\x8D\x8E\x90", "\u067E\u0686\u0698\u06AF"},  // peh, tcheh, jeh, gaf
      {"\x98", "\u06A9"},                                // keheh
      {"\x9D\x9E\xFD\xFE", "\u200C\u200D\u200E\u200F"},  // zero-width (non-)joiner, LRM, RLM
      {"\x80\xA0\xD7", "\u20AC\u00A0\u00D7"},
      {"A1 \r\n", "A1 \r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Win1256ToUtf8(c.win1256), c.utf8);
    EXPECT_EQ(Utf8ToWin1256(c.utf8), c.win1256);
  }
  EXPECT_EQ(Win1256ToUtf16("\xDA\xE1\xED"), u"\u0639\u0644\u064A");
}

TEST(Win1256Test, PersianKeyboardCharactersTakeTheCodePagesForms) {
  EXPECT_EQ(Utf8ToWin1256("\u0639\u0644\u06CC"), "\xDA\xE1\xED");  // Farsi yeh
  EXPECT_EQ(Utf8ToWin1256("\u06F1\u06F3\u06F9\u06F2"), "1392");     // Persian digits
  EXPECT_EQ(Utf16ToWin1256(u"\u0661\u0662"), "12");                 // Arabic-Indic digits
}

// The message carried the character itself as UTF-8 bytes, which the error display (reading
// exception texts as Windows-1256) showed garbled; it names the character by code point only,
// in plain ASCII that reads the same in any code page.
TEST(Win1256Test, UnrepresentableCharacterIsNamed) {
  struct Case {
    std::u16string utf16;
    char32_t codePoint;
    std::size_t offset;
    const char* message;
  } cases[] = {
      {u"\u0639\u4E2D", U'\u4E2D', 1, "Character U+4E2D has no Windows-1256 code"},
      {u"ab\u0101", U'\u0101', 2, "Character U+0101 has no Windows-1256 code"},
      {u"\u06C0", U'\u06C0', 0, "Character U+06C0 has no Windows-1256 code"},  // heh with yeh
      {u"\U0001F600", U'\U0001F600', 0, "Character U+1F600 has no Windows-1256 code"},
  };
  for (const Case& c : cases) {
    try {
      (void)Utf16ToWin1256(c.utf16);
      ADD_FAILURE() << c.message;
    } catch (const EWin1256Error& error) {
      EXPECT_EQ(error.CodePoint(), c.codePoint);
      EXPECT_EQ(error.Offset(), c.offset);
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  try {
    (void)Utf8ToWin1256("x\u0639\u4E2D");
    ADD_FAILURE();
  } catch (const EWin1256Error& error) {
    EXPECT_EQ(error.CodePoint(), U'\u4E2D');
    EXPECT_EQ(error.Offset(), 3u);  // in UTF-8 bytes
  }
}

TEST(Win1256Test, MalformedUnicodeIsRejected) {
  const char* malformedUtf8[] = {
      "\x80",              // continuation byte first
      "\xC3",              // sequence cut short
      "\xC0\xAF",          // overlong "/"
      "\xE0\x80\xAF",      // overlong "/"
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF",
  };
  for (const char* text : malformedUtf8) {
    EXPECT_THROW((void)Utf8ToWin1256(std::string("a") + text), EWin1256Error) << text;
  }
  EXPECT_THROW((void)Utf16ToWin1256(u"a\xD800"), EWin1256Error);     // lone high surrogate
  EXPECT_THROW((void)Utf16ToWin1256(u"\xDC00" "b"), EWin1256Error);  // lone low surrogate
  try {
    (void)Utf8ToWin1256("ab\xC3");
    ADD_FAILURE();
  } catch (const EWin1256Error& error) {
    EXPECT_STREQ(error.what(), "Malformed UTF-8 at position 2");
    EXPECT_EQ(error.CodePoint(), 0u);
  }
}

}  // namespace

// For people reading Persian the kaf and yeh are the keheh and Farsi yeh Persian keyboards
// type; every other byte reads as the code page has it, and typing the result back gives bytes
// the Iran System encoder stores as the kaf and yeh.
TEST(Win1256PersianTest, KafAndYehAsPersianKeyboardsTypeThem) {
  EXPECT_EQ(Win1256ToPersianUtf8("\xDF\xD1\xED"), "\u06A9\u0631\u06CC");
  EXPECT_EQ(Win1256ToPersianUtf16("\xDF\xED\x98"), u"\u06A9\u06CC\u06A9");
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    if (b == 0xDF || b == 0xED) continue;
    EXPECT_EQ(Win1256ToPersianUtf8(byte), Win1256ToUtf8(byte)) << b;
  }
  EXPECT_EQ(Utf8ToWin1256(Win1256ToPersianUtf8("\xDF\xED")), "\x98\xED");
}
