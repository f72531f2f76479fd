// The Persian font the list is printed in: Noto Sans Arabic (Debian fonts-noto-core), found
// through the system's fonts and embedded in every PDF. Needs the Qt application object; GUI
// thread or the one thread that paints.
#pragma once

#include <QFont>

inline constexpr const char* kPaperFontFamily = "Noto Sans Arabic";

// Whether the system has the font.
[[nodiscard]] bool PaperFontInstalled();
// The font at a height of `pixels` device pixels. REQUIRES: PaperFontInstalled().
[[nodiscard]] QFont PaperFont(int pixels, bool bold = false);
