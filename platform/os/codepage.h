// Windows code pages on ICU converters: the process's ANSI and OEM code pages, the user's
// locale, conversions between code-page bytes and UTF-16, and which code pages are available.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Process settings. ANSI default 1252, OEM default 437, user locale default 0x0409 (en-US);
// the editor sets ANSI 1256 and locale 0x0429 at start, as a Persian Windows would.
int AnsiCodePage();
void SetAnsiCodePage(int codePage);
int OemCodePage();
void SetOemCodePage(int codePage);
unsigned UserDefaultLCID();
void SetUserDefaultLCID(unsigned lcid);

// Windows code page numbers ICU can convert, ascending, as decimal text (like
// EnumSystemCodePagesA reports them).
std::vector<std::string> InstalledCodePages();
bool IsCodePageAvailable(int codePage);

// Bytes of a code page to UTF-16. Bytes the code page leaves undefined map to U+0080..U+00FF
// of the same value where that is a C1 control (as Windows does for 1252's gaps), otherwise to
// U+FFFD. An unavailable code page gives an empty text.
std::u16string MultiByteToWide(int codePage, std::string_view bytes);
// UTF-16 to bytes of a code page. A character the code page cannot hold becomes '?' and sets
// *lossy (when given); nothing is dropped silently. An unavailable code page gives "" and sets
// *lossy for a non-empty text. With bestFit, characters the code page holds only as a close
// relative are written as that relative and do not count as lossy, as Windows' default
// conversion does for keyboard input (Persian yeh U+06CC becomes Arabic yeh 0xED in 1256).
std::string WideToMultiByte(int codePage, std::u16string_view text, bool* lossy = nullptr,
                            bool bestFit = false);
// Through UTF-16; the same rules. Equal code pages copy the bytes.
std::string TranslateBytes(int fromCodePage, int toCodePage, std::string_view bytes,
                           bool* lossy = nullptr);
std::string OemToAnsi(std::string_view bytes, bool* lossy = nullptr);
std::string AnsiToOem(std::string_view bytes, bool* lossy = nullptr);

// True for a byte that starts a two-byte character in a double-byte code page (932, 936, 949,
// 950); always false in single-byte code pages.
bool IsDBCSLeadByteEx(int codePage, unsigned char byte);
// Whether the code page uses one byte per character.
bool IsSingleByteCodePage(int codePage);
