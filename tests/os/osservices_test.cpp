// OS services: files, share modes and byte-range locks between real processes and between two
// opens of one process, error kinds, computer name and swapping the services for tests.
#include "platform/os/osservices.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// The byte the lock tests contend for. It lies far past the end of the ten-byte table, so the
// locks cover bytes the file does not have.
constexpr int64_t HeaderLockByte = 0xEFFFFFFE;

// Each test gets a new temporary folder holding table.dbf with the ten bytes "0123456789", written
// through the services under test. TearDown removes the folder with whatever the test left in it.
class OsServicesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the Xs in place, so the pattern must be a writable array. If it fails,
    // ASSERT stops the test before FDir is used.
    char pattern[] = "/tmp/lb_os_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    FDir = pattern;
    FFile = FDir + "/table.dbf";
    // CreateAlways creates the file or empties an existing one. The handle is closed again, so
    // each test starts with no open of its own.
    TOsOpenResult created = Os().OpenFile(FFile, TOsAccess::ReadWrite, TOsShare::DenyNone,
                                          TOsCreation::CreateAlways);
    ASSERT_TRUE(created.Ok());
    ASSERT_EQ(Os().WriteAt(created.Handle, 0, "0123456789", 10).Count, 10);
    Os().CloseFile(created.Handle);
  }
  void TearDown() override { fs::remove_all(FDir); }

  // OsServices() is read on every call, so tests and child bodies see an implementation swapped in
  // by TOsServicesOverride.
  static TOsServices& Os() { return OsServices(); }

  // EXPECT rather than ASSERT, because a fatal assertion needs a void function. On failure the
  // test goes on with whatever handle the result holds.
  TOsHandle Open(TOsAccess access, TOsShare share) {
    const TOsOpenResult result = Os().OpenFile(FFile, access, share, TOsCreation::OpenExisting);
    EXPECT_TRUE(result.Ok()) << result.Error.Text;
    return result.Handle;
  }

  // Returns the kind of the open's error, None when it succeeded. A successful handle is closed at
  // once, so the attempt leaves no open that would change later share checks.
  TOsErrorKind OpenFails(TOsAccess access, TOsShare share,
                         TOsCreation creation = TOsCreation::OpenExisting) {
    const TOsOpenResult result = Os().OpenFile(FFile, access, share, creation);
    if (result.Ok()) Os().CloseFile(result.Handle);
    return result.Error.Kind;
  }

  std::string FDir, FFile;
};

// A child process that runs `body` and exits with its result; the parent talks to it through
// two pipes of single-byte messages. A forked child shares the parent's opens, and with them
// their locks, until it closes its copies.
class TChild {
public:
  // Both pipes are made before fork so both processes hold all four ends; each side then closes
  // the two it does not use. A failed pipe aborts the whole test program.
  explicit TChild(const std::function<int(TChild&)>& body) {
    if (::pipe(FToParent) != 0 || ::pipe(FToChild) != 0) std::abort();
    FPid = ::fork();
    if (FPid == 0) {
      ::close(FToParent[0]);
      ::close(FToChild[1]);
      // std::_Exit ends the child without unwinding. No destructors, TChild's included, run in the
      // child, and the body's return value becomes the exit status.
      std::_Exit(body(*this));
    }
    ::close(FToParent[1]);
    ::close(FToChild[0]);
  }
  ~TChild() {
    // Reaps the child if Wait was not called, so no finished process is left behind, then closes
    // the parent's two ends.
    if (FPid > 0 && !FReaped) Wait();
    ::close(FToParent[0]);
    ::close(FToChild[1]);
  }

  // Child side.
  void Tell(char message) { (void)!::write(FToParent[1], &message, 1); }
  char Hear() {
    char message = 0;
    // Blocks until a byte arrives. Returns 0 when the parent's end is closed or the read fails, so
    // messages must be non-zero characters.
    return ::read(FToChild[0], &message, 1) == 1 ? message : 0;
  }

