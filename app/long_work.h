// A long piece of work the user waits for in the window (sheet export and import, the printed
// list's pages): a modal progress bar with a cancel button, shown once the work takes half a
// second. The work runs on the window's thread and reports through a callback, which keeps the
// window painted and carries the cancel back: either as an answer the work checks or, for work
// that cannot be asked, as a silent abort (EAbort) raised out of the callback, which such work
// must survive leaving no file (it writes under a temporary name). GUI thread only.
#pragma once

#include <QProgressDialog>
#include <functional>

class TLongWork {
public:
  TLongWork(QWidget* parent, const QString& label);

  // Shows `done` of `total` and answers whether to go on.
  std::function<bool(int done, int total)> Progress();
  // Shows `done` of `total`; raises EAbort once the user has cancelled.
  std::function<void(int done, int total)> ProgressOrAbort();

private:
  bool Step(int done, int total);

  QProgressDialog FDialog;
};
