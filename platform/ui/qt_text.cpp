// Windows-1256 <-> QString through the codec's table.
#include "platform/ui/qt_text.h"

#include <QStringDecoder>

#include "codec/win1256.h"

QString DisplayToQString(std::string_view display) {
  const std::u16string text = Win1256ToUtf16(display);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// This differs from DisplayToQString only in the codec's Persian mapping of kaf and yeh.
QString PersianTextToQString(std::string_view display) {
  const std::u16string text = Win1256ToPersianUtf16(display);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::string QStringToDisplay(const QString& text) {
  // The size is in UTF-16 units, so a character outside the basic plane reaches the codec as a
  // surrogate pair.
  return Utf16ToWin1256(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                            static_cast<size_t>(text.size())));
}

QString MessageToQString(std::string_view message) {
  // The decoder is stateless, so any byte sequence that is not valid UTF-8 sets the error flag.
  // The whole message is then decoded as Windows-1256 instead.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(QByteArrayView(message.data(), static_cast<qsizetype>(message.size())));
  return utf8.hasError() ? DisplayToQString(message) : text;
}
