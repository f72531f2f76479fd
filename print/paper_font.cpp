// The printed list's font, by family, at sizes the page's own measure gives.
#include "print/paper_font.h"

#include <QFontDatabase>
#include <QStringList>

bool PaperFontInstalled() { return QFontDatabase::families().contains(kPaperFontFamily); }

QFont PaperFont(int pixels, bool bold) {
  QFont font(kPaperFontFamily);
  font.setPixelSize(pixels);
  font.setBold(bold);
  // Glyph outlines in the PDF, not bitmaps, and the text kept as text.
  font.setStyleStrategy(QFont::PreferOutline);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}
