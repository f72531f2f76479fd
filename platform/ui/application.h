// The application object: title, reading order, the run loop and the default error display
// that every exception escaping an event handler reaches. One per process, on the GUI thread.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

#include "platform/ui/bidi.h"

class TApplication : public QApplication {
public:
  // Shows a message box with `text` under `caption`; replaceable so tests can watch it.
  using TMessageBoxProc = std::function<void(const QString& text, const QString& caption)>;

  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // Title: the name used as the caption of message boxes that have none of their own.
  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& title) { FTitle = title; }

  // Reading order of the application; windows that take their parent's follow it.
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode mode);

  // Runs the message loop until the last window closes; returns the exit code.
  int Run();

  // Default error display: a message box with the exception's text and the title. EAbort
  // shows nothing. Exception texts are Windows-1256 display bytes.
  void ShowException(const std::exception& error);
  // Shows the exception being handled; call inside a catch block.
  void HandleException();
  void SetMessageBoxProc(TMessageBoxProc proc);

  // Help: the Help button of a dialog calls HelpContext, which runs OnHelp when assigned.
  std::function<void(int helpContext)> OnHelp;
  void HelpContext(int helpContext);

  // Catches what escapes an event handler and shows it, so the loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;

private:
  QString FTitle;
  TBiDiMode FBiDiMode = bdLeftToRight;
  TMessageBoxProc FMessageBox;
};

// The one application object, or nullptr before it is created.
TApplication* Application();
