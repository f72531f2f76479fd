// Stored Iran System text to display text: reading the visual order back into logical order run
// by run, and turning letter shapes into Windows-1256 letters.

#include "codec/iransystem.h"
#include "codec/visual_runs.h"

namespace {

using namespace visual_runs;

bool IsPersianDigit(Byte b) { return b >= 0x80 && b <= 0x89; }

// 0xC4 (the box-drawing horizontal line) serves DOS text as a hyphen.
bool IsNumberByte(Byte b) {
  return b == '-' || b == '.' || b == '/' || b == 0xC4 || IsPersianDigit(b);
}
bool StartsNumber(Byte b) { return b == '-' || b == '.' || b == '/' || IsPersianDigit(b); }
bool IsPersianByte(Byte b) { return b == ' ' || (b >= 0x8A && b <= 0xFE); }
bool StartsLatin(Byte b) { return IsAsciiDigit(b) || IsLatinLetter(b); }
bool IsLatinByte(Byte b) { return b == ' ' || b == '-' || b == 0xC4 || StartsLatin(b); }

// The end, isolated and final shapes of the letters that join on both sides. DOS text often runs
// the next word on straight after such a shape, the shape itself marking the gap.
bool IsFinalForm(Byte b) {
  switch (b) {
    case 0x92: case 0x94: case 0x96: case 0x98: case 0x9A: case 0x9C: case 0x9E: case 0xA0:
    case 0xA7: case 0xA9: case 0xAB: case 0xAD: case 0xE1: case 0xE2: case 0xE5: case 0xE6:
    case 0xE9: case 0xEB: case 0xED: case 0xEF: case 0xF1: case 0xF4: case 0xF6: case 0xF9:
    case 0xFC: case 0xFD:
      return true;
    default:
      return false;
  }
}

char NumberChar(Byte b) {
  if (IsPersianDigit(b)) return static_cast<char>('0' + (b - 0x80));
  return b == 0xC4 ? '-' : static_cast<char>(b);
}

}  // namespace

std::string IranSystemToDisplay(std::string_view stored) {
  std::string display;
  display.reserve(stored.size() + stored.size() / 4);
  std::size_t end = stored.size();
  while (end > 0) {
    const Byte c = static_cast<Byte>(stored[end - 1]);
    if (StartsNumber(c)) {
      std::string number = CollectLeftwards(stored, end, IsNumberByte);
      for (char& ch : number) ch = NumberChar(static_cast<Byte>(ch));
      display += ReadingOrder(number, "/.", "/.-");
    } else if (IsPersianByte(c)) {
      display += DecodePersianRun(CollectLeftwards(stored, end, IsPersianByte));
    } else if (StartsLatin(c)) {
      display += ReadingOrder(CollectLeftwards(stored, end, IsLatinByte), "-", "");
    } else {
      // Visual order mirrors brackets; other bytes (control bytes, punctuation) stay as they are.
      if (c == '(') display += ')';
      else if (c == ')') display += '(';
      else if (!IsDropped(c)) display += static_cast<char>(c);
      --end;
    }
  }
  return display;
}

std::string DecodePersianRun(std::string_view run) {
  std::string display;
  display.reserve(run.size() * 2);
  for (std::size_t i = 0; i < run.size(); ++i) {
    const Byte b = static_cast<Byte>(run[i]);
    if (IsDropped(b)) continue;
    if (b == 0xF2) {  // lam-alef ligature
      display += "\xE1\xC7";
    } else if (b < 0x80) {
      display += static_cast<char>(b);
    } else {
      display += static_cast<char>(IranSystemTable[b - 0x80]);
      if (IsFinalForm(b) && i + 1 < run.size() && static_cast<Byte>(run[i + 1]) > 0x8A) display += ' ';
    }
  }
  return display;
}
