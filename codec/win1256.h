// Windows-1256 display text to and from Unicode (UTF-8 and UTF-16), for the window and for
// command-line output. Self-contained (one 256-entry table); pure functions, any thread.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// A character Windows-1256 cannot hold, or input that is not well-formed Unicode. CodePoint() is
// the character (0 for malformed input), Offset() its position in the input's code units.
class EWin1256Error : public std::runtime_error {
public:
  EWin1256Error(const std::string& message, char32_t codePoint, std::size_t offset)
      : std::runtime_error(message), FCodePoint(codePoint), FOffset(offset) {}
  char32_t CodePoint() const noexcept { return FCodePoint; }
  std::size_t Offset() const noexcept { return FOffset; }

private:
  char32_t FCodePoint;
  std::size_t FOffset;
};

// Every Windows-1256 byte has a Unicode character, so these never fail.
[[nodiscard]] std::u16string Win1256ToUtf16(std::string_view text);
[[nodiscard]] std::string Win1256ToUtf8(std::string_view text);

// For people reading Persian (the grid, the checker, command-line output of decoded Persian
// fields): as above, but the Arabic kaf 0xDF and yeh 0xED become the keheh U+06A9 and Farsi
// yeh U+06CC that Persian keyboards type, so that a name copied elsewhere is found by a search
// typed there. Converting back gives the keheh 0x98 and the yeh 0xED, which the Iran System
// encoder stores exactly as it stores the kaf and the yeh.
[[nodiscard]] std::u16string Win1256ToPersianUtf16(std::string_view text);
[[nodiscard]] std::string Win1256ToPersianUtf8(std::string_view text);

// Throw EWin1256Error naming the first character Windows-1256 has no byte for, or the first
// malformed sequence. The Persian keyboard's Farsi yeh (U+06CC) and the Persian and Arabic-Indic
// digits are taken as the Arabic yeh and the ASCII digits Windows-1256 writes them with.
[[nodiscard]] std::string Utf16ToWin1256(std::u16string_view text);
[[nodiscard]] std::string Utf8ToWin1256(std::string_view text);
