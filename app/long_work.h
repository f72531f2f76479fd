// A long piece of work the user waits for in the window (checking the list, sheet export and
// import, the printed list's pages): a modal progress bar with a cancel button, shown once the
// work takes half a second. Work that touches no dataset runs on a thread of its own (Run)
// while the window keeps painting; the rest runs on the window's thread and reports through a
// callback, which keeps the window painted between steps. Either way the cancel comes back as
// an answer the work checks or, for work that cannot be asked, as a silent abort (EAbort)
// raised out of the callback, which such work must survive leaving no file (it writes under a
// temporary name). GUI thread only; the callbacks Run hands its work may be called from the
// work's thread.
#pragma once

#include <QProgressDialog>
#include <atomic>
#include <exception>
#include <functional>
#include <optional>

class TLongWork {
public:
  TLongWork(QWidget* parent, const QString& label);

  // Shows `done` of `total` and answers whether to go on.
  std::function<bool(int done, int total)> Progress();
  // Shows `done` of `total`; raises EAbort once the user has cancelled.
  std::function<void(int done, int total)> ProgressOrAbort();

  // Runs `work` on a thread of its own and answers what it returned; what it raised is raised
  // here. The callbacks it is handed (a Progress and a ProgressOrAbort of that thread) only
  // note the count and read the cancel: the progress bar follows them from this thread.
  template <typename TResult>
  TResult Run(const std::function<TResult(const std::function<bool(int, int)>& going,
                                          const std::function<void(int, int)>& orAbort)>& work) {
    std::optional<TResult> result;
    RunOnThread([&] { result.emplace(work(ThreadProgress(), ThreadProgressOrAbort())); });
    return std::move(*result);
  }
  // Whether the user cancelled.
  bool Cancelled() const { return FCancelled; }

private:
  bool Step(int done, int total);
  std::function<bool(int, int)> ThreadProgress();
  std::function<void(int, int)> ThreadProgressOrAbort();
  // Runs `work` on another thread, the window's events going on meanwhile.
  void RunOnThread(const std::function<void()>& work);

  QProgressDialog FDialog;
  std::atomic<int> FDone{0};
  std::atomic<int> FTotal{0};
  std::atomic<bool> FCancelled{false};
};
