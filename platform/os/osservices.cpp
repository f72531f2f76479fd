// The POSIX implementation of the OS services, the process-wide selection of the services in
// use, and Now().
//
// Windows share modes are emulated with open-file-description (OFD) locks on one reserved byte,
// ShareModeLockOffset. OFD locks belong to an open, not to a process, so two opens in one
// process exclude each other as two Windows handles do.
//   * every open with write access holds a shared lock on the byte;
//   * an open that denies writing to others holds an exclusive lock on it instead, so it fails
//     while another open has write access, and a later write open fails while it is held;
//   * a read-only open that lets others write holds none, so it always opens.
// A deny-write open with only read access takes the exclusive lock too; two of them therefore
// exclude each other, which Windows would allow.
//
// Linux byte-range locks are advisory, so a read of bytes another open has locked is not held
// up here and ReadAt never reports a lock violation: the engine locks only virtual bytes of the
// table file, and takes a waiting shared lock itself where a read must wait for memo and index
// pages. Checking every read against the lock table would double the system calls of each read
// for no caller that needs it.
//
// Locks differ from Windows in two further ways callers must not rely on: locking bytes the
// same open already holds succeeds (the ranges merge), and unlocking bytes that are not locked
// succeeds.
#include "platform/os/osservices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "platform/rtl/sysutils.h"

namespace {

// The byte whose OFD locks stand for share modes; far beyond any table data (32-bit offsets)
// and beyond the virtual record-lock bytes that go down from 0xEFFFFFFE. Other processes of
// this system agree on it: moving it breaks sharing with every copy that still uses the old one.
constexpr int64_t ShareModeLockOffset = 0x7FFFFFFFFFFFFFFE;

TOsError ErrorOfKind(TOsErrorKind kind, int code, std::string text = {}) {
  if (text.empty()) {
    switch (kind) {
      case TOsErrorKind::None: break;
      case TOsErrorKind::NotFound: text = "The system cannot find the file specified."; break;
      case TOsErrorKind::SharingViolation:
        text = "The process cannot access the file because it is being used by another process.";
        break;
      case TOsErrorKind::AccessDenied: text = "Access is denied."; break;
      case TOsErrorKind::LockViolation:
        text = "The process cannot access the file because another process has locked a portion "
               "of the file.";
        break;
      case TOsErrorKind::DiskFull: text = "There is not enough space on the disk."; break;
      case TOsErrorKind::Other: text = "The parameter is incorrect."; break;
    }
  }
  return TOsError{kind, code, std::move(text)};
}

}  // namespace

TOsError OsErrorFromErrno(int code, bool lockCall) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return ErrorOfKind(TOsErrorKind::NotFound, code);
    case EAGAIN:
      return ErrorOfKind(lockCall ? TOsErrorKind::LockViolation : TOsErrorKind::Other, code,
                         lockCall ? "" : std::strerror(code));
    case EACCES:
      return ErrorOfKind(lockCall ? TOsErrorKind::LockViolation : TOsErrorKind::AccessDenied, code);
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return ErrorOfKind(TOsErrorKind::AccessDenied, code);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorOfKind(TOsErrorKind::DiskFull, code);
    case ENOLCK:  // a network file system without its lock service, or a full lock table
      return ErrorOfKind(TOsErrorKind::Other, code,
                         "The file system cannot lock a region of the file (no locks available).");
    default:
      return ErrorOfKind(TOsErrorKind::Other, code, std::strerror(code));
  }
}

namespace {

// The process with an open of the file that holds an open-file-description lock at exactly that
// range. The kernel's lock table names no process for such locks (they belong to an open, not a
// process), but each process's list of its opens shows their locks ("lock:\t1: OFDLCK ADVISORY
// WRITE -1 08:01:5678 10 20", the end "EOF" for a lock to the end of the file). -1 when none
// shows it: the holder is another user's, or the open is shared by processes.
int OfdLockHolder(const struct stat& file, int64_t start, int64_t length) {
  char wanted[96];
  const auto last = length == 0 ? std::string("EOF") : std::to_string(start + length - 1);
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu %lld %s", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino), static_cast<long long>(start), last.c_str());
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = process.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code skip;
    for (const auto& open : std::filesystem::directory_iterator(process.path() / "fdinfo", skip)) {
      std::FILE* info = std::fopen(open.path().c_str(), "re");
      if (info == nullptr) continue;
      char line[256];
      bool found = false;
      while (!found && std::fgets(line, sizeof line, info) != nullptr)
        found = std::strncmp(line, "lock:", 5) == 0 && std::strstr(line, "OFDLCK") != nullptr &&
                std::strstr(line, wanted) != nullptr;
      std::fclose(info);
      if (found) return std::stoi(name);
    }
  }
  return -1;
}