  // Parent side.
  void Say(char message) { (void)!::write(FToChild[1], &message, 1); }
  // The next message, or 0 when none came within timeoutMs.
  char Listen(int timeoutMs) {
    pollfd poller{FToParent[0], POLLIN, 0};
    // poll returns 1 only when the one descriptor is readable. A timeout (0) or an error (-1) both
    // give 0.
    if (::poll(&poller, 1, timeoutMs) != 1) return 0;
    char message = 0;
    return ::read(FToParent[0], &message, 1) == 1 ? message : 0;
  }
  int Wait() {
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FReaped = true;
    // A child that did not exit normally, for example one killed by a signal, reports 100, which
    // matches no step number and is not ChildOk.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }

private:
  // -1 until fork succeeds. After fork it is the child's pid in the parent and 0 in the child.
  pid_t FPid = -1;
  bool FReaped = false;
  int FToParent[2] = {-1, -1};
  int FToChild[2] = {-1, -1};
};

// Child bodies return a distinct small number for each failed step, so a nonzero exit status names
// the step.
constexpr int ChildOk = 0;

TEST_F(OsServicesTest, ReadWriteSizeAndEndOfFile) {
  const TOsHandle h = Open(TOsAccess::ReadWrite, TOsShare::DenyNone);
  char buffer[16] = {};
  TOsIoResult read = Os().ReadAt(h, 6, buffer, 16);
  EXPECT_EQ(read.Count, 4);  // short at the end of the file, no error
  EXPECT_FALSE(read.Error.Failed());
  EXPECT_STREQ(buffer, "6789");
  // A read starting past the end returns a count of 0 rather than an error.
  EXPECT_EQ(Os().ReadAt(h, 100, buffer, 4).Count, 0);

  EXPECT_EQ(Os().WriteAt(h, 14, "X", 1).Count, 1);  // beyond the end: the gap reads as zeros
  EXPECT_EQ(Os().FileSize(h).Count, 15);
  EXPECT_EQ(Os().ReadAt(h, 10, buffer, 5).Count, 5);
  EXPECT_EQ(std::string(buffer, 5), std::string("\0\0\0\0X", 5));

  // Shrinking to 3 and growing to 8 leaves "012" followed by five zero bytes, so the cut-off bytes
  // do not come back.
  EXPECT_FALSE(Os().SetFileSize(h, 3).Failed());
  EXPECT_EQ(Os().FileSize(h).Count, 3);
  EXPECT_FALSE(Os().SetFileSize(h, 8).Failed());
  EXPECT_EQ(Os().ReadAt(h, 0, buffer, 8).Count, 8);
  EXPECT_EQ(std::string(buffer, 8), std::string("012\0\0\0\0\0", 8));
  EXPECT_FALSE(Os().FlushFile(h).Failed());
  EXPECT_FALSE(Os().CloseFile(h).Failed());
}

// A read-only open must refuse writes and size changes with AccessDenied and a count of 0, yet
// still be granted an exclusive lock.
TEST_F(OsServicesTest, ReadOnlyOpenRefusesWritesButTakesExclusiveLocks) {
  const TOsHandle reader = Open(TOsAccess::Read, TOsShare::DenyNone);
  const TOsIoResult write = Os().WriteAt(reader, 0, "x", 1);
  EXPECT_EQ(write.Count, 0);
  EXPECT_EQ(write.Error.Kind, TOsErrorKind::AccessDenied);
  EXPECT_EQ(Os().SetFileSize(reader, 0).Kind, TOsErrorKind::AccessDenied);
  EXPECT_FALSE(Os().LockRange(reader, HeaderLockByte, 1, TOsLockKind::Exclusive, false).Failed());
  Os().CloseFile(reader);

  // The new open may get the number the closed reader had. It must carry its own write access, not
  // the reader's refusal.
  const TOsHandle writer = Open(TOsAccess::ReadWrite, TOsShare::DenyNone);  // a reused number
  EXPECT_EQ(Os().WriteAt(writer, 0, "x", 1).Count, 1);
  Os().CloseFile(writer);
}

TEST_F(OsServicesTest, NamesExistDeleteAndRename) {
  EXPECT_TRUE(Os().FileExists(FFile));
  // FileExists is true only for a regular file, so a folder or a missing name is false.
  EXPECT_FALSE(Os().FileExists(FDir));  // a folder is not a file
  EXPECT_FALSE(Os().FileExists(FDir + "/none.dbf"));

  const std::string other = FDir + "/other.dbf";
  TOsOpenResult created =
      Os().OpenFile(other, TOsAccess::ReadWrite, TOsShare::DenyNone, TOsCreation::CreateAlways);
  ASSERT_TRUE(created.Ok());
  Os().WriteAt(created.Handle, 0, "new", 3);
  Os().CloseFile(created.Handle);

  EXPECT_FALSE(Os().RenameFile(other, FFile).Failed());  // replaces the existing file
  EXPECT_FALSE(Os().FileExists(other));
  // The size of 3 shows that the content now under the old name came from the renamed file.
  EXPECT_EQ(fs::file_size(FFile), 3u);
  EXPECT_FALSE(Os().DeleteFile(FFile).Failed());
  // A second delete of the same name fails as NotFound.
  EXPECT_EQ(Os().DeleteFile(FFile).Kind, TOsErrorKind::NotFound);
}

TEST_F(OsServicesTest, OpenFailuresHaveKindsAndTexts) {
  const TOsOpenResult missing = Os().OpenFile(FDir + "/none.dbf", TOsAccess::Read,
                                              TOsShare::DenyNone, TOsCreation::OpenExisting);
  EXPECT_FALSE(missing.Ok());
  EXPECT_EQ(missing.Error.Kind, TOsErrorKind::NotFound);
  EXPECT_EQ(missing.Error.Text, "The system cannot find the file specified.");
  // A missing parent folder with CreateAlways is reported as NotFound, the same kind as a missing
  // file.
  EXPECT_EQ(Os().OpenFile(FDir + "/no/such.dbf", TOsAccess::ReadWrite, TOsShare::DenyNone,
                          TOsCreation::CreateAlways).Error.Kind,
            TOsErrorKind::NotFound);
  // Opening a folder as a file is AccessDenied for both access modes, with the same text.
  for (TOsAccess access : {TOsAccess::Read, TOsAccess::ReadWrite}) {
    const TOsOpenResult folder =
        Os().OpenFile(FDir, access, TOsShare::DenyNone, TOsCreation::OpenExisting);
    EXPECT_EQ(folder.Error.Kind, TOsErrorKind::AccessDenied);
    EXPECT_EQ(folder.Error.Text, "Access is denied.");
  }
}

TEST_F(OsServicesTest, LockArgumentsAreChecked) {
  // A zero length and a negative offset are both refused as Other, before any lock is attempted.
  const TOsHandle h = Open(TOsAccess::ReadWrite, TOsShare::DenyNone);
  EXPECT_EQ(Os().LockRange(h, 0, 0, TOsLockKind::Exclusive, false).Kind, TOsErrorKind::Other);
  EXPECT_EQ(Os().LockRange(h, -1, 1, TOsLockKind::Exclusive, false).Kind, TOsErrorKind::Other);
  Os().CloseFile(h);
}

// Only a conflict may be waited out or taken for a busy record; a lock the system cannot
// give at all is a failure with its own words.
TEST(OsServicesErrors, LockAnswersTellAConflictFromAFailure) {
  // An errno value, whether a lock call produced it, and the kind expected. EAGAIN and EACCES mean
  // a conflict only for lock calls. Outside them EACCES is AccessDenied and EAGAIN is Other. The
  // errno itself is kept as Code.
  struct TCase {
    int Code;
    bool LockCall;
    TOsErrorKind Kind;
  };
  for (const TCase& c : {TCase{EAGAIN, true, TOsErrorKind::LockViolation},
                         TCase{EACCES, true, TOsErrorKind::LockViolation},
                         TCase{ENOLCK, true, TOsErrorKind::Other},
                         TCase{EINVAL, true, TOsErrorKind::Other},
                         TCase{EACCES, false, TOsErrorKind::AccessDenied},
                         TCase{EAGAIN, false, TOsErrorKind::Other}}) {
    const TOsError error = OsErrorFromErrno(c.Code, c.LockCall);
    EXPECT_EQ(error.Kind, c.Kind) << c.Code << " " << c.LockCall;
    EXPECT_EQ(error.Code, c.Code);
    EXPECT_FALSE(error.Text.empty());
  }
  EXPECT_EQ(OsErrorFromErrno(ENOLCK, true).Text,
            "The file system cannot lock a region of the file (no locks available).");
}

// Two opens of one process must conflict as two separate owners would. The second open's lock on a
// byte the first holds is refused, while the neighbouring byte stays free.
TEST_F(OsServicesTest, TwoOpensInOneProcessConflictLikeTwoHandles) {
  const TOsHandle first = Open(TOsAccess::ReadWrite, TOsShare::DenyNone);
  const TOsHandle second = Open(TOsAccess::ReadWrite, TOsShare::DenyNone);
  ASSERT_FALSE(Os().LockRange(first, HeaderLockByte - 1, 1, TOsLockKind::Exclusive, false).Failed());
  const TOsError conflict =
      Os().LockRange(second, HeaderLockByte - 1, 1, TOsLockKind::Exclusive, false);
  EXPECT_EQ(conflict.Kind, TOsErrorKind::LockViolation);
  EXPECT_EQ(conflict.Text,
            "The process cannot access the file because another process has locked a portion of "
            "the file.");
  EXPECT_FALSE(Os().LockRange(second, HeaderLockByte, 1, TOsLockKind::Exclusive, false).Failed());
  EXPECT_FALSE(Os().UnlockRange(first, HeaderLockByte - 1, 1).Failed());
  EXPECT_FALSE(Os().LockRange(second, HeaderLockByte - 1, 1, TOsLockKind::Exclusive, false).Failed());

  // Closing an open releases its locks.
  Os().CloseFile(second);
  // The two-byte range overlaps the byte the second open held, so it succeeds only because closing
  // that open gave the byte up.
  EXPECT_FALSE(Os().LockRange(first, HeaderLockByte, 2, TOsLockKind::Exclusive, false).Failed());

  // A deny-write open is refused while another open of this process writes.
  const TOsOpenResult exclusive = Os().OpenFile(FFile, TOsAccess::ReadWrite, TOsShare::DenyWrite,
                                                TOsCreation::OpenExisting);
  // Share modes are checked between opens of this process as well as between processes.
  EXPECT_EQ(exclusive.Error.Kind, TOsErrorKind::SharingViolation);
  EXPECT_EQ(exclusive.Error.Text,
            "The process cannot access the file because it is being used by another process.");
  Os().CloseFile(first);
  // With the writer closed, the deny-write open succeeds, and OpenFails closes it again.
  EXPECT_EQ(OpenFails(TOsAccess::ReadWrite, TOsShare::DenyWrite), TOsErrorKind::None);
}

TEST_F(OsServicesTest, ALockInOneProcessRefusesATryAndHoldsAWaitInAnother) {
  const TOsHandle h = Open(TOsAccess::ReadWrite, TOsShare::DenyNone);
  // The parent holds the byte exclusively for the whole child body. The child's own open must meet
  // this lock despite the opens it inherited.
  ASSERT_FALSE(Os().LockRange(h, HeaderLockByte, 1, TOsLockKind::Exclusive, false).Failed());

  TChild child([&](TChild& self) {
    const TOsHandle mine = Open(TOsAccess::ReadWrite, TOsShare::DenyNone);
    if (Os().LockRange(mine, HeaderLockByte, 1, TOsLockKind::Exclusive, false).Kind !=
        TOsErrorKind::LockViolation)
      return 1;
    if (Os().LockRange(mine, HeaderLockByte, 1, TOsLockKind::Shared, false).Kind !=
        TOsErrorKind::LockViolation)
      return 2;
    if (Os().LockRange(mine, HeaderLockByte - 1, 1, TOsLockKind::Exclusive, false).Failed())
      return 3;  // the neighbouring byte is free
    self.Tell('t');
    // true asks to wait: this call blocks until the parent unlocks, and only then does the child
    // send 'w'.
    if (Os().LockRange(mine, HeaderLockByte, 1, TOsLockKind::Exclusive, true).Failed()) return 4;
    self.Tell('w');
    return ChildOk;
  });

  // The long timeout allows for the child to start. The 300 ms silence that follows is taken as
  // proof the waiting lock is still blocked.
  ASSERT_EQ(child.Listen(10000), 't');
  EXPECT_EQ(child.Listen(300), 0) << "the waiting lock was granted while the byte was held";
  EXPECT_FALSE(Os().UnlockRange(h, HeaderLockByte, 1).Failed());
  EXPECT_EQ(child.Listen(10000), 'w');
  EXPECT_EQ(child.Wait(), ChildOk);
  Os().CloseFile(h);
}

TEST_F(OsServicesTest, SharedLocksAdmitOtherReadersOnly) {
  const TOsHandle h = Open(TOsAccess::Read, TOsShare::DenyNone);
  // The parent holds bytes 0 to 9 shared. The child's shared lock on 2 to 4 is admitted, but its
  // exclusive lock on 9 to 13 overlaps byte 9 and is refused.
  ASSERT_FALSE(Os().LockRange(h, 0, 10, TOsLockKind::Shared, false).Failed());
  TChild child([&](TChild&) {
    const TOsHandle mine = Open(TOsAccess::Read, TOsShare::DenyNone);
    if (Os().LockRange(mine, 2, 3, TOsLockKind::Shared, false).Failed()) return 1;
    if (Os().LockRange(mine, 9, 5, TOsLockKind::Exclusive, false).Kind !=
        TOsErrorKind::LockViolation)
      return 2;
    return ChildOk;
  });
  EXPECT_EQ(child.Wait(), ChildOk);
  Os().CloseFile(h);
}

TEST_F(OsServicesTest, DenyWriteOpenFailsWhileAnotherProcessWrites) {
  const TOsHandle writer = Open(TOsAccess::ReadWrite, TOsShare::DenyNone);
  TChild child([&](TChild&) {
    // While the parent has a read-write open, deny-write opens are refused, even with
    // CreateAlways. Plain opens for reading or writing are still admitted.
    if (OpenFails(TOsAccess::ReadWrite, TOsShare::DenyWrite) != TOsErrorKind::SharingViolation)
      return 1;
    if (OpenFails(TOsAccess::ReadWrite, TOsShare::DenyWrite, TOsCreation::CreateAlways) !=
        TOsErrorKind::SharingViolation)
      return 2;
    if (OpenFails(TOsAccess::Read, TOsShare::DenyNone) != TOsErrorKind::None) return 3;
    if (OpenFails(TOsAccess::ReadWrite, TOsShare::DenyNone) != TOsErrorKind::None) return 4;
    return ChildOk;
  });
  EXPECT_EQ(child.Wait(), ChildOk);
  EXPECT_EQ(Os().FileSize(writer).Count, 10);  // the refused create did not empty the file
  Os().CloseFile(writer);
}

TEST_F(OsServicesTest, DenyWriteOpenKeepsOtherWritersOutButLetsReadersIn) {
  // The child checks the refusals, reports 'r', closes its inherited copy, and waits for 'c'. Only
  // then may a read-write open succeed.
  const TOsHandle exclusive = Open(TOsAccess::ReadWrite, TOsShare::DenyWrite);
  TChild child([&](TChild& self) {
    if (OpenFails(TOsAccess::ReadWrite, TOsShare::DenyNone) != TOsErrorKind::SharingViolation)
      return 1;
    if (OpenFails(TOsAccess::ReadWrite, TOsShare::DenyWrite) != TOsErrorKind::SharingViolation)
      return 2;
    if (OpenFails(TOsAccess::ReadWrite, TOsShare::DenyNone, TOsCreation::CreateAlways) !=
        TOsErrorKind::SharingViolation)
      return 3;
    if (OpenFails(TOsAccess::Read, TOsShare::DenyNone) != TOsErrorKind::None) return 4;
    self.Tell('r');
    ::close(exclusive);  // the inherited copy would keep the parent's share lock alive
    if (self.Hear() != 'c') return 5;  // the parent closed its exclusive open
    return OpenFails(TOsAccess::ReadWrite, TOsShare::DenyNone) == TOsErrorKind::None ? ChildOk : 6;
  });
  // The parent waits for 'r' before closing, so the child's refusals are tested while the
  // exclusive open is still held.
  ASSERT_EQ(child.Listen(10000), 'r');
  EXPECT_EQ(Os().FileSize(exclusive).Count, 10);
  Os().CloseFile(exclusive);
  // 'c' is sent only after the close, so the child's last open comes after the share lock is gone.
  child.Say('c');
  EXPECT_EQ(child.Wait(), ChildOk);
}

TEST(OsServicesHost, ComputerNameFitsTheWindowsBuffer) {
  // The name must be non-empty and fit MaxComputerNameLength, with no domain part after a '.' and
  // no lowercase ASCII letters.
  const std::string name = OsServices().ComputerName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), static_cast<size_t>(MaxComputerNameLength));
  EXPECT_EQ(name.find('.'), std::string::npos);
  for (char c : name) EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
}

