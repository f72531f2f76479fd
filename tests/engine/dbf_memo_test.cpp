// Memo files: header and block bytes of DBT (dBase III, dBase IV) and FPT files, reading and
// rewriting memos, the null memo file, failed writes, and memo files written by other programs.
#include "engine/dbf_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_str.h"
#include "platform/os/osservices.h"
#include "tests/common/shared_fixtures.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
Bytes ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Clamps to the data: an offset at or past the end gives an empty slice, and a count running past
// the end is cut there, so Slice of 10 bytes at 8 for 5 gives 2 bytes.
Bytes Slice(const Bytes& bytes, size_t offset, size_t count) {
  if (offset >= bytes.size()) return {};
  return Bytes(bytes.begin() + offset, bytes.begin() + std::min(bytes.size(), offset + count));
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reads the memo at the block into a fresh stream and returns every byte it holds, zero bytes
// included, since the string is built with the stream's size.
std::string Load(TMemoFile& memo, int32_t block) {
  TMemoryStream stream;
  memo.LoadMemo(block, stream);
  return std::string(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
}

// Passes block 0, so StoreMemo is given no old memo to replace; returns the block number StoreMemo
// left in the variable (0 for empty text).
int32_t Store(TMemoFile& memo, const std::string& text) {
  TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  int32_t block = 0;
  memo.StoreMemo(block, stream);
  return block;
}

class MemoFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Parameterised tests are named "Name/3": the slash must not make a nested folder that
    // TearDown would leave behind.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    // The process id and the test's name give each process and each test its own folder, so runs
    // side by side do not share files.
    FDir = fs::temp_directory_path() / ("memo_test_" + std::to_string(::getpid()) + "_" + name);
    // Clears a folder left by an earlier run with the same id that stopped before TearDown.
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string Path(const std::string& name) const { return (FDir / name).string(); }

  // A new memo file of the level's kind, created with the given block size.
  std::unique_ptr<TMemoFile> Create(int level, int32_t blockSize, const std::string& name = "t.dbf") {
    // Takes the table's name; the memo file's name comes from it and the level, which is why the
    // tests then read t.dbt or t.fpt.
    return CreateTableMemo(Path(name), level, amExclusiveCreate, blockSize);
  }
  std::unique_ptr<TMemoFile> Reopen(int level, const std::string& name = "t.dbf") {
    // Reopens exclusively by the table's name, so a test can check what was written to disk rather
    // than what one open object remembers.
    return OpenTableMemo(Path(name), level, amExclusiveOpen);
  }

  // Per-test folder, made in SetUp and removed with everything in it by TearDown.
  fs::path FDir;
};

// ---- Byte layouts ----

struct LayoutCase {
  const char* Name;
  int Level;
  // The block size asked for; level 3 ignores it, so RecordSize, not this field, gives the size in
  // force.
  int32_t BlockSize;
  std::string Text;
  Bytes NewHeader;     // bytes 0.. of the header of the new file
  int32_t FirstBlock;  // where the first memo goes
  Bytes BlockStart;    // the memo's first bytes
  int32_t NextFree;    // after storing it
};

class MemoLayoutTest : public MemoFileTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MemoLayoutTest, NewFileAndFirstMemoHaveTheFormatsBytes) {
  const LayoutCase& c = GetParam();
  Create(c.Level, c.BlockSize)->CloseMemo();
  // Strips ".dbt" from the path and adds ".fpt" for level 25 or ".dbt" otherwise, so a single
  // assertion reads either kind of memo file.
  Bytes header = ReadFileBytes(Path("t.dbt").substr(0, Path("t.dbt").size() - 4) +
                               (c.Level == 25 ? ".fpt" : ".dbt"));
  // A new file is its 512-byte header alone, before any memo is stored.
  ASSERT_EQ(header.size(), 512u);
  EXPECT_EQ(Slice(header, 0, c.NewHeader.size()), c.NewHeader);
  // Everything else in a new header is zero.
  EXPECT_EQ(std::count(header.begin() + c.NewHeader.size(), header.end(), 0),
            static_cast<long>(512 - c.NewHeader.size()));