int RetryOnSignal(auto call) {
  int result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

class TPosixOsServices : public TOsServices {
public:
  TOsOpenResult OpenFile(const std::string& fileName, TOsAccess access, TOsShare share,
                         TOsCreation creation) override {
    const int create = creation == TOsCreation::CreateAlways ? O_CREAT : 0;
    // A read open is made writable where the file allows it, so that it can take exclusive
    // byte-range locks as a Windows read handle can; writes through it are still refused.
    int fd = RetryOnSignal([&] { return ::open(fileName.c_str(), O_RDWR | O_CLOEXEC | create, 0666); });
    if (fd < 0 && access == TOsAccess::Read && (errno == EACCES || errno == EROFS ||
                                                errno == EPERM || errno == ETXTBSY))
      fd = RetryOnSignal([&] { return ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | create, 0666); });
    if (fd < 0) return {InvalidOsHandle, OsErrorFromErrno(errno)};

    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      const int code = S_ISDIR(info.st_mode) ? EISDIR : errno;
      ::close(fd);
      return {InvalidOsHandle, OsErrorFromErrno(code)};
    }

    const bool writes = access == TOsAccess::ReadWrite;
    if (writes || share == TOsShare::DenyWrite) {
      const TOsLockKind kind =
          share == TOsShare::DenyWrite ? TOsLockKind::Exclusive : TOsLockKind::Shared;
      TOsError error = LockRange(fd, ShareModeLockOffset, 1, kind, false);
      if (error.Kind == TOsErrorKind::LockViolation)
        error = ErrorOfKind(TOsErrorKind::SharingViolation, error.Code);
      else if (error.Code == EBADF)  // denying writes through a file we cannot write
        error = ErrorOfKind(TOsErrorKind::AccessDenied, error.Code);
      if (error.Failed()) {
        ::close(fd);
        return {InvalidOsHandle, error};
      }
    }
    // Truncate only once the share check passed: a refused create must not empty the file.
    if (creation == TOsCreation::CreateAlways && RetryOnSignal([&] { return ::ftruncate(fd, 0); }) != 0) {
      const TOsError error = OsErrorFromErrno(errno);
      ::close(fd);
      return {InvalidOsHandle, error};
    }
    if (!writes) {
      std::lock_guard guard(FMutex);
      FReadOnly.insert(fd);
    }
    return {fd, {}};
  }

  TOsError CloseFile(TOsHandle handle) override {
    {
      std::lock_guard guard(FMutex);
      FReadOnly.erase(handle);
    }
    // Linux releases the descriptor even when close reports EINTR, so it is never repeated.
    if (::close(handle) != 0 && errno != EINTR) return OsErrorFromErrno(errno);
    return {};
  }

  TOsIoResult ReadAt(TOsHandle handle, int64_t offset, void* buffer, int64_t count) override {
    if (offset < 0 || count < 0) return {0, OsErrorFromErrno(EINVAL)};
    auto* bytes = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
      const ssize_t n = ::pread(handle, bytes + done, static_cast<size_t>(count - done), offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {done, OsErrorFromErrno(errno)};
      if (n == 0) break;  // end of file
      done += n;
    }
    return {done, {}};
  }

  TOsIoResult WriteAt(TOsHandle handle, int64_t offset, const void* buffer, int64_t count) override {
    if (IsReadOnly(handle)) return {0, ErrorOfKind(TOsErrorKind::AccessDenied, EBADF)};
    if (offset < 0 || count < 0) return {0, OsErrorFromErrno(EINVAL)};
    const auto* bytes = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
      const ssize_t n = ::pwrite(handle, bytes + done, static_cast<size_t>(count - done), offset + done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {done, OsErrorFromErrno(errno)};
      if (n == 0) return {done, ErrorOfKind(TOsErrorKind::DiskFull, ENOSPC)};
      done += n;
    }
    return {done, {}};
  }

  TOsIoResult FileSize(TOsHandle handle) override {
    struct stat info;
    if (::fstat(handle, &info) != 0) return {0, OsErrorFromErrno(errno)};
    return {static_cast<int64_t>(info.st_size), {}};
  }

  TOsError SetFileSize(TOsHandle handle, int64_t size) override {
    if (IsReadOnly(handle)) return ErrorOfKind(TOsErrorKind::AccessDenied, EBADF);
    if (RetryOnSignal([&] { return ::ftruncate(handle, size); }) != 0) return OsErrorFromErrno(errno);
    return {};
  }

  TOsError FlushFile(TOsHandle handle) override {
    if (RetryOnSignal([&] { return ::fdatasync(handle); }) != 0) return OsErrorFromErrno(errno);
    return {};
  }

  TOsError LockRange(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                     bool wait) override {
    return SetLock(handle, offset, length, kind == TOsLockKind::Exclusive ? F_WRLCK : F_RDLCK, wait);
  }

  TOsError UnlockRange(TOsHandle handle, int64_t offset, int64_t length) override {
    return SetLock(handle, offset, length, F_UNLCK, false);
  }

  int LockOwner(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                bool search) override {
    if (offset < 0 || length <= 0 || offset > INT64_MAX - length) return 0;
    struct flock lock {};
    lock.l_type = kind == TOsLockKind::Exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    if (RetryOnSignal([&] { return ::fcntl(handle, F_OFD_GETLK, &lock); }) != 0) return 0;
    if (lock.l_type == F_UNLCK) return 0;
    // A process lock (another dBase program's fcntl) names its process; an open-file
    // description lock, as ours are, belongs to no process.
    if (lock.l_pid > 0 || !search) return lock.l_pid > 0 ? lock.l_pid : -1;
    struct stat info;
    if (::fstat(handle, &info) != 0) return -1;
    return OfdLockHolder(info, lock.l_start, lock.l_len);
  }

  int ShareOwner(TOsHandle handle, TOsShare share) override {
    // An open that lets others write meets only a holder that denies writing; one that denies
    // writing meets every writer.
    return LockOwner(handle, ShareModeLockOffset, 1,
                     share == TOsShare::DenyWrite ? TOsLockKind::Exclusive : TOsLockKind::Shared, true);
  }

  bool FileExists(const std::string& fileName) override {
    struct stat info;
    return ::stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  }

  TOsError DeleteFile(const std::string& fileName) override {
    if (::unlink(fileName.c_str()) != 0) return OsErrorFromErrno(errno);
    return {};
  }

  TOsError RenameFile(const std::string& oldName, const std::string& newName) override {
    if (::rename(oldName.c_str(), newName.c_str()) != 0) return OsErrorFromErrno(errno);
    return {};
  }

  void Sleep(uint32_t milliseconds) override {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }

  TOsLocalTime LocalTime() override {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 1000000)};
  }

  std::string ComputerName() override {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return {};
    std::string name(buffer);
    name = name.substr(0, name.find('.'));
    if (name.size() > MaxComputerNameLength) name.resize(MaxComputerNameLength);
    return UpperCase(name);
  }

  std::string ProgramFileName() override {
    // The kernel's link to the executable the process runs.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
  }

