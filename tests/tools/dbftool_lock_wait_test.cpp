// dbftool beside another dBase program that keeps a table's header locked: writing commands wait
// as long as --wait says and then give up naming the holder, reading commands take no lock.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "tests/tools/dbftool_test_util.h"

namespace dbftool_test {
namespace {

// The byte whose lock stands for a table's header among dBase programs.
constexpr off_t kHeaderLockByte = 0xEFFFFFFE;

// Another program holding the header lock of a table (a process's fcntl lock, as dBase programs
// take them) until the object goes.
class THeaderHolder {
 public:
  explicit THeaderHolder(const fs::path& table) {
    int ready[2];
    if (pipe(ready) != 0) return;
    FPid = fork();
    if (FPid == 0) {
      const int fd = ::open(table.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = kHeaderLockByte;
      lock.l_len = 1;
      const char held = ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &held, 1);
      pause();
      _exit(0);
    }
    char held = 'n';
    (void)!read(ready[0], &held, 1);
    close(ready[0]);
    close(ready[1]);
    FHeld = held == 'y';
  }
  ~THeaderHolder() {
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  bool Held() const { return FHeld; }
  pid_t Pid() const { return FPid; }

 private:
  pid_t FPid = -1;
  bool FHeld = false;
};

TEST(LockWait, WritesGiveUpAfterWaitSecondsNamingTheHolderAndReadsTakeNoLock) {
  TTempFolder folder;
  const fs::path table = folder / "t.dbf";
  ASSERT_EQ(Dbftool({"create", table.string(), "--field", "NAME:C:4"}).Status, 0);
  ASSERT_EQ(Dbftool({"append", table.string(), "NAME=a"}).Status, 0);
  const std::string before = ReadFile(table);
  THeaderHolder holder(table);
  ASSERT_TRUE(holder.Held());

  struct TCase {
    std::vector<std::string> Args;
    std::string Locked;  // what the refusal names
  };
  // --wait is taken before the command's name and after it.
  for (const TCase& c : {TCase{{"append", table.string(), "--wait", "0.3", "NAME=b"}, "the header"},
                         TCase{{"--wait", "0.3", "set", table.string(), "1", "NAME=c"}, "the header"},
                         TCase{{"pack", "--wait", "0.3", table.string()}, "the header and records"}}) {
    SCOPED_TRACE(c.Args[0]);
    const TRun run = Dbftool(c.Args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "dbftool: Cannot lock " + c.Locked + " of \"" + table.string() + "\": process " +
                           std::to_string(holder.Pid()) + " holds it; gave up after waiting 0.3 s. Try again.\n");
    EXPECT_EQ(ReadFile(table), before);
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"dump", table.string()}, {"info", table.string()}, {"index", "check", table.string()}}) {
    SCOPED_TRACE(args[0]);
    const TRun run = Dbftool(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
  }
}

}  // namespace
}  // namespace dbftool_test
