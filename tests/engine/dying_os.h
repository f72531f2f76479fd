// OS services for crash tests: the process ends, as a kill would, just before its Nth
// file-system call, so that a child process can be stopped at each step of an operation in turn;
// and the loop that does so.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "platform/os/osservices.h"
#include "tests/engine/test_util.h"

// The exit code of a process DyingOs ended.
inline constexpr int kKilled = 42;

// Ends the process, as a kill would, just before its Nth call.
class DyingOs : public TOsServicesWrapper {
 public:
  explicit DyingOs(int dieAt) : TOsServicesWrapper(PosixOsServices()), FDieAt(dieAt) {}

  TOsOpenResult OpenFile(const std::string& n, TOsAccess a, TOsShare s, TOsCreation c) override {
    Step();
    return TOsServicesWrapper::OpenFile(n, a, s, c);
  }
  TOsError CloseFile(TOsHandle h) override { Step(); return TOsServicesWrapper::CloseFile(h); }
  TOsIoResult ReadAt(TOsHandle h, int64_t o, void* b, int64_t c) override {
    Step();
    return TOsServicesWrapper::ReadAt(h, o, b, c);
  }
  TOsIoResult WriteAt(TOsHandle h, int64_t o, const void* b, int64_t c) override {
    Step();
    return TOsServicesWrapper::WriteAt(h, o, b, c);
  }
  TOsError SetFileSize(TOsHandle h, int64_t s) override { Step(); return TOsServicesWrapper::SetFileSize(h, s); }
  TOsError FlushFile(TOsHandle h) override { Step(); return TOsServicesWrapper::FlushFile(h); }
  TOsError DeleteFile(const std::string& n) override { Step(); return TOsServicesWrapper::DeleteFile(n); }
  TOsError RenameFile(const std::string& a, const std::string& b) override {
    Step();
    return TOsServicesWrapper::RenameFile(a, b);
  }
  TOsError LockRange(TOsHandle h, int64_t o, int64_t l, TOsLockKind k, bool w) override {
    Step();
    return TOsServicesWrapper::LockRange(h, o, l, k, w);
  }
  TOsError UnlockRange(TOsHandle h, int64_t o, int64_t l) override {
    Step();
    return TOsServicesWrapper::UnlockRange(h, o, l);
  }
  // Calls made while paused (opening the table, which is not the operation) are neither
  // counted nor stopped at.
  void Pause(bool paused) { FPaused = paused; }

 private:
  void Step() {
    if (!FPaused && ++FCalls == FDieAt) _exit(kKilled);
  }
  int FDieAt;
  int FCalls = 0;
  bool FPaused = false;
};

// Stops an operation at each of its file-system calls in turn: `prepare` lays out the files,
// `operation` runs in a child process with the services that end it at the Nth call (it
// installs them itself, after what is not the operation), then `check` looks at the files,
// told whether the operation completed. Ends when it completes or a check fails; the number of
// calls it was stopped at.
inline int StopAtEveryStep(const std::function<void()>& prepare, const std::function<void(DyingOs&)>& operation,
                           const std::function<void(bool completed)>& check) {
  for (int dieAt = 1; dieAt < 2000; ++dieAt) {
    SCOPED_TRACE("stopped at call " + std::to_string(dieAt));
    prepare();
    const int pid = StartChild([&] {
      DyingOs os(dieAt);  // outlives the table, whose files an operation may reopen through it
      operation(os);
      return 0;
    });
    const int code = WaitChild(pid);
    EXPECT_TRUE(code == 0 || code == kKilled) << code;
    check(code == 0);
    if (code == 0 || ::testing::Test::HasFailure()) return dieAt - 1;
  }
  ADD_FAILURE() << "the operation never completed";
  return 0;
}
