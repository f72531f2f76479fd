// Display text stored and read back: generated names, numbers, dates, Latin words and brackets
// come back unchanged, and the letters the DOS set cannot keep come back as documented.

#include "codec/iransystem.h"
#include "tests/codec/hex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace {

// Windows-1256 letters a Persian word is typed with (keheh and waw with hamza are the exceptions
// tested below), the Arabic comma and question mark and tatweel included.
constexpr std::string_view kLetters =
    "\x81\x8D\x8E\x90\xA1\xBF\xC1\xC2\xC6\xC7\xC8\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5"
    "\xD6\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF\xE1\xE3\xE4\xE5\xE6\xED";

// Letters that join on both sides and have an end shape distinct from their joining one. Before
// alef with madda such a letter is stored in its end shape, which reads back with a blank.
constexpr std::string_view kEndShapedLetters =
    "\x81\x8D\x90\xC8\xCA\xCB\xCC\xCD\xCE\xD3\xD4\xD5\xD6\xDA\xDB\xDD\xDE\xDF\xE1\xE3\xE4\xE5\xED";

constexpr std::string_view kAlefWithMadda = "\xC2";

class PhraseGenerator {
public:
  explicit PhraseGenerator(unsigned seed) : FRandom(seed) {}

  std::string PersianWord() {
    std::string word;
    const int length = Between(1, 8);
    while (static_cast<int>(word.size()) < length) {
      const char letter = Pick(kLetters);
      if (letter == kAlefWithMadda[0] && !word.empty() && kEndShapedLetters.find(word.back()) != std::string_view::npos)
        continue;
      word += letter;
    }
    return word;
  }

  std::string Number() {
    std::string digits;
    for (int n = Between(1, 7); n > 0; --n) digits += static_cast<char>('0' + Between(0, 9));
    return digits;
  }

  std::string Date() {
    char date[16];
    std::snprintf(date, sizeof date, "%04d/%02d/%02d", Between(1300, 1420), Between(1, 12), Between(1, 31));
    return date;
  }

  std::string LatinWord() {
    std::string word;
    for (int n = Between(1, 8); n > 0; --n) {
      const int letter = Between(0, 51);
      word += static_cast<char>(letter < 26 ? 'A' + letter : 'a' + letter - 26);
    }
    return word;
  }

  // Persian words, numbers and dates, some in brackets, one blank apart. A Latin word may close
  // a phrase that ends in a Persian word: elsewhere its run would take in the blank or digits
  // beside it, which reads back in another place.
  std::string Phrase() {
    std::string phrase;
    bool endsInWord = false;
    for (int n = Between(1, 5); n > 0; --n) {
      if (!phrase.empty()) phrase += ' ';
      std::string token;
      switch (Between(0, 5)) {
        case 0: token = Number(); break;
        case 1: token = Date(); break;
        default: token = PersianWord(); break;
      }
      const bool bracketed = Between(0, 5) == 0;
      endsInWord = !bracketed && kLetters.find(token.back()) != std::string_view::npos;
      phrase += bracketed ? "(" + token + ")" : token;
    }
    if (endsInWord && Between(0, 2) == 0) phrase += " " + LatinWord();
    return phrase;
  }

  std::string LatinPhrase() {
    std::string phrase = LatinWord();
    for (int n = Between(0, 3); n > 0; --n) phrase += " " + LatinWord();
    return phrase;
  }

private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(FRandom); }
  char Pick(std::string_view from) { return from[Between(0, static_cast<int>(from.size()) - 1)]; }

  std::mt19937 FRandom;
};

std::string RoundTrip(std::string_view display) { return IranSystemToDisplay(DisplayToIranSystem(display)); }

TEST(RoundTripTest, GeneratedPhrasesComeBack) {
  PhraseGenerator generate(1392);
  for (int i = 0; i < 4000; ++i) {
    const std::string phrase = i % 10 == 0 ? generate.LatinPhrase() : generate.Phrase();
    ASSERT_EQ(ToHex(RoundTrip(phrase)), ToHex(phrase)) << "stored " << ToHex(DisplayToIranSystem(phrase));
  }
}

TEST(RoundTripTest, EveryLetterInEveryPosition) {
  for (char letter : kLetters) {
    for (const std::string& word : {std::string(1, letter), letter + std::string("\xE3\xE3"),
                                    "\xE3" + std::string(1, letter) + "\xE3", "\xE3\xE3" + std::string(1, letter)}) {
      if (word.find("\xE3\xC2") != std::string::npos) continue;  // meem before alef with madda: below
      EXPECT_EQ(ToHex(RoundTrip(word)), ToHex(word));
    }
  }
}

TEST(RoundTripTest, LettersTheDosSetCannotKeep) {
  // Keheh is stored as kaf, waw with hamza as waw.
  EXPECT_EQ(ToHex(RoundTrip("\x98\xD1\xCC")), ToHex("\xDF\xD1\xCC"));
  EXPECT_EQ(ToHex(RoundTrip("\xE3\xC4\xE3\xE4")), ToHex("\xE3\xE6\xE3\xE4"));
  // A both-side-joining letter before alef with madda reads back with a blank after it.
  EXPECT_EQ(ToHex(RoundTrip("\xE3\xC2\xC8")), ToHex("\xE3 \xC2\xC8"));
  for (char letter : kEndShapedLetters)
    EXPECT_EQ(ToHex(RoundTrip(letter + std::string("\xC2"))), ToHex(letter + std::string(" \xC2")));
  // The zero-width non-joiner reads back as a blank.
  EXPECT_EQ(ToHex(RoundTrip("\xE3\xED\x9D\xCE\xE6\xC7\xE5\xE3")), ToHex("\xE3\xED \xCE\xE6\xC7\xE5\xE3"));
}

}  // namespace
