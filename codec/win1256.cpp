// Windows-1256 <-> Unicode through the code page's table, with the reverse lookup built once.

#include "codec/win1256.h"

#include <array>
#include <cstdio>
#include <unordered_map>

#include "codec/utf8.h"

namespace {

// Unicode of the bytes 0x80..0xFF; bytes below 0x80 are ASCII.
constexpr std::array<char16_t, 128> kUpperHalf = {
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

// Bytes below 0x80 stand for themselves; the upper half comes from the table.
char16_t ToUnicode(unsigned char b) { return b < 0x80 ? b : kUpperHalf[b - 0x80]; }

constexpr unsigned char kKaf = 0xDF;
constexpr unsigned char kYeh = 0xED;

// Same as ToUnicode except for two letters: 0xDF gives keheh U+06A9 instead of the table's U+0643,
// and 0xED gives Farsi yeh U+06CC instead of U+064A.
char16_t ToPersianUnicode(unsigned char b) {
  if (b == kKaf) return u'\u06A9';
  if (b == kYeh) return u'\u06CC';
  return ToUnicode(b);
}

// The byte of each Unicode character Windows-1256 holds, plus the keyboard equivalents.
const std::unordered_map<char32_t, unsigned char>& ByteOf() {
  // Built on the first call only, and the language makes that initialization run once even with
  // several threads. emplace keeps the first entry of a key, so the extra entries add only code
  // points the table lacks; U+06A9 stays at 0x98, where the table puts it, not at 0xDF.
  static const std::unordered_map<char32_t, unsigned char> table = [] {
    std::unordered_map<char32_t, unsigned char> t;
    for (int b = 0; b < 256; ++b) t.emplace(ToUnicode(static_cast<unsigned char>(b)), static_cast<unsigned char>(b));
    t.emplace(U'\u06CC', 0xED);  // Farsi yeh -> Arabic yeh
    for (char32_t d = 0; d < 10; ++d) {
      t.emplace(U'\u06F0' + d, static_cast<unsigned char>('0' + d));  // Persian digits
      t.emplace(U'\u0660' + d, static_cast<unsigned char>('0' + d));  // Arabic-Indic digits
    }
    return t;
  }();
  return table;
}

// At least four hex digits: 0x6A9 gives U+06A9, 0x1F600 gives U+1F600.
std::string CodePointText(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

// `offset` is the character's position in the caller's input, counted in that input's own units,
// and travels with the error.
void AppendByteOf(std::string& out, char32_t cp, std::size_t offset) {
  const auto& table = ByteOf();
  const auto found = table.find(cp);
  if (found == table.end()) {
    // Plain ASCII, without the character itself: the window shows exception texts as
    // Windows-1256 and tools print them as UTF-8, and this reads the same in both.
    throw EWin1256Error("Character " + CodePointText(cp) + " has no Windows-1256 code", cp, offset);
  }
  out += static_cast<char>(found->second);
}

[[noreturn]] void ThrowMalformed(const char* encoding, std::size_t offset) {
  throw EWin1256Error(std::string("Malformed ") + encoding + " at position " + std::to_string(offset), 0,
                      offset);
}

// The code point at text[i], advancing i; malformed UTF-8 is an error.
char32_t NextUtf8OrThrow(std::string_view text, std::size_t& i) {
  char32_t cp = 0;
  // NextUtf8 leaves i unmoved on failure, so the reported position is the start of the bad
  // sequence.
  if (!NextUtf8(text, i, cp)) ThrowMalformed("UTF-8", i);
  return cp;
}

// Every byte through one of the two character maps.
template <char16_t (*Map)(unsigned char)>
std::u16string MapToUtf16(std::string_view text) {
  // Each byte gives exactly one UTF-16 unit, since a char16_t value lies below 0x10000, so the
  // reserve is exact.
  std::u16string result;
  result.reserve(text.size());
  for (char ch : text) result += Map(static_cast<unsigned char>(ch));
  return result;
}

template <char16_t (*Map)(unsigned char)>
std::string MapToUtf8(std::string_view text) {
  std::string result;
  // Two bytes per character covers the Arabic letters; signs such as U+2026 take three, and the
  // string then grows.
  result.reserve(text.size() * 2);
  for (char ch : text) AppendUtf8(result, Map(static_cast<unsigned char>(ch)));
  return result;
}

}  // namespace

std::u16string Win1256ToUtf16(std::string_view text) { return MapToUtf16<ToUnicode>(text); }
std::string Win1256ToUtf8(std::string_view text) { return MapToUtf8<ToUnicode>(text); }
std::u16string Win1256ToPersianUtf16(std::string_view text) { return MapToUtf16<ToPersianUnicode>(text); }
std::string Win1256ToPersianUtf8(std::string_view text) { return MapToUtf8<ToPersianUnicode>(text); }

std::string Utf16ToWin1256(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate followed by a low one is one code point: D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600, which has no byte and so throws with the high surrogate's index.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      AppendByteOf(result, cp, i);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate outside such a pair is malformed.
      ThrowMalformed("UTF-16", i);
    } else {
      AppendByteOf(result, cp, i);
    }
  }
  return result;
}

std::string Utf8ToWin1256(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // The start is kept because decoding moves i past the character; errors report byte positions.
    const std::size_t start = i;
    AppendByteOf(result, NextUtf8OrThrow(text, i), start);
  }
  return result;
}