TEST(OsServicesHost, ProgramFileNameIsThisTestProgram) {
  // The path must be absolute and name an existing regular file called os_tests.
  const std::filesystem::path program = OsServices().ProgramFileName();
  EXPECT_TRUE(program.is_absolute()) << program;
  EXPECT_EQ(program.filename(), "os_tests");
  EXPECT_TRUE(std::filesystem::is_regular_file(program)) << program;
}

// Breaks the one call a test wants to fail; everything else reaches the real services.
class TBrokenWrites : public TOsServicesWrapper {
public:
  using TOsServicesWrapper::TOsServicesWrapper;
  // Every write fails as DiskFull with code 28 and a count of 0, without reaching the file.
  TOsIoResult WriteAt(TOsHandle, int64_t, const void*, int64_t) override {
    return {0, {TOsErrorKind::DiskFull, 28, "There is not enough space on the disk."}};
  }
  // A fixed local time, so Now() has a known value while this wrapper is in place.
  TOsLocalTime LocalTime() override { return {2024, 2, 29, 23, 59, 58, 500}; }
};

// While the override lives, OsServices() returns the wrapper to every caller. Calls the wrapper
// does not override, such as the open, are forwarded to the real services. After the scope ends,
// OsServices() is PosixOsServices again.
TEST_F(OsServicesTest, ASwappedImplementationServesEveryCallerUntilRestored) {
  TBrokenWrites broken(PosixOsServices());
  {
    TOsServicesOverride scope(broken);
    const TOsHandle h = Open(TOsAccess::ReadWrite, TOsShare::DenyNone);  // forwarded
    const TOsIoResult write = OsServices().WriteAt(h, 0, "x", 1);
    EXPECT_EQ(write.Count, 0);
    EXPECT_EQ(write.Error.Kind, TOsErrorKind::DiskFull);
    // Now() is built from LocalTime of the current services, so it must equal the fixed time
    // encoded as date plus time.
    EXPECT_EQ(Now(), EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 500));
    OsServices().CloseFile(h);
  }
  EXPECT_EQ(&OsServices(), &PosixOsServices());
  const TOsLocalTime now = OsServices().LocalTime();
  // The real clock can only be checked for plausible ranges.
  EXPECT_GE(now.Year, 2024);
  EXPECT_TRUE(now.Month >= 1 && now.Month <= 12 && now.Milliseconds < 1000);
}

}  // namespace
