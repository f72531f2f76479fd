// The settings a message dialog keeps between calls: button captions, type captions, type
// icons and the optional check box. Texts are QString (Unicode); see sdialogs.h.
#pragma once

#include <array>

#include <QFontMetrics>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include "dialogs/msgdlg_types.h"

class QCheckBox;

// The captions of the buttons; the defaults are the Persian resource strings.
class TCustomDlgBtnCaptions {
public:
  TCustomDlgBtnCaptions();
  virtual ~TCustomDlgBtnCaptions() = default;

  void Assign(const TCustomDlgBtnCaptions& source) { FCaptions = source.FCaptions; }

  // Number of buttons in `buttons`; widens `width` to each caption's one-line width + 8 and
  // `height` to its height + 4.
  int MeasureButtons(const QFontMetrics& metrics, TMsgDlgButtons buttons, int& height,
                     int& width) const;

protected:
  const QString& Caption(TMsgDlgBtn button) const { return FCaptions[button]; }
  void SetCaption(TMsgDlgBtn button, const QString& caption) { FCaptions[button] = caption; }

private:
  std::array<QString, MsgDlgCaptionCount> FCaptions;
};

// Publishes one caption per button, indexed by the button (mbYes ... mbHelp, mbClose).
class TMsgDlgBtnCaptions : public TCustomDlgBtnCaptions {
public:
  using TCustomDlgBtnCaptions::Caption;
  using TCustomDlgBtnCaptions::SetCaption;
};

// The window caption of each dialog type; mtCustom starts empty.
class TMsgDlgTypeCaptions {
public:
  TMsgDlgTypeCaptions();

  const QString& Caption(TMsgDlgType type) const { return FCaptions[type]; }
  void SetCaption(TMsgDlgType type, const QString& caption) { FCaptions[type] = caption; }
  void Assign(const TMsgDlgTypeCaptions& source) { FCaptions = source.FCaptions; }

private:
  std::array<QString, MsgDlgTypeCount> FCaptions;
};

// The icon of each dialog type: the system's warning, error, information and question icons,
// none for mtCustom. Needs the application object (the icons come from its style).
class TMsgDlgTypeIcons {
public:
  TMsgDlgTypeIcons();

  const QPixmap& Icon(TMsgDlgType type) const { return FIcons[type]; }
  // A null pixmap restores the system icon (mtCustom: no icon).
  void SetIcon(TMsgDlgType type, const QPixmap& icon);
  void Assign(const TMsgDlgTypeIcons& source) { FIcons = source.FIcons; }

  static QPixmap SystemIcon(TMsgDlgType type);

private:
  std::array<QPixmap, MsgDlgTypeCount> FIcons;
};

// Settings of the check box shown under the message. While a dialog shows, it is attached to
// the check box control: changes here go to the control, clicks there come back here.
class TCustomDlgCheckBox {
public:
  TCustomDlgCheckBox() = default;
  TCustomDlgCheckBox(const TCustomDlgCheckBox&) = delete;
  TCustomDlgCheckBox& operator=(const TCustomDlgCheckBox&) = delete;
  virtual ~TCustomDlgCheckBox();

  void Assign(const TCustomDlgCheckBox& source);
  void AssignFrom(const QCheckBox& control);
  void AssignTo(QCheckBox& control) const;

  // Size of the check box for a message `textWidth` wide: the caption wrapped beside the
  // style's check-box glyph.
  QSize MeasureCheckBox(const QFontMetrics& metrics, int textWidth) const;

  // Follow `control` until Detach (or until the control is destroyed).
  void Attach(QCheckBox& control);
  void Detach();

protected:
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  bool Checked() const { return FState == Qt::Checked; }
  void SetChecked(bool checked) { SetState(checked ? Qt::Checked : Qt::Unchecked); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& hint);
  Qt::CheckState State() const { return FState; }
  void SetState(Qt::CheckState state);
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible) { FVisible = visible; }

private:
  QString FCaption;
  bool FEnabled = true;
  QString FHint;
  Qt::CheckState FState = Qt::Unchecked;
  bool FVisible = false;
  QPointer<QCheckBox> FControl;
  QMetaObject::Connection FControlClicks;
};

class TMsgDlgCheckBox : public TCustomDlgCheckBox {
public:
  using TCustomDlgCheckBox::Caption;
  using TCustomDlgCheckBox::Checked;
  using TCustomDlgCheckBox::Enabled;
  using TCustomDlgCheckBox::Hint;
  using TCustomDlgCheckBox::SetCaption;
  using TCustomDlgCheckBox::SetChecked;
  using TCustomDlgCheckBox::SetEnabled;
  using TCustomDlgCheckBox::SetHint;
  using TCustomDlgCheckBox::SetState;
  using TCustomDlgCheckBox::SetVisible;
  using TCustomDlgCheckBox::State;
  using TCustomDlgCheckBox::Visible;
};
