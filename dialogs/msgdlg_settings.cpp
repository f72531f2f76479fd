// Default captions and icons of the message dialog, caption measuring and the check box's
// two-way tie to its control.
#include "dialogs/msgdlg_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>

namespace {

// Resource strings: a translation replaces these.
const char16_t* const DefaultButtonCaptions[MsgDlgButtonCount] = {
    u"بلي", u"خير", u"تائيد", u"انصراف", u"بي خيال", u"سعي مجدد", u"چشم پوشي",
    u"همه", u"خير براي همه", u"بلي براي همه", u"كمك"};

// Indexed by TMsgDlgType; the empty mtCustom entry lets BuildForm put the application's title on
// the window instead.
const char16_t* const DefaultTypeCaptions[MsgDlgTypeCount] = {u"اخطار", u"خطا", u"جهت اطلاع",
                                                              u"تائيديه", u""};

// The size of the system's large icons.
constexpr int SystemIconSize = 32;

}  // namespace

TCustomDlgBtnCaptions::TCustomDlgBtnCaptions() {
  // Only the first MsgDlgButtonCount of the MsgDlgCaptionCount entries get a default, so the
  // mbClose caption starts as an empty string.
  for (int i = 0; i < MsgDlgButtonCount; ++i) FCaptions[i] = QString::fromUtf16(DefaultButtonCaptions[i]);
}

// `height` and `width` are in/out, so callers pass the minimum button size. Example: width 105 and
// a 110-pixel caption give 118, while a 60-pixel caption leaves 105. TextShowMnemonic keeps a
// single '&' out of the measure.
int TCustomDlgBtnCaptions::MeasureButtons(const QFontMetrics& metrics, TMsgDlgButtons buttons,
                                          int& height, int& width) const {
  int count = 0;
  for (int i = 0; i < MsgDlgButtonCount; ++i) {
    if (!buttons.Contains(TMsgDlgBtn(i))) continue;
    ++count;
    const QSize size = metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, FCaptions[i]);
    width = std::max(width, size.width() + 8);
    height = std::max(height, size.height() + 4);
  }
  return count;
}

TMsgDlgTypeCaptions::TMsgDlgTypeCaptions() {
  for (int i = 0; i < MsgDlgTypeCount; ++i) FCaptions[i] = QString::fromUtf16(DefaultTypeCaptions[i]);
}

TMsgDlgTypeIcons::TMsgDlgTypeIcons() {
  for (int i = 0; i < MsgDlgTypeCount; ++i) FIcons[i] = SystemIcon(TMsgDlgType(i));
}

void TMsgDlgTypeIcons::SetIcon(TMsgDlgType type, const QPixmap& icon) {
  FIcons[type] = icon.isNull() ? SystemIcon(type) : icon;
}

QPixmap TMsgDlgTypeIcons::SystemIcon(TMsgDlgType type) {
  QStyle::StandardPixmap standard;
  switch (type) {
    case mtWarning: standard = QStyle::SP_MessageBoxWarning; break;
    case mtError: standard = QStyle::SP_MessageBoxCritical; break;
    case mtInformation: standard = QStyle::SP_MessageBoxInformation; break;
    case mtConfirmation: standard = QStyle::SP_MessageBoxQuestion; break;
    // mtCustom and any other value give a null pixmap, which BuildForm takes as no image.
    default: return QPixmap();
  }
  return QApplication::style()->standardIcon(standard).pixmap(SystemIconSize, SystemIconSize);
}

// Detaching drops the stateChanged connection whose lambda captures this, so no later click writes
// into a destroyed object.
TCustomDlgCheckBox::~TCustomDlgCheckBox() { Detach(); }

void TCustomDlgCheckBox::Assign(const TCustomDlgCheckBox& source) {
  // Going through the setters, not the fields, pushes each copied value to an attached control as
  // well.
  SetCaption(source.FCaption);
  SetEnabled(source.FEnabled);
  SetHint(source.FHint);
  SetState(source.FState);
  SetVisible(source.FVisible);
}

void TCustomDlgCheckBox::AssignFrom(const QCheckBox& control) {
  SetCaption(control.text());
  SetEnabled(control.isEnabled());
  SetHint(control.toolTip());
  SetState(control.checkState());
  // Visibility is taken relative to the parent, so a box in a dialog that is not yet shown still
  // counts as visible.
  SetVisible(control.isVisibleTo(control.parentWidget()));
}

// Visibility is not pushed, because FVisible decides whether BuildForm creates a control at all;
// tristate is turned off again unless the state is PartiallyChecked.
void TCustomDlgCheckBox::AssignTo(QCheckBox& control) const {
  control.setText(FCaption);
  control.setEnabled(FEnabled);
  control.setToolTip(FHint);
  control.setTristate(FState == Qt::PartiallyChecked);
  control.setCheckState(FState);
}

QSize TCustomDlgCheckBox::MeasureCheckBox(const QFontMetrics& metrics, int textWidth) const {
  QStyle* style = QApplication::style();
  const int glyphWidth = style->pixelMetric(QStyle::PM_IndicatorWidth);
  const int glyphHeight = style->pixelMetric(QStyle::PM_IndicatorHeight);
  // The wrap width is the message width less the glyph, plus 4, and the result adds glyph + 4
  // back. Example: textWidth 400 and a 13-pixel glyph wrap at 391, and a 300-pixel caption gives
  // width 317.
  const QRect text = metrics.boundingRect(QRect(0, 0, textWidth - glyphWidth + 4, 0),
                                          Qt::TextWordWrap | Qt::TextShowMnemonic, FCaption);
  return QSize(text.width() + glyphWidth + 4, std::max(text.height(), glyphHeight));
}

void TCustomDlgCheckBox::Attach(QCheckBox& control) {
  Detach();
  FControl = &control;
  AssignTo(control);
  // The control is the connection's context, so Qt drops the connection when the control is
  // destroyed, and the QPointer turns null then. The lambda writes FState directly, so the change
  // is not echoed back.
  FControlClicks = QObject::connect(&control, &QCheckBox::stateChanged, &control,
                                    [this](int state) { FState = Qt::CheckState(state); });
}

void TCustomDlgCheckBox::Detach() {
  QObject::disconnect(FControlClicks);
  FControl = nullptr;
}

void TCustomDlgCheckBox::SetCaption(const QString& caption) {
  // Each setter stores the value first, so it outlives Detach, and then forwards it while a
  // control is attached.
  FCaption = caption;
  if (FControl) FControl->setText(caption);
}

void TCustomDlgCheckBox::SetEnabled(bool enabled) {
  FEnabled = enabled;
  if (FControl) FControl->setEnabled(enabled);
}

void TCustomDlgCheckBox::SetHint(const QString& hint) {
  FHint = hint;
  if (FControl) FControl->setToolTip(hint);
}

// Tristate is turned on for PartiallyChecked but not off again here; AssignTo resets it.
void TCustomDlgCheckBox::SetState(Qt::CheckState state) {
  FState = state;
  if (!FControl) return;
  if (state == Qt::PartiallyChecked) FControl->setTristate(true);
  FControl->setCheckState(state);
}
