// Display text to stored Iran System text: letter shapes from their neighbours, visual order of
// words, numbers and Latin text, lines, and the letters the DOS set has no byte for.

#include "codec/iransystem.h"
#include "tests/codec/hex.h"

#include <gtest/gtest.h>

namespace {

struct EncodeCase {
  const char* name;
  const char* display;  // hex, Windows-1256 in logical order
  const char* stored;   // hex, visual order
};

class DisplayToIranSystemTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(DisplayToIranSystemTest, GivesStoredText) {
  EXPECT_EQ(ToHex(DisplayToIranSystem(FromHex(GetParam().display))), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayToIranSystemTest,
    testing::Values(
        EncodeCase{"Empty", "", ""},
        EncodeCase{"Ali", "DA E1 ED", "FC F3 E4"},
        EncodeCase{"Ahmad", "C7 CD E3 CF", "A2 F5 9F 90"},
        EncodeCase{"MohammadReza", "E3 CD E3 CF 20 D1 D6 C7", "91 AE A4 20 A2 F5 9F F5"},
        EncodeCase{"Tehran", "CA E5 D1 C7 E4", "F6 90 A4 FA 97"},
        EncodeCase{"Abbas", "DA C8 C7 D3", "A7 91 93 E4"},
        EncodeCase{"Moallem", "E3 DA E1 E3", "F4 F3 E3 F5"},
        EncodeCase{"HehAtWordEnd", "D3 E5", "F9 A8"},
        EncodeCase{"Date", "31 33 39 32 2F 30 32 2F 32 33", "81 83 89 82 2F 80 82 2F 82 83"},
        EncodeCase{"FullStopAfterNumberKeepsAsciiDigits", "31 32 2E", "2E 31 32"},
        EncodeCase{"NumberWithHyphen", "31 2D 32", "81 C4 82"},
        EncodeCase{"WordBlankNumber", "CE ED C7 C8 C7 E4 20 35", "85 20 F6 91 93 91 FE A1"},
        EncodeCase{"KehehWrittenAsKaf", "98 D1 CC", "9A A4 EE"},
        EncodeCase{"Kaf", "DF D1 CC", "9A A4 EE"},
        EncodeCase{"WawWithHamzaWrittenAsWaw", "E3 C4 E3 E4", "F6 F5 F8 F5"},
        EncodeCase{"Brackets", "28 DA E1 ED 29", "28 FC F3 E4 29"},
        EncodeCase{"Latin", "41 42 43", "41 42 43"},
        EncodeCase{"HyphenAfterLatinStandsAlone", "41 42 2D", "2D 41 42"},
        EncodeCase{"HyphenBeforeLatinKeepsItsSide", "2D 41 42", "41 42 2D"},
        EncodeCase{"LatinAfterPersianKeepsTheBlankBetween", "DA E1 ED 20 41 42 43", "41 42 43 20 FC F3 E4"},
        EncodeCase{"TwoLines", "61 0D 0A 62", "61 0D 0A 62"},
        EncodeCase{"TrailingLineBreakDropped", "61 0D 0A 62 0D 0A", "61 0D 0A 62"},
        EncodeCase{"LoneCrAndLfBreakLines", "61 0D 62 0A 63", "61 0D 0A 62 0D 0A 63"},
        EncodeCase{"EmptyLineKept", "61 0A 0A 62", "61 0D 0A 0D 0A 62"},
        EncodeCase{"TextEndsAtNul", "DA E1 ED 00 41", "FC F3 E4"},
        EncodeCase{"FFDropped", "FF 41", "41"},
        EncodeCase{"LetterBeforeAlefWithMaddaEndsWord", "E3 C2 C8", "92 8D F4"},
        // The DOS set has no zero-width non-joiner: the word parts are kept apart by a blank.
        EncodeCase{"ZeroWidthNonJoinerBecomesBlank", "E3 ED 9D CE E6 C7 E5 E3", "F4 FB 90 F8 A1 20 FC F5"},
        // Direction marks and the zero-width joiner would read back as yeh and hah.
        EncodeCase{"DirectionMarksAndJoinerLeftOut", "FE DA 9E E1 ED FD", "FC F3 E4"}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// Each row: a run in visual order and its shapes. Covers every shape of the letters with more
// than two, and the bytes that are not letters.
struct RunCase {
  const char* name;
  const char* run;
  const char* stored;
};

class EncodePersianRunTest : public testing::TestWithParam<RunCase> {};

TEST_P(EncodePersianRunTest, PicksShapes) {
  const std::string run = FromHex(GetParam().run);
  const std::string stored = EncodePersianRun(run);
  EXPECT_EQ(ToHex(stored), GetParam().stored);
  EXPECT_EQ(stored.size(), run.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodePersianRunTest,
    testing::Values(
        RunCase{"AinIsolated", "DA", "E1"},
        RunCase{"AinFinal", "DA E1", "E2 F3"},
        RunCase{"AinMedial", "E3 DA E3", "F4 E3 F5"},
        RunCase{"AinInitial", "E1 DA", "F1 E4"},
        RunCase{"GhainIsolated", "DB", "E5"},
        RunCase{"GhainFinal", "DB E1", "E6 F3"},
        RunCase{"GhainMedial", "E3 DB E3", "F4 E7 F5"},
        RunCase{"GhainInitial", "E1 DB", "F1 E8"},
        RunCase{"HehEnd", "E5", "F9"},
        RunCase{"HehMedial", "E3 E5 E3", "F4 FA F5"},
        RunCase{"HehInitial", "E3 E5", "F4 FB"},
        RunCase{"YehFinal", "ED E3", "FC F5"},
        RunCase{"YehIsolated", "ED", "FD"},
        RunCase{"YehJoining", "E3 ED", "F4 FE"},
        RunCase{"AlefAfterNonJoiner", "C7 CF", "90 A2"},
        RunCase{"AlefJoined", "C7 C8", "91 93"},
        RunCase{"DigitsHyphenAndBlanks", "31 2D 00 FF", "81 C4 20 20"},
        RunCase{"OtherBytesUnchanged", "2F 41 D7", "2F 41 D7"}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
