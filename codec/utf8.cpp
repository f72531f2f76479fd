// UTF-8 encoding and strict decoding of single code points.
#include "codec/utf8.h"

// Picks the shortest form by the code point's size: U+0686 is below 0x800, so it takes two bytes,
// 0xC0 | 0x1A = 0xDA and 0x80 | 0x06 = 0x86.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool NextUtf8(std::string_view text, std::size_t& i, char32_t& cp) {
  std::size_t at = i;
  const unsigned char lead = static_cast<unsigned char>(text[at++]);
  int length;
  // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and those above 0xF4 only
  // values past U+10FFFF, so both are refused here.
  if (lead < 0x80) { length = 1; cp = lead; }
  else if (lead >= 0xC2 && lead <= 0xDF) { length = 2; cp = lead & 0x1F; }
  else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; cp = lead & 0x0F; }
  else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; cp = lead & 0x07; }
  else return false;
  for (int k = 1; k < length; ++k) {
    if (at >= text.size()) return false;
    const unsigned char next = static_cast<unsigned char>(text[at++]);
    if ((next & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Indexed by length: E0 80 80 decodes to 0 but is refused as below 0x800. All reading goes
  // through `at`, so `i` moves only on success.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i = at;
  return true;
}
