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

// A width designed in pixels of Tahoma at the default size, for text set in `font`: scaled by
// how much wider the font's figures are than Tahoma's (never narrower than designed), so a
// column designed for eight digits still shows eight digits in a stand-in font.
int ScaleDesignWidth(int designWidth, const QFont& font);

// Width of `count` figures in `font`, each as wide as its widest figure.
int FiguresWidth(const QFont& font, int count);