  auto memo = Reopen(c.Level);
  // The block size actually used: for Dbase3IgnoresBlockSize it is 512 although 64 was asked.
  const int32_t blockSize = memo->RecordSize();
  EXPECT_EQ(Store(*memo, c.Text), c.FirstBlock);
  EXPECT_EQ(memo->FirstFreeBlock(), c.NextFree);
  memo->CloseMemo();
  Bytes file = ReadFileBytes(memo->FileName());
  // The file ends exactly at the next free block: for Dbase4TwoBlocks that is 3 blocks of 512,
  // 1536 bytes.
  ASSERT_EQ(file.size(), static_cast<size_t>(c.NextFree) * blockSize);

  // Takes every block from the memo's first up to the next free one, so the padding checks below
  // cover the memo's whole last block.
  Bytes memoBytes = Slice(file, static_cast<size_t>(c.FirstBlock) * blockSize,
                          static_cast<size_t>(c.NextFree - c.FirstBlock) * blockSize);
  EXPECT_EQ(Slice(memoBytes, 0, c.BlockStart.size()), c.BlockStart);
  size_t used = c.BlockStart.size();
  EXPECT_EQ(std::count(memoBytes.begin() + used, memoBytes.end(), ' '),
            static_cast<long>(memoBytes.size() - used))
      << "the rest of the last block is spaces";
}

// Level-3 memo text as stored: the text followed by two 0x1A bytes that end it.
Bytes HelloLevel3() {
  Bytes b = Text("Hello");
  b.push_back(0x1A);
  b.push_back(0x1A);
  return b;
}

// Prefixes the text with a memo block's own header. For levels 4 and 7 that is FF FF 08 00 and
// then a little-endian length counting those 8 bytes: 600 bytes give 608, 0x60 0x02, and "abc"
// gives 11. For level 25 it is a big-endian type 1 and the text's big-endian length, 10 for
// "0123456789".
Bytes WithHeader(Bytes head, const std::string& text) {
  Bytes t = Text(text);
  head.insert(head.end(), t.begin(), t.end());
  return head;
}

