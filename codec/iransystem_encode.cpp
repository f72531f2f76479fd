// Display text to stored Iran System text: logical order to visual order run by run, each
// Persian letter in the shape its neighbours give it.

#include "codec/iransystem.h"
#include "codec/visual_runs.h"

#include <vector>

namespace {

using namespace visual_runs;


bool StartsNumber(Byte b) { return b == ',' || b == '.' || b == '/' || IsAsciiDigit(b); }
bool IsNumberByte(Byte b) { return (b >= 0x2C && b <= 0x39) || IsLatinLetter(b); }
bool StartsLatin(Byte b) { return IsLatinLetter(b); }
bool IsLatinByte(Byte b) { return b == ' ' || b == '-' || IsAsciiDigit(b) || IsLatinLetter(b); }

bool IsPersianLetter(Byte b) {
  switch (b) {
    case 0x81: case 0x8D: case 0x8E: case 0x90: case 0xA1: case 0xBF: case 0xC1: case 0xC2:
    case 0xC6: case 0xC7: case 0xC8: case 0xE1: case 0xE3: case 0xE4: case 0xE5: case 0xE6:
    case 0xED:
      return true;
    default:
      return (b >= 0xCA && b <= 0xD6) || (b >= 0xD8 && b <= 0xDF);
  }
}
bool IsPersianRunByte(Byte b) { return b == ' ' || IsPersianLetter(b); }

// A letter whose next letter (in reading order) is one of these ends its word.
bool IsBreak(Byte b) {
  return b == 0x00 || b == 0x0A || b == 0x0D || b == 0x20 || b == 0xC2 || b == 0xFE || b == 0xFF;
}

// Bytes that never join to the letter after them: gaps, digits, Latin letters and the Persian
// letters that join only backwards (jeh, alef with madda, alef, dal, thal, reh, zain, waw).
bool IsNonJoining(Byte b) {
  switch (b) {
    case 0x00: case 0x0A: case 0x0D: case 0x20: case 0x8E: case 0xC2: case 0xC7: case 0xCF:
    case 0xD0: case 0xD1: case 0xD2: case 0xE6: case 0xFE: case 0xFF:
      return true;
    default:
      return IsAsciiDigit(b) || IsLatinLetter(b);
  }
}

// `ends`: the letter ends its word; `joined`: the letter before it joins on to it.
Byte Shape(Byte b, bool ends, bool joined) {
  auto twoShapes = [ends](Byte end, Byte joining) { return ends ? end : joining; };
  if (IsAsciiDigit(b)) return static_cast<Byte>(0x80 + (b - '0'));
  switch (b) {
    case 0x00: case 0xFF: return 0x20;
    case 0x2D: return 0xC4;
    case 0x81: return twoShapes(0x94, 0x95);  // peh
    case 0x8D: return twoShapes(0x9C, 0x9D);  // tcheh
    case 0x8E: return 0xA6;                   // jeh
    case 0x90: return twoShapes(0xEF, 0xF0);  // gaf
    case 0xA1: return 0x8A;                   // Arabic comma
    case 0xBF: return 0x8C;                   // Arabic question mark
    case 0xC1: return 0x8F;                   // hamza
    case 0xC2: return 0x8D;                   // alef with madda
    case 0xC6: return 0x8E;                   // yeh with hamza
    case 0xC7: return joined ? 0x91 : 0x90;   // alef
    case 0xC8: return twoShapes(0x92, 0x93);  // beh
    case 0xCA: return twoShapes(0x96, 0x97);  // teh
    case 0xCB: return twoShapes(0x98, 0x99);  // theh
    case 0xCC: return twoShapes(0x9A, 0x9B);  // jeem
    case 0xCD: return twoShapes(0x9E, 0x9F);  // hah
    case 0xCE: return twoShapes(0xA0, 0xA1);  // khah
    case 0xCF: return 0xA2;                   // dal
    case 0xD0: return 0xA3;                   // thal
    case 0xD1: return 0xA4;                   // reh
    case 0xD2: return 0xA5;                   // zain
    case 0xD3: return twoShapes(0xA7, 0xA8);  // seen
    case 0xD4: return twoShapes(0xA9, 0xAA);  // sheen
    case 0xD5: return twoShapes(0xAB, 0xAC);  // sad
    case 0xD6: return twoShapes(0xAD, 0xAE);  // dad
    case 0xD8: return 0xAF;                   // tah
    case 0xD9: return 0xE0;                   // zah
    case 0xDA: return ends ? (joined ? 0xE2 : 0xE1) : (joined ? 0xE3 : 0xE4);  // ain
    case 0xDB: return ends ? (joined ? 0xE6 : 0xE5) : (joined ? 0xE7 : 0xE8);  // ghain
    case 0xDC: return 0x8B;                   // tatweel
    case 0xDD: return twoShapes(0xE9, 0xEA);  // feh
    case 0xDE: return twoShapes(0xEB, 0xEC);  // qaf
    case 0xDF: return twoShapes(0xED, 0xEE);  // kaf
    case 0xE1: return twoShapes(0xF1, 0xF3);  // lam (the lam-alef ligature is never written)
    case 0xE3: return twoShapes(0xF4, 0xF5);  // meem
    case 0xE4: return twoShapes(0xF6, 0xF7);  // noon
    case 0xE5: return ends ? 0xF9 : (joined ? 0xFA : 0xFB);  // heh
    case 0xE6: return 0xF8;                   // waw
    case 0xED: return ends ? (joined ? 0xFC : 0xFD) : 0xFE;  // yeh
    default: return b;
  }
}

// Letters and marks the DOS set has no byte for. Copied as they are they would read back as
// letters (0x9D is tcheh there), so they are mapped before the text is ordered: the zero-width
// non-joiner becomes the blank DOS text separates word parts with, and the direction marks and
// the zero-width joiner, which mean nothing in visual order, are left out. Keheh and waw with
// hamza fall back to kaf and waw.
void FoldToDosLetters(std::string& text) {
  std::erase_if(text, [](char ch) {
    const Byte b = static_cast<Byte>(ch);
    return b == 0x9E || b == 0xFD || b == 0xFE;  // zero-width joiner, LRM, RLM
  });
  for (char& ch : text) {
    switch (static_cast<Byte>(ch)) {
      case 0x98: ch = static_cast<char>(0xDF); break;  // keheh -> kaf
      case 0xC4: ch = static_cast<char>(0xE6); break;  // waw with hamza -> waw
      case 0x9D: ch = ' '; break;                      // zero-width non-joiner -> blank
      default: break;
    }
  }
}

// CR LF, CR and LF all end a line; a break at the very end opens no further line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string EncodeLine(std::string_view line) {
  std::string stored;
  stored.reserve(line.size());
  std::size_t end = line.size();
  while (end > 0) {
    const Byte c = static_cast<Byte>(line[end - 1]);
    if (StartsNumber(c)) {
      const std::string number = CollectLeftwards(line, end, IsNumberByte);
      // A separator at either end is punctuation beside the number: the number stays in ASCII
      // digits and the separator keeps its side. Otherwise digits take their Persian form.
      constexpr std::string_view separators = "/.,";
      if (separators.find(number.back()) != std::string_view::npos ||
          separators.find(number.front()) != std::string_view::npos) {
        stored += ReadingOrder(number, separators, separators);
      } else {
        stored += EncodePersianRun(std::string(number.rbegin(), number.rend()));
      }
    } else if (IsPersianLetter(c)) {
      stored += EncodePersianRun(CollectLeftwards(line, end, IsPersianRunByte));
    } else if (StartsLatin(c)) {
      std::string latin = CollectLeftwards(line, end, IsLatinByte);
      // Blanks before a Latin word belong to the right-to-left text around it: they stay on
      // its right, between it and the Persian before it, instead of turning with the word.
      while (latin.back() == ' ') {
        latin.pop_back();
        ++end;
      }
      stored += ReadingOrder(latin, "-", "");
    } else {
      if (c == '(') stored += ')';
      else if (c == ')') stored += '(';
      else if (!IsDropped(c)) stored += static_cast<char>(c);
      --end;
    }
  }
  return stored;
}

}  // namespace

std::string DisplayToIranSystem(std::string_view display) {
  std::string text(display.substr(0, display.find('\0')));
  FoldToDosLetters(text);
  std::string stored;
  const std::vector<std::string_view> lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) stored += "\r\n";
    stored += EncodeLine(lines[i]);
  }
  return stored;
}

std::string EncodePersianRun(std::string_view run) {
  std::string stored(run.size(), '\0');
  for (std::size_t i = 0; i < run.size(); ++i) {
    const Byte left = i > 0 ? static_cast<Byte>(run[i - 1]) : 0x00;
    const Byte right = i + 1 < run.size() ? static_cast<Byte>(run[i + 1]) : 0x00;
    stored[i] = static_cast<char>(Shape(static_cast<Byte>(run[i]), IsBreak(left), !IsNonJoining(right)));
  }
  return stored;
}
