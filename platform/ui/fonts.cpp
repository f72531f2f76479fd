// Font fallback: Tahoma when installed, else the first installed family with Persian glyphs
// whose metrics come close to Tahoma's, so layouts sized in text units keep their proportions.
#include "platform/ui/fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {

const QString Tahoma = QStringLiteral("Tahoma");

// DejaVu Sans comes before Noto Sans Arabic: it has Latin digits and letters too, and its line
// height at a given size is close to Tahoma's, where Noto Sans Arabic's is nearly twice as tall.
const QString PersianFallbacks[] = {QStringLiteral("Vazirmatn"), QStringLiteral("DejaVu Sans"),
                                    QStringLiteral("Noto Sans Arabic")};

// Tahoma's figures are 1114/2048 of its em: 6 pixels at the default character height.
constexpr int TahomaFigureWidth = 6;

int WidestFigure(const QFont& font) {
  const QFontMetrics metrics(font);
  int widest = 0;
  for (char digit = '0'; digit <= '9'; ++digit)
    widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
  return widest;
}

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

int ScaleDesignWidth(int designWidth, const QFont& font) {
  const double scale = std::max(1.0, double(WidestFigure(font)) / TahomaFigureWidth);
  return static_cast<int>(std::ceil(designWidth * scale));
}

int FiguresWidth(const QFont& font, int count) { return WidestFigure(font) * count; }