// In the dBase IV headers the block size sits little-endian at bytes 20 and 21, 0x00 0x02 for 512.
// With 64-byte blocks the 512-byte header fills 8 blocks, so the first memo goes at block 8. For
// FoxPro the next free block comes first in big-endian order. A block size of 100 gives 6 because
// 5 blocks hold only 500 bytes. A 608-byte level-4 memo takes two 512-byte blocks, leaving 3 free.
INSTANTIATE_TEST_SUITE_P(
    Levels, MemoLayoutTest,
    ::testing::Values(
        LayoutCase{"Dbase3", 3, 512, "Hello",
                   {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, 1, HelloLevel3(), 2},
        // A level-3 file's block size is fixed, whatever the caller asks for.
        LayoutCase{"Dbase3IgnoresBlockSize", 3, 64, "Hello",
                   {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, 1, HelloLevel3(), 2},
        LayoutCase{"Dbase4TwoBlocks", 4, 512, std::string(600, 'x'),
                   {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02}, 1,
                   WithHeader({0xFF, 0xFF, 0x08, 0x00, 0x60, 0x02, 0x00, 0x00}, std::string(600, 'x')), 3},
        LayoutCase{"Dbase4Block64", 4, 64, "abc",
                   {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0}, 8,
                   WithHeader({0xFF, 0xFF, 0x08, 0x00, 0x0B, 0x00, 0x00, 0x00}, "abc"), 9},
        LayoutCase{"Dbase7", 7, 512, "seven",
                   {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02}, 1,
                   WithHeader({0xFF, 0xFF, 0x08, 0x00, 0x0D, 0x00, 0x00, 0x00}, "seven"), 2},
        LayoutCase{"FoxPro64", 25, 64, "0123456789",
                   {0, 0, 0, 8, 0, 0, 0, 64}, 8,
                   WithHeader({0, 0, 0, 1, 0, 0, 0, 0x0A}, "0123456789"), 9},
        // A block size that does not divide 512 still starts memos after the header.
        LayoutCase{"FoxPro100", 25, 100, "x",
                   {0, 0, 0, 6, 0, 0, 0, 100}, 6, WithHeader({0, 0, 0, 1, 0, 0, 0, 1}, "x"), 7},
        LayoutCase{"FoxPro1024", 25, 1024, "x",
                   {0, 0, 0, 1, 0, 0, 0x04, 0x00}, 1, WithHeader({0, 0, 0, 1, 0, 0, 0, 1}, "x"), 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Reading back and rewriting ----

class MemoRoundTripTest : public MemoFileTest,
                          public ::testing::WithParamInterface<std::pair<int, int32_t>> {};

TEST_P(MemoRoundTripTest, TextsAtBlockBoundariesComeBackUnchanged) {
  auto [level, blockSize] = GetParam();
  auto memo = Create(level, blockSize);
  // The block size in force, so the lengths below sit on the real boundaries even where the level
  // overrides the size asked for.
  const int32_t bs = memo->RecordSize();
  std::vector<std::string> texts;
  // Lengths around one block. A level-4 memo's 8-byte prefix makes bs - 8 fill exactly one block,
  // and level 3's two terminators do the same for bs - 2; one byte either side crosses into the
  // next block or falls short of filling it.
  for (int32_t n : {1, bs - 10, bs - 9, bs - 8, bs - 2, bs - 1, bs, bs + 1, 3 * bs + 5}) {
    std::string text;
    for (int32_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
    texts.push_back(text);
  }
  // The text holds a lone 0x1A, which must come back as text rather than end the memo.
  texts.push_back("embedded \x1A lone terminator and \0 zero" + std::string(1, 'z'));
  std::vector<int32_t> blocks;
  for (const auto& text : texts) blocks.push_back(Store(*memo, text));
  memo->CloseMemo();

  // Read through a fresh open, so each text comes from the bytes the closed file holds.
  auto again = Reopen(level);
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(Load(*again, blocks[i]), texts[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Levels, MemoRoundTripTest,
                         ::testing::Values(std::make_pair(3, 512), std::make_pair(4, 512),
                                           std::make_pair(4, 64), std::make_pair(7, 1024),
                                           std::make_pair(25, 64), std::make_pair(25, 512)),
                         [](const auto& info) {
                           // Names such as "Level4Block64".
                           return "Level" + std::to_string(info.param.first) + "Block" +
                                  std::to_string(info.param.second);
                         });

// A record points to its old memo until the record itself is written: a new text that went over
// the old blocks would be half there after a process stopped in between.
TEST_F(MemoFileTest, ARewriteNeverGoesOverTheBlocksOfTheMemoItReplaces) {
  auto memo = Create(4, 512);
  // 600 bytes plus the 8-byte prefix make 608, two 512-byte blocks, so the memo takes blocks 1 and
  // 2 and leaves 3 free.
  int32_t block = Store(*memo, std::string(600, 'a'));
  ASSERT_EQ(block, 1);
  ASSERT_EQ(memo->FirstFreeBlock(), 3);

  // 108 bytes fit in one block, so it goes at the next free block 3, not into block 1.
  int32_t shorter = Store(*memo, std::string(100, 'b'));
  EXPECT_EQ(shorter, 3);
  EXPECT_EQ(memo->FirstFreeBlock(), 4);
  EXPECT_EQ(Load(*memo, shorter), std::string(100, 'b'));
  EXPECT_EQ(Load(*memo, block), std::string(600, 'a')) << "the old memo stays whole";

  // 1100 plus 8 bytes need three blocks, 4 to 6, which leaves 7 free.
  int32_t longer = Store(*memo, std::string(1100, 'c'));
  EXPECT_EQ(longer, 4);
  EXPECT_EQ(memo->FirstFreeBlock(), 7);
  EXPECT_EQ(Load(*memo, longer), std::string(1100, 'c'));
}

TEST_F(MemoFileTest, EmptyMemoHasBlockZeroAndBlockZeroReadsEmpty) {
  auto memo = Create(4, 512);
  // Empty text takes no block: the result is 0 and the next free block stays 1.
  EXPECT_EQ(Store(*memo, ""), 0);
  EXPECT_EQ(memo->FirstFreeBlock(), 1);
  EXPECT_EQ(Load(*memo, 0), "");
  // Negative and past-the-end block numbers read as empty, not as an error.
  EXPECT_EQ(Load(*memo, -3), "");
  EXPECT_EQ(Load(*memo, 99), "") << "a block past the end";
}

TEST_F(MemoFileTest, Level3TerminatorSplitAcrossBlocksEndsBeforeIt) {
  // Block 1 is full of text and ends with 0x1A; block 2 starts with the second 0x1A.
  Bytes file(512, 0);
  // Next free block 3, little-endian in the first header bytes, so blocks 1 and 2 count as in use.
  file[0] = 3;
  Bytes block1(512, 'q');
  block1[511] = 0x1A;
  Bytes block2(512, ' ');
  block2[0] = 0x1A;
  file.insert(file.end(), block1.begin(), block1.end());
  file.insert(file.end(), block2.begin(), block2.end());
  std::ofstream(Path("t.dbt"), std::ios::binary).write(reinterpret_cast<char*>(file.data()), file.size());

  auto memo = Reopen(3);
  // The two terminators straddle the boundary, and the text ends before the first one, after 511
  // bytes.
  EXPECT_EQ(Load(*memo, 1), std::string(511, 'q'));
}

// Records, for every write, whether the header's lock (its first block, exclusively) was held
// by the handle that wrote.
class HeaderLockWatch : public TOsServicesWrapper {
 public:
  // Passes every call through to the POSIX services, recording only what it watches.
  HeaderLockWatch() : TOsServicesWrapper(PosixOsServices()) {}
  std::vector<std::pair<int64_t, bool>> Writes;  // offset, header lock held
  // Records each write's offset and whether the writing handle is the one holding the header lock
  // at that moment.
  TOsIoResult WriteAt(TOsHandle handle, int64_t offset, const void* buffer, int64_t count) override {
    Writes.emplace_back(offset, FHolder == handle);
    return TOsServicesWrapper::WriteAt(handle, offset, buffer, count);
  }
  TOsError LockRange(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                     bool wait) override {
    // Only an exclusive lock of exactly the first 512 bytes counts as the header lock.
    const bool header = offset == 0 && length == 512 && kind == TOsLockKind::Exclusive;
    TOsError error = TOsServicesWrapper::LockRange(handle, offset, length, kind, wait);
    // The holder changes only when the lock is granted; a failed lock leaves the previous holder.
    if (!error.Failed() && header) FHolder = handle;
    return error;
  }
  TOsError UnlockRange(TOsHandle handle, int64_t offset, int64_t length) override {
    // An unlock of the first 512 bytes by the holder clears it, whatever kind of lock it held.
    if (offset == 0 && length == 512 && handle == FHolder) FHolder = InvalidOsHandle;
    return TOsServicesWrapper::UnlockRange(handle, offset, length);
  }

 private:
  // InvalidOsHandle while nobody holds the header lock.
  TOsHandle FHolder = InvalidOsHandle;
};

// A block size of 0 reads as 512, as other programs read it, and opening writes nothing. The
// first memo appended writes 512 back with its next free block, under the header's lock (the
// header is written whole, and another process's append may just have moved the next free block).
TEST_F(MemoFileTest, ZeroBlockSizeIsReadAs512AndWrittenBackByTheFirstMemoAppended) {
  Bytes file(1024, ' ');
  std::fill(file.begin(), file.begin() + 512, 0);
  // Next free block 2; bytes 20 and 21, the block size, stay zero.
  file[0] = 2;
  // A level-4 memo in block 1: FF FF 08 00 and a length of 10, the 8-byte prefix plus "ok".
  const Bytes memoStart = {0xFF, 0xFF, 0x08, 0x00, 0x0A, 0, 0, 0, 'o', 'k'};
  std::copy(memoStart.begin(), memoStart.end(), file.begin() + 512);
  for (TAccessMode mode : {amExclusiveOpen, amSharedOpen, amReadOnly}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Rewritten on every round, so a store in one mode does not change what the next mode opens.
    std::ofstream(Path("t.dbt"), std::ios::binary).write(reinterpret_cast<char*>(file.data()), file.size());
    HeaderLockWatch os;
    // Installed before the open, so every write and lock the open and store make goes through the
    // watcher.
    TOsServicesOverride use(os);
    const bool writes = mode != amReadOnly;
    {
      auto memo = OpenTableMemo(Path("t.dbf"), 4, mode);
      EXPECT_EQ(memo->RecordSize(), 512);
      EXPECT_EQ(Load(*memo, 1), "ok");
      EXPECT_TRUE(os.Writes.empty()) << "the open wrote";
      // "new" goes at block 2, the header's next free block.
      if (writes) EXPECT_EQ(Store(*memo, "new"), 2);
    }
    // Bytes 20 and 21 hold 512 little-endian, 0x00 0x02, once a memo has been stored; a read-only
    // open leaves the zero.
    const Bytes stored = writes ? Bytes{0x00, 0x02} : Bytes{0x00, 0x00};
    EXPECT_EQ(Slice(ReadFileBytes(Path("t.dbt")), 20, 2), stored);
    for (const auto& [offset, locked] : os.Writes) {
      // In exclusive mode header writes are not required to hold the lock.
      if (offset == 0 && mode != amExclusiveOpen) {
        EXPECT_TRUE(locked) << "the header written without its lock";
      }
    }
  }
}

// Found by the memo fuzz target: a block no larger than the memo's own header.
TEST_F(MemoFileTest, BlockSizeOfEightStillStoresText) {
  Bytes file(512, 0);
  // 64 blocks of 8 bytes fill the 512-byte header, so stored memos start after it.
  file[0] = 64;  // next free block
  file[20] = 8;  // block size
  std::ofstream(Path("t.dbt"), std::ios::binary).write(reinterpret_cast<char*>(file.data()), file.size());
  auto memo = Reopen(4);
  ASSERT_EQ(memo->RecordSize(), 8);
  // The 8-byte block is no larger than a memo's own 8-byte prefix, so "abc" must span more than
  // one block.
  EXPECT_EQ(Load(*memo, Store(*memo, "abc")), "abc");
}

TEST_F(MemoFileTest, NextFreeBlockPastTheEndOfTheFileAppendsAtTheEnd) {
  Bytes file(1024, ' ');
  std::fill(file.begin(), file.begin() + 512, 0);
  // The next free block lies far past the 1024-byte file's two blocks.
  PutLE32(file.data(), 0x7FFFFF00);
  file[21] = 2;  // block size 512
  std::ofstream(Path("t.dbt"), std::ios::binary).write(reinterpret_cast<char*>(file.data()), file.size());
  auto memo = Reopen(4);
  // The memo goes at block 2, where the file ends (1024 / 512), and not at the header's number.
  EXPECT_EQ(Store(*memo, "end"), 2);
  EXPECT_EQ(memo->FirstFreeBlock(), 3);
  memo->CloseMemo();
  // The file grows by exactly the one block written.
  EXPECT_EQ(fs::file_size(Path("t.dbt")), 3u * 512);
}

TEST_F(MemoFileTest, MemoFileIsFoundInEitherLetterCase) {
  std::ofstream(Path("a.FPT")).put('x');
  std::ofstream(Path("B.dbt")).put('x');
  // The existing file is returned with its own letter case, ".FPT" for a table named ".dbf".
  EXPECT_EQ(FindMemoFile(Path("a.dbf"), 25), Path("a.FPT"));
  EXPECT_EQ(FindMemoFile(Path("B.DBF"), 4), Path("B.dbt"));
  // No memo file of either case gives an empty name.
  EXPECT_EQ(FindMemoFile(Path("c.dbf"), 4), "");
  // A derived name follows the letter case of the table's extension: ".DBF" gives ".DBT", ".dbf"
  // gives ".fpt" at level 25.
  EXPECT_EQ(MemoFileName(Path("DSKWOR.DBF"), 3), Path("DSKWOR.DBT"));
  EXPECT_EQ(MemoFileName(Path("dskwor.dbf"), 25), Path("dskwor.fpt"));
}

// ---- Missing memo file ----

TEST_F(MemoFileTest, MissingMemoFileReadsEmptyAndRefusesText) {
  // No t.dbt exists, so the open hands back the null memo file rather than failing.
  auto memo = OpenTableMemo(Path("t.dbf"), 4, amExclusiveOpen);
  ASSERT_NE(dynamic_cast<TNullMemoFile*>(memo.get()), nullptr);
  EXPECT_EQ(Load(*memo, 1), "");
  EXPECT_EQ(Store(*memo, ""), 0) << "clearing a memo needs no file";
  try {
    Store(*memo, "typed text");
    FAIL() << "the text would have been lost";
  } catch (const EDbfError& e) {
    EXPECT_EQ(e.Message(), Format(STRING_MEMO_FILE_MISSING, Path("t.dbt")));
  }
  // Refusing the text creates no memo file.
  EXPECT_FALSE(fs::exists(Path("t.dbt")));
}

// ---- Failed writes ----

// Stores nothing from the Nth write on.
class FailingWrites : public TOsServicesWrapper {
 public:
  FailingWrites() : TOsServicesWrapper(PosixOsServices()) {}
  // Large enough that no write fails until a test lowers it.
  int FailFrom = 1 << 30;
  int Writes = 0;
  TOsIoResult WriteAt(TOsHandle handle, int64_t offset, const void* buffer, int64_t count) override {
    // From the FailFrom-th write on, every write reports zero bytes written and a disk-full error.
    if (++Writes >= FailFrom) return {0, {TOsErrorKind::DiskFull, 28, "No space left on device"}};
    return TOsServicesWrapper::WriteAt(handle, offset, buffer, count);
  }
};

TEST_F(MemoFileTest, FailedWriteIsReportedAndLeavesTheFileConsistent) {
  {
    auto memo = Create(4, 512);
    Store(*memo, "kept");
  }
  FailingWrites os;
  // A 700-byte memo needs two blocks; each round fails at the first, second or third write of that
  // store.
  for (int failAt = 1; failAt <= 3; ++failAt) {
    SCOPED_TRACE(failAt);
    TOsServicesOverride use(os);
    // The wrapper outlives the rounds, so its count and threshold are reset for each.
    os.Writes = 0;
    os.FailFrom = failAt;
    auto memo = Reopen(4);
    const int32_t nextFree = memo->FirstFreeBlock();
    int32_t block = 0;
    TMemoryStream stream;
    stream.WriteBuffer(std::string(700, 'n').data(), 700);
    try {
      memo->StoreMemo(block, stream);
      FAIL() << "a lost write was reported as success";
    } catch (const EDbfWriteError& e) {
      EXPECT_EQ(e.Message(), STRING_WRITE_ERROR);
    }
    // StoreMemo leaves the caller's block number as it was when the store fails.
    EXPECT_EQ(block, 0) << "the caller keeps its old block number";
    EXPECT_FALSE(memo->WriteError());
    // Writes succeed again from here, so the close and the checks after it run normally.
    os.FailFrom = 1 << 30;
    memo->CloseMemo();
    auto again = Reopen(4);
    // The next free block on disk is as it was before the failed store.
    EXPECT_EQ(again->FirstFreeBlock(), nextFree);
    EXPECT_EQ(Load(*again, 1), "kept");
    // The file still takes and returns a new memo after the failure.
    EXPECT_EQ(Load(*again, Store(*again, "after")), "after");
  }
}

// ---- Files written by other programs ----

struct PeerCase {
  const char* Name;
  const char* Table;
  int Level;
  int32_t Block;
  std::string Text;
};

class PeerMemoTest : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerMemoTest, ReadsTheSameTextAsOtherReaders) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  const PeerCase& c = GetParam();
  // The memo file is found beside the fixture table by its level.
  auto memo = OpenTableMemo(FixturePath(std::string("peers/") + c.Table), c.Level, amReadOnly);
  // Must be a real memo file; the null one would read every memo as empty and hide a failure.
  ASSERT_EQ(dynamic_cast<TNullMemoFile*>(memo.get()), nullptr);
  EXPECT_EQ(Load(*memo, c.Block), c.Text);
}

// Block numbers from the tables' records; texts as python3-dbfread reads them.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, PeerMemoTest,
    ::testing::Values(PeerCase{"Dbase4", "infused/dbase_8b.dbf", 4, 1, "First memo\r\n"},
                      // The block's length field counts 11 text bytes; python3-dbfread reads
                      // on to the 0x1F after them instead and adds the "\n".
                      PeerCase{"Dbase4Second", "infused/dbase_8b.dbf", 4, 2, "Second memo"},
                      PeerCase{"Dbase3", "dbdxbase/test.dbf", 3, 1, "This is a memo for record no one"},
                      PeerCase{"Dbase3Third", "dbdxbase/test.dbf", 3, 3, "This is a memo for record 3"},
                      PeerCase{"FoxProUpperCaseFpt", "dbdxbase/afox5.dbf", 25, 8, "first desc."},
                      PeerCase{"FoxProMessage", "dbdxbase/afox5.dbf", 25, 11, "second mess."}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PeerMemoMissing, TableWhoseMemoFileIsMissingGetsTheNullMemoFile) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  // The fixture table's memo file does not exist.
  auto memo = OpenTableMemo(FixturePath("peers/infused/dbase_83_missing_memo.dbf"), 3, amReadOnly);
  EXPECT_NE(dynamic_cast<TNullMemoFile*>(memo.get()), nullptr);
  TMemoryStream stream;
  memo->LoadMemo(1, stream);
  // The null memo file yields no bytes for a block that the table's records would point to.
  EXPECT_EQ(stream.Size(), 0);
}

}  // namespace
