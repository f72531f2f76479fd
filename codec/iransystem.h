// The Persian text codec of the list tables: stored Iran System text (DOS code page, visual order,
// letters in their screen shapes) to and from display text (Windows-1256, logical order).
//
// Pure functions on byte strings; no state, safe from any thread. Display text is Windows-1256
// bytes, never UTF-8: turning it into Unicode is win1256.h's job.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The Windows-1256 byte of each Iran System byte 0x80..0xFF (index = byte - 0x80). Every shape
// of a letter maps to the same display letter; box-drawing bytes map to a blank, 0xC4 to "-".
extern const std::array<unsigned char, 128> IranSystemTable;

// Stored text (visual order) to display text (logical order). Never fails; the result is at most
// twice as long as the input (the lam-alef ligature and restored word gaps add one byte each).
[[nodiscard]] std::string IranSystemToDisplay(std::string_view stored);

// One run of Persian bytes, already in logical order, to display text. Puts back the blank DOS
// text often leaves out after a word that ends in a final shape.
[[nodiscard]] std::string DecodePersianRun(std::string_view run);

// Display text (logical order, possibly several lines) to stored text in visual order. Never
// fails. Lines are joined with CR LF; the text ends at its first 00 byte.
[[nodiscard]] std::string DisplayToIranSystem(std::string_view display);

// One run of display bytes, already in visual order, to Iran System bytes: each letter takes the
// shape its neighbours call for. The result has the length of the run.
[[nodiscard]] std::string EncodePersianRun(std::string_view run);
