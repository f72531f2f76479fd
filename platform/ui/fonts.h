// Fonts of the user interface: the "Tahoma" the windows are designed with, and the stand-in
// with Persian and Latin glyphs that is used where Tahoma is not installed.
#pragma once

#include <QFont>
#include <QString>

// Character height in pixels of the toolkit's default font size (8 points at 96 dpi).
inline constexpr int DefaultFontPixelHeight = 11;

// Makes every later request for "Tahoma" resolve to an installed font that has Persian and
// Latin glyphs when Tahoma itself is missing. Called once by the application object.
void InstallFontFallbacks();

// "Tahoma" at the given character height in pixels.
QFont TahomaFont(int pixelHeight = DefaultFontPixelHeight);
