// Stored Iran System text to display text: the stored forms of names, dates and mixed text, and
// the bytes the decoder drops, mirrors or turns into blanks.

#include "codec/iransystem.h"
#include "tests/codec/hex.h"

#include <gtest/gtest.h>

namespace {

// Each row pairs stored bytes with the display bytes the decoder must give. Both are spaced hex,
// turned into bytes by FromHex and back by ToHex, so a failure prints readable bytes. The name
// becomes the test's suffix, so it must be unique and a valid identifier.
struct DecodeCase {
  const char* name;
  const char* stored;   // hex, visual order
  const char* display;  // hex, Windows-1256 in logical order
};

class IranSystemToDisplayTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(IranSystemToDisplayTest, GivesDisplayText) {
  EXPECT_EQ(ToHex(IranSystemToDisplay(FromHex(GetParam().stored))), GetParam().display);
}

// In the rows below, digits on one side of a dropped byte come back swapped ("NulDropped"), unlike
// the digits of one number in "Date". CR LF are reversed like any other byte, and a full stop or
// hyphen stored beside a number moves to the other end of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IranSystemToDisplayTest,
    testing::Values(
        DecodeCase{"Empty", "", ""},
        DecodeCase{"Ali", "FC F3 E4", "DA E1 ED"},
        DecodeCase{"Ahmad", "A2 F5 9F 90", "C7 CD E3 CF"},
        DecodeCase{"MohammadReza", "91 AE A4 20 A2 F5 9F F5", "E3 CD E3 CF 20 D1 D6 C7"},
        DecodeCase{"Date", "81 83 89 82 2F 80 82 2F 82 83", "31 33 39 32 2F 30 32 2F 32 33"},
        DecodeCase{"WordBlankNumber", "85 20 F6 91 93 91 FE A1", "CE ED C7 C8 C7 E4 20 35"},
        DecodeCase{"BracketsMirror", "28 FC F3 E4 29", "28 DA E1 ED 29"},
        DecodeCase{"BlankAfterFinalShapeBeforeLetter", "8D 92", "C8 20 C2"},
        DecodeCase{"LamAlefLigature", "F2", "E1 C7"},
        DecodeCase{"BoxDrawingInWordIsBlank", "FC B3 E4", "DA 20 ED"},
        DecodeCase{"HorizontalLineInWordIsHyphen", "FC C4 E4", "DA 2D ED"},
        DecodeCase{"DosBlankDropped", "FC FF F3 E4", "DA E1 ED"},
        DecodeCase{"NulDropped", "81 00 82", "32 31"},
        DecodeCase{"FullStopAfterNumber", "2E 81 82", "31 32 2E"},
        DecodeCase{"LeadingHyphenOfNumber", "81 82 2D", "2D 31 32"},
        DecodeCase{"HorizontalLineInNumberIsHyphen", "81 C4 82", "31 2D 32"},
        DecodeCase{"LatinWordsKeepTheirOrder", "41 42 43 20 64 65", "41 42 43 20 64 65"},
        DecodeCase{"LatinTrailingHyphenStaysLast", "2D 41 42", "41 42 2D"},
        DecodeCase{"HorizontalLineInLatinStays", "41 C4 42", "41 C4 42"},
        DecodeCase{"ControlBytesMirrorLikeOthers", "61 0D 0A 62", "62 0A 0D 61"},
        DecodeCase{"PersianWordThenLatin", "20 41 42 43 FC F3 E4", "DA E1 ED 20 41 42 43"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// A blank goes in only between an end-shaped letter and a letter after it. No blank goes in when
// one is already there, after a joining shape, or when the run ends.
TEST(DecodePersianRunTest, InsertsBlankOnlyBeforeLetters) {
  EXPECT_EQ(ToHex(DecodePersianRun(FromHex("92 8D"))), "C8 20 C2");  // beh end, alef with madda
  EXPECT_EQ(ToHex(DecodePersianRun(FromHex("92 20 8D"))), "C8 20 C2");
  EXPECT_EQ(ToHex(DecodePersianRun(FromHex("92 8A"))), "C8 A1");  // the Arabic comma is not above 8A
  EXPECT_EQ(ToHex(DecodePersianRun(FromHex("93 8D"))), "C8 C2");  // joining shape: same word
  EXPECT_EQ(ToHex(DecodePersianRun(FromHex("92"))), "C8");
}

// The table is indexed by the byte minus 0x80, so it covers only the upper half. Checked: digit
// shapes, every ain and yeh shape, and the B0 to DF range, where only C4 gives a hyphen and the
// rest give blanks.
TEST(IranSystemTableTest, EveryShapeOfALetterShowsThatLetter) {
  for (unsigned b = 0x80; b <= 0x89; ++b) EXPECT_EQ(IranSystemTable[b - 0x80], '0' + (b - 0x80));
  for (unsigned b : {0xE1u, 0xE2u, 0xE3u, 0xE4u}) EXPECT_EQ(IranSystemTable[b - 0x80], 0xDA);  // ain
  for (unsigned b : {0xFCu, 0xFDu, 0xFEu}) EXPECT_EQ(IranSystemTable[b - 0x80], 0xED);         // yeh
  for (unsigned b = 0xB0; b <= 0xDF; ++b) EXPECT_EQ(IranSystemTable[b - 0x80], b == 0xC4 ? 0x2D : 0x20);
}

}  // namespace
