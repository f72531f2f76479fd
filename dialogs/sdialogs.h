// The right-to-left message dialog with Persian captions (TMessageDialog) and ShowMsgDlg, the
// one call through which the editor reports its own problems.
//
// Text convention: every text this unit takes or gives (messages, captions, the copied dialog
// text) is a QString, i.e. Unicode. Persian literals are written as u"..." literals; text held
// as Windows-1256 display bytes is converted with DisplayToQString (platform/ui/qt_text.h)
// before it is passed here. GUI thread only.
#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "dialogs/msgdlg_settings.h"
#include "dialogs/msgdlg_types.h"
#include "platform/ui/bidi.h"

class TMessageForm;

// Holds the settings of a message box between calls; the window itself exists only while
// ExecuteWithDefault shows it.
class TMessageDialog : public QObject {
public:
  using TNotifyEvent = std::function<void(TMessageDialog& sender)>;

  explicit TMessageDialog(QObject* owner = nullptr);
  ~TMessageDialog() override;

  // ---- Settings
  bool AutoHotKeys() const { return FAutoHotKeys; }
  void SetAutoHotKeys(bool value) { FAutoHotKeys = value; }
  // The application's reading order while ParentBiDiMode; setting one clears ParentBiDiMode.
  TBiDiMode BiDiMode() const;
  void SetBiDiMode(TBiDiMode mode);
  bool ParentBiDiMode() const { return FParentBiDiMode; }
  void SetParentBiDiMode(bool value) { FParentBiDiMode = value; }
  bool CallbackTimer() const { return FCallbackTimer; }
  void SetCallbackTimer(bool value) { FCallbackTimer = value; }
  // "Tahoma" at the default size while ParentFont; setting a font clears ParentFont.
  const QFont& Font() const { return FFont; }
  void SetFont(const QFont& font);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);

  TMsgDlgBtnCaptions& ButtonCaptions() { return FButtonCaptions; }
  TMsgDlgTypeCaptions& Captions() { return FCaptions; }
  TMsgDlgCheckBox& CheckBox() { return FCheckBox; }
  TMsgDlgTypeIcons& Icons() { return FIcons; }

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;
  TNotifyEvent OnCallbackTimer;

  // ---- Showing
  // Default button: OK when in the set, else Yes when in the set, else Retry.
  TModalResult Execute(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                       int32_t helpContext);
  // Builds the window, shows it modally and frees it; returns the result of the button that
  // closed it.
  TModalResult ExecuteWithDefault(const QString& message, TMsgDlgType type, int32_t helpContext,
                                  TMsgDlgBtn defaultButton, TMsgDlgButtons buttons);

  // The text Ctrl+C copies: caption, message and button captions between rule lines; empty
  // when no window shows.
  virtual QString GetDialogText() const;

protected:
  virtual void DoShow();
  virtual void DoClose();
  virtual void DoCallbackTimer();

private:
  friend class TMessageForm;

  std::unique_ptr<TMessageForm> BuildForm(const QString& message, TMsgDlgType type,
                                          int32_t helpContext, TMsgDlgBtn defaultButton,
                                          TMsgDlgButtons buttons);

  bool FAutoHotKeys = true;
  TBiDiMode FBiDiMode = bdLeftToRight;
  bool FParentBiDiMode = true;
  bool FCallbackTimer = false;
  QFont FFont;
  bool FParentFont = true;
  TMsgDlgBtnCaptions FButtonCaptions;
  TMsgDlgTypeCaptions FCaptions;
  TMsgDlgCheckBox FCheckBox;
  TMsgDlgTypeIcons FIcons;
  TMessageForm* FForm = nullptr;
};

// Shows `message` in a right-to-left TMessageDialog and returns the modal result.
TModalResult ShowMsgDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                        int32_t helpContext);
// The same with `defaultButton` as the button Enter presses.
TModalResult ShowMsgDlgWithDefault(const QString& message, TMsgDlgType type,
                                   TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
