// OS services for crash tests: the process ends, as a kill would, just before its Nth
// file-system call, so that a child process can be stopped at each step of an operation in turn.
#pragma once

#include <unistd.h>

#include "platform/os/osservices.h"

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

 private:
  void Step() {
    if (++FCalls == FDieAt) _exit(kKilled);
  }
  int FDieAt;
  int FCalls = 0;
};
