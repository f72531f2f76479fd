// Text at dbftool's edges: code-page bytes to and from UTF-8 (refusing what a code page cannot
// hold) and bytes as hex digits.
#include <algorithm>
#include <cstring>

#include "codec/utf8.h"
#include "platform/os/codepage.h"
#include "platform/rtl/sysutils.h"
#include "tools/dbftool/dbftool.h"

namespace {

// Code points below 0x10000 take one unit, and higher ones take a surrogate pair. For example,
// U+1F600 becomes 0xF600 after the subtraction, so the high unit is 0xD800 + 0x3D = 0xD83D and the
// low unit is 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// The inverse of AppendUtf16. The pair 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600.
std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // The pre-increment consumes the low unit, so the loop does not visit it again.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate: no code page decodes to one
    }
    AppendUtf8(out, c);
  }
  return out;
}

// The caller must have eight readable bytes at `bytes`. memcpy avoids any alignment demand, and
// the mask keeps only the top bit of each byte, so zero means all eight bytes are below 0x80.
bool IsAsciiWord(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

[[noreturn]] void MalformedUtf8(size_t offset) {
  throw EToolError(Format("The text is not valid UTF-8 (at byte %d).", static_cast<int>(offset)));
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    // The loop has no step of its own, so `i` moves forward only through NextUtf8.
    if (!NextUtf8(text, i, c)) MalformedUtf8(i);
    AppendUtf16(out, c);
  }
  return out;
}

// The first character of `text` the code page has no byte for, to name it in the message.
std::u16string FirstUnmappable(int codePage, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // A high surrogate with any unit after it is tried as two units, so a character outside the
    // BMP is converted and reported whole.
    const size_t length = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
    bool lossy = false;
    (void)WideToMultiByte(codePage, text.substr(i, length), &lossy);
    if (lossy) return std::u16string(text.substr(i, length));
    // Together with the loop's own increment, this steps past the second unit of a pair.
    i += length - 1;
  }
  // The result is empty when no single character is lossy by itself; CodePoint then gives 0.
  return {};
}

// The same pair arithmetic as Utf16ToUtf8; empty input gives 0.
char32_t CodePoint(std::u16string_view c) {
  if (c.size() == 2) return 0x10000 + ((c[0] - 0xD800) << 10) + (c[1] - 0xDC00);
  return c.empty() ? 0 : c[0];
}

}  // namespace

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
  return Utf16ToUtf8(MultiByteToWide(codePage, bytes));
}

// The whole text is converted once. FirstUnmappable runs only when that conversion reports a loss,
// so nothing lossy is ever returned.
std::string Utf8ToCodePage(std::string_view text, int codePage) {
  const std::u16string wide = Utf8ToUtf16(text);
  bool lossy = false;
  std::string bytes = WideToMultiByte(codePage, wide, &lossy);
  if (lossy) {
    const std::u16string bad = FirstUnmappable(codePage, wide);
    throw EToolError(Format("Code page %d cannot hold the character U+%s \"%s\".", codePage,
                            IntToHex(CodePoint(bad), 4), Utf16ToUtf8(bad)));
  }
  return bytes;
}

// For a single-byte code page, each of the 256 bytes is decoded alone, and its UTF-8 form is kept
// in FUtf8 with its length. FSame marks bytes that decode to themselves.
TCodePageDecoder::TCodePageDecoder(int codePage)
    : FCodePage(codePage), FSingleByte(IsSingleByteCodePage(codePage)) {
  // Multi-byte code pages keep no table: Append converts through CodePageToUtf8, and IsUtf8Already
  // always answers false.
  if (!FSingleByte) return;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string utf8 = CodePageToUtf8(std::string(1, static_cast<char>(byte)), codePage);
    if (utf8.size() > FUtf8[byte].size()) {
      FSingleByte = false;  // not a code page of one character a byte after all
      return;
    }
    std::copy(utf8.begin(), utf8.end(), FUtf8[byte].begin());
    FUtf8Length[byte] = static_cast<uint8_t>(utf8.size());
    FSame[byte] = utf8.size() == 1 && utf8[0] == static_cast<char>(byte);
  }
  // Word-at-a-time skipping is allowed only when every byte from 0x00 to 0x7F maps to itself.
  FAsciiSame = std::all_of(FSame.begin(), FSame.begin() + 0x80, [](bool same) { return same; });
}

void TCodePageDecoder::Append(std::string_view bytes, std::string& out) const {
  if (!FSingleByte) {
    out += CodePageToUtf8(bytes, FCodePage);
    return;
  }
  // Runs of bytes that stand for themselves are copied whole; ASCII is looked at a word at a
  // time where the code page keeps it.
  size_t i = 0;
  // Each pass copies a run of self-mapping bytes whole, then the following run of bytes through
  // the table. For example, "AB" then 0xE9, in a page where 0xE9 is é, copies "AB" and then
  // appends é's two UTF-8 bytes.
  while (i < bytes.size()) {
    size_t run = i;
    while (FAsciiSame && run + 8 <= bytes.size() && IsAsciiWord(bytes.data() + run)) run += 8;
    while (run < bytes.size() && FSame[static_cast<unsigned char>(bytes[run])]) ++run;
    out.append(bytes.data() + i, run - i);
    // This loop stops at the next self-mapping byte, where the outer loop starts a new run.
    for (i = run; i < bytes.size() && !FSame[static_cast<unsigned char>(bytes[i])]; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      out.append(FUtf8[byte].data(), FUtf8Length[byte]);
    }
  }
}

// True when every byte stands for itself, so the bytes can be used as UTF-8 without a copy. Empty
// input is true for single-byte pages.
bool TCodePageDecoder::IsUtf8Already(std::string_view bytes) const {
  if (!FSingleByte) return false;
  size_t i = 0;
  while (FAsciiSame && i + 8 <= bytes.size() && IsAsciiWord(bytes.data() + i)) i += 8;
  for (; i < bytes.size(); ++i)
    if (!FSame[static_cast<unsigned char>(bytes[i])]) return false;
  return true;
}

// High nibble first, in lower case: 0xA7 gives "a7".
void AppendHex(std::string_view bytes, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
}

std::string ToHex(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  AppendHex(bytes, hex);
  return hex;
}

// Spaces and tabs are skipped only between pairs. A digit pair cannot be split, and an odd digit
// count fails because `low` is -1. For example, "0a 1B" gives the bytes 0x0A and 0x1B.
std::string FromHex(std::string_view hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  size_t i = 0;
  while (i < hex.size()) {
    if (hex[i] == ' ' || hex[i] == '\t') {
      ++i;
      continue;
    }
    const int high = digit(hex[i]);
    const int low = i + 1 < hex.size() ? digit(hex[i + 1]) : -1;
    if (high < 0 || low < 0)
      throw EToolError(Format("\"%s\" is not hexadecimal bytes.", std::string(hex)));
    // For the pair '1','B', this is 1 * 16 + 11 = 0x1B.
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return bytes;
}
