// Test helpers: scratch folders, hand-built tables, external tools and child processes.
#include "tests/engine/test_util.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/dbf_common.h"

TScratchDir::TScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dbftest.XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside the string's own buffer, so on success `pattern` holds the
  // path of the folder it created.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  FPath = pattern;
}

TScratchDir::~TScratchDir() {
  // The error_code overload keeps the destructor from throwing when the folder cannot be removed.
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

TBytes ReadFileBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + fileName);
  // istreambuf_iterator reads raw bytes, whitespace included; the braced argument is the
  // end-of-stream iterator.
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& fileName, const TBytes& bytes) {
  // trunc drops the old contents, so a shorter byte vector leaves no stale tail behind it.
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TBytes BuildTable(uint8_t version, const std::vector<TFieldDesc>& fields,
                  const std::vector<std::string>& records, uint8_t languageId, int level) {
  // Level 7 puts 68 header bytes before the descriptors and uses 48-byte descriptors; the other
  // levels use 32 for both. For example, 3 fields at level 4 give a header length of 32 + 3*32 + 1
  // = 129.
  const bool level7 = level == kLevelDbase7;
  const int base = level7 ? 68 : 32;
  const int descSize = level7 ? 48 : 32;
  // Starts at 1 for the deletion-flag byte that begins every record.
  int recordLength = 1;
  for (const TFieldDesc& f : fields) recordLength += f.Length;
  const int headerLength = base + descSize * static_cast<int>(fields.size()) + 1;
  TBytes bytes(static_cast<size_t>(headerLength), 0);
  bytes[0] = version;
  bytes[1] = 124;
  bytes[2] = 1;
  bytes[3] = 2;
  // Little-endian fields: the record count at offset 4, the header length at 8 and the record
  // length at 10.
  PutLE32(&bytes[4], static_cast<uint32_t>(records.size()));
  PutLE16(&bytes[8], static_cast<uint16_t>(headerLength));
  PutLE16(&bytes[10], static_cast<uint16_t>(recordLength));
  if (!level7) bytes[29] = languageId;
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = &bytes[base + i * descSize];
    const TFieldDesc& f = fields[i];
    // The descriptor bytes start zeroed, so a name shorter than its slot ends up padded with
    // zeros.
    std::copy(f.Name.begin(), f.Name.end(), d);
    d[level7 ? 32 : 11] = static_cast<uint8_t>(f.Type);
    d[level7 ? 33 : 16] = static_cast<uint8_t>(f.Length);
    d[level7 ? 34 : 17] = static_cast<uint8_t>(f.Decimals);
    if (!level7) d[18] = f.Flags;
  }
  // 0x0D is the last header byte and closes the descriptor array.
  bytes[headerLength - 1] = 0x0D;
  for (const std::string& r : records) {
    // The leading blank is the "not deleted" flag; resize then pads with blanks, or cuts, to
    // exactly recordLength.
    std::string record = " " + r;
    record.resize(static_cast<size_t>(recordLength), ' ');
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  // 0x1A follows the last record as the end-of-file marker.
  bytes.push_back(0x1A);
  return bytes;
}

std::unique_ptr<TDbfFile> OpenDbf(const std::string& fileName, TAccessMode mode) {
  auto file = std::make_unique<TDbfFile>();
  file->SetFileName(fileName);
  file->SetMode(mode);
  file->OpenTable();
  return file;
}

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  std::array<char, 4096> chunk;
  size_t got;
  while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), got);
  // pclose gives the command's wait status; a non-zero status fails the test, but the output read
  // so far is still returned.
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command << "\n" << output;
  return output;
}

std::string RunPython(const std::string& script) {
  TScratchDir dir;
  std::string path = dir.File("script.py");
  // The temporary stream flushes and closes at the end of this statement, so the script is
  // complete on disk before python runs it.
  std::ofstream(path) << script;
  // 2>&1 folds standard error into the returned text. The script's folder is removed when `dir`
  // goes out of scope, after the command has finished.
  return RunCommand("/usr/bin/python3 " + path + " 2>&1");
}

int StartChild(const std::function<int()>& body) {
  // Flushing before fork keeps stdio text buffered in the parent from being written a second time
  // by the child.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int code = 1;
    try {
      code = body();
    } catch (...) {
      // An exception escaping `body` becomes exit code 99, so it can be told apart from a failure
      // the body returns itself.
      code = 99;
    }
    // _exit skips atexit handlers, static destructors and stdio flushing that the child would
    // otherwise run on state copied from the parent.
    _exit(code);
  }
  return pid;
}

int WaitChild(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Both a failed waitpid and a child ended by a signal come back as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TSignal::TSignal() {
  // FFds[0] is the read end and FFds[1] the write end.
  if (pipe(FFds) != 0) ADD_FAILURE() << "pipe failed";
}

TSignal::~TSignal() {
  close(FFds[0]);
  close(FFds[1]);
}

// Each Raise writes one byte and each Wait blocks until it can consume one, so every Raise
// releases exactly one Wait.
void TSignal::Raise() {
  char c = 1;
  (void)!write(FFds[1], &c, 1);
}

void TSignal::Wait() {
  char c;
  (void)!read(FFds[0], &c, 1);
}

TOsIoResult TFaultyOs::WriteAt(TOsHandle handle, int64_t offset, const void* buffer, int64_t count) {
  ++FWrites;
  // FWrites counts every write since FailWritesFrom, and FFailAt 0 turns failing off. For example,
  // with n=3 only the third write fails when `once` is set, and the third and every later write
  // fail otherwise.
  bool fail = FFailAt > 0 && (FOnce ? FWrites == FFailAt : FWrites >= FFailAt);
  // A failing write returns zero bytes stored with a disk-full error and never reaches the wrapped
  // services.
  if (fail) return {0, {TOsErrorKind::DiskFull, 28, "There is not enough space on the disk."}};
  return TOsServicesWrapper::WriteAt(handle, offset, buffer, count);
}

TOsError TFaultyOs::LockRange(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                              bool wait) {
  // Every call is recorded before the failure decision, so Locks() also lists the calls that
  // failed.
  FLocks.push_back({offset, length, kind});
  ++FLockCalls;
  bool fail = FLockFailAt > 0 && (FLockOnce ? FLockCalls == FLockFailAt : FLockCalls >= FLockFailAt);
  // Once kMaxLockFailures calls have failed, later calls pass through to the real lock even while
  // still inside the failing range.
  if (fail && FLockFailures < kMaxLockFailures) {
    ++FLockFailures;
    return OsErrorFromErrno(ENOLCK, true);
  }
  return TOsServicesWrapper::LockRange(handle, offset, length, kind, wait);
}
