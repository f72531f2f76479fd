/*
 * Drives one QProgressDialog in two ways. On the GUI thread, Step sets the bar and processes
 * pending events, which is also how a cancel click reaches it. On a worker thread, the callbacks
 * only store counts in atomics and read FCancelled, and a timer in RunOnThread's local event loop
 * copies those counts onto the bar.
 */
#include "app/long_work.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <thread>

#include "platform/rtl/sysutils.h"

namespace {

// How often the progress bar follows work on another thread, and so how soon a cancel shows.
constexpr int kFollowMs = 50;

}  // namespace

TLongWork::TLongWork(QWidget* parent, const QString& label)
    : FDialog(label, QString::fromUtf8("انصراف"), 0, 0, parent) {
  FDialog.setWindowModality(Qt::WindowModal);
  FDialog.setLayoutDirection(Qt::RightToLeft);
  FDialog.setMinimumDuration(500);
  FDialog.setValue(0);
  QObject::connect(&FDialog, &QProgressDialog::canceled, &FDialog, [this] { FCancelled = true; });
}

bool TLongWork::Step(int done, int total) {
  FDialog.setMaximum(total);
  FDialog.setValue(done);
  QCoreApplication::processEvents();
  return !FDialog.wasCanceled();
}

std::function<bool(int, int)> TLongWork::Progress() {
  return [this](int done, int total) { return Step(done, total); };
}

std::function<void(int, int)> TLongWork::ProgressOrAbort() {
  return [this](int done, int total) {
    if (!Step(done, total)) Abort();
  };
}

std::function<bool(int, int)> TLongWork::ThreadProgress() {
  return [this](int done, int total) {
    FTotal = total;
    FDone = done;
    return !FCancelled;
  };
}

std::function<void(int, int)> TLongWork::ThreadProgressOrAbort() {
  return [going = ThreadProgress()](int done, int total) {
    if (!going(done, total)) Abort();
  };
}

void TLongWork::RunOnThread(const std::function<void()>& work) {
  QEventLoop loop;
  std::atomic<bool> finished{false};
  std::exception_ptr raised;
  QTimer follow;
  QObject::connect(&follow, &QTimer::timeout, &loop, [&] {
    // The end of the work is polled, not signalled, so the loop quits on the first tick after the
    // work ends, up to 50 ms later.
    if (finished) {
      loop.quit();
      return;
    }
    // The bar shows once its minimum duration passed, counted from the first value set.
    FDialog.setMaximum(FTotal);
    FDialog.setValue(FDone);
  });
  std::thread thread([&] {
    try {
      work();
    } catch (...) {
      raised = std::current_exception();
    }
    finished = true;
  });
  follow.start(kFollowMs);
  loop.exec();
  // The work has returned by now; joining before the reset and rethrow makes sure the thread no
  // longer touches this frame's locals.
  thread.join();
  FDialog.reset();
  if (raised) std::rethrow_exception(raised);
}