private:
  TOsError SetLock(TOsHandle handle, int64_t offset, int64_t length, short type, bool wait) {
    // A zero length would mean "to the end of the file and beyond" to POSIX.
    if (offset < 0 || length <= 0 || offset > INT64_MAX - length) return OsErrorFromErrno(EINVAL);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    const int command = wait ? F_OFD_SETLKW : F_OFD_SETLK;
    if (RetryOnSignal([&] { return ::fcntl(handle, command, &lock); }) != 0)
      return OsErrorFromErrno(errno, true);
    return {};
  }

  bool IsReadOnly(TOsHandle handle) {
    std::lock_guard guard(FMutex);
    return FReadOnly.count(handle) != 0;
  }

  std::mutex FMutex;
  std::unordered_set<int> FReadOnly;  // handles opened for reading only
};

std::atomic<TOsServices*> GServices{nullptr};

}  // namespace

TOsServices& PosixOsServices() {
  static TPosixOsServices services;
  return services;
}

TOsServices& OsServices() {
  TOsServices* services = GServices.load();
  return services ? *services : PosixOsServices();
}

TOsServices* SetOsServices(TOsServices* services) {
  TOsServices* previous = GServices.exchange(services);
  return previous ? previous : &PosixOsServices();
}

TDateTime Now() {
  const TOsLocalTime t = OsServices().LocalTime();
  return EncodeDate(t.Year, t.Month, t.Day) + EncodeTime(t.Hour, t.Minute, t.Second, t.Milliseconds);
}
