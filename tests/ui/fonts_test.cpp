// The font fallback: a request for "Tahoma" ends at a font that draws Persian and Latin text.
#include "platform/ui/fonts.h"

#include <QFontInfo>
#include <QRawFont>
#include <gtest/gtest.h>

#include "tests/ui/test_application.h"

TEST(FontsTest, TahomaResolvesToAFontWithPersianAndLatinGlyphs) {
  TestApplication();
  const QFont font = TahomaFont();
  EXPECT_EQ(font.pixelSize(), DefaultFontPixelHeight);
  const QRawFont raw = QRawFont::fromFont(font);
  for (QChar c : QString::fromUtf16(u"پچژگكيA0")) {
    EXPECT_TRUE(raw.supportsCharacter(c)) << QFontInfo(font).family().toStdString() << " "
                                          << int(c.unicode());
  }
}
