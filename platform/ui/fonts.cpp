// Font fallback: Tahoma when installed, else the first installed family with Persian glyphs
// whose metrics come close to Tahoma's, so layouts sized in text units keep their proportions.
#include "platform/ui/fonts.h"

#include <QFontDatabase>

namespace {

const QString Tahoma = QStringLiteral("Tahoma");

// DejaVu Sans comes before Noto Sans Arabic: it has Latin digits and letters too, and its line
// height at a given size is close to Tahoma's, where Noto Sans Arabic's is nearly twice as tall.
const QString PersianFallbacks[] = {QStringLiteral("Vazirmatn"), QStringLiteral("DejaVu Sans"),
                                    QStringLiteral("Noto Sans Arabic")};

}  // namespace

void InstallFontFallbacks() {
  if (QFontDatabase::hasFamily(Tahoma)) return;
  for (const QString& family : PersianFallbacks) {
    if (QFontDatabase::hasFamily(family)) {
      QFont::removeSubstitutions(Tahoma);
      QFont::insertSubstitution(Tahoma, family);
      return;
    }
  }
}

QFont TahomaFont(int pixelHeight) {
  QFont font(Tahoma);
  font.setPixelSize(pixelHeight);
  return font;
}
