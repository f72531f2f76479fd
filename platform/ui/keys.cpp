// Qt key events to virtual-key codes and shift states.
#include "platform/ui/keys.h"

#include <QKeyEvent>

#include <cstring>

namespace {

// The letter or digit printed on the key the event came from, by its place on a PC keyboard:
// its scan code (Windows) or X keyboard code, which is the scan code plus 8 (X11, Wayland).
// 0 for other keys.
uint16_t LatinKeyAt(quint32 nativeScanCode) {
#ifdef Q_OS_WIN
  const quint32 scanCode = nativeScanCode;
#else
  const quint32 scanCode = nativeScanCode >= 8 ? nativeScanCode - 8 : 0;
#endif
  // The rows of a PC keyboard, in scan-code order from their first key.
  static const struct {
    quint32 First;
    const char* Keys;
  } kRows[] = {{2, "1234567890"}, {16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};
  for (const auto& row : kRows) {
    const quint32 length = static_cast<quint32>(std::strlen(row.Keys));
    if (scanCode >= row.First && scanCode < row.First + length)
      return static_cast<uint16_t>(row.Keys[scanCode - row.First]);
  }
  return 0;
}

}  // namespace

uint16_t VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
    return static_cast<uint16_t>(key);  // Qt uses the ASCII codes, as Windows does
  }
  // A shortcut typed in a layout of another script (Ctrl with the key of Persian «ظ») is the
  // Latin key in the same place, as Windows reports it, so Ctrl+Z works whatever the layout.
  if (event.modifiers() & Qt::ControlModifier) {
    if (const uint16_t latin = LatinKeyAt(event.nativeScanCode())) return latin;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
  }
}

TShiftState ShiftStateOf(const QKeyEvent& event) {
  const Qt::KeyboardModifiers m = event.modifiers();
  // Backtab is Qt's name for Shift+Tab; some platforms leave Shift out of its modifiers.
  TShiftState shift = (m & Qt::ShiftModifier) || event.key() == Qt::Key_Backtab ? TShiftState(ssShift) : 0;
  if (m & Qt::AltModifier) shift |= ssAlt;
  if (m & Qt::ControlModifier) shift |= ssCtrl;
  return shift;
}
