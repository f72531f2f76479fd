// dbftool and tables or memo files whose headers cannot be right: every command that writes
// (pack included) refuses them with an error naming the damage and leaves every file as it was,
// while dump still reads what it can.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>

#include "tests/tools/dbftool_test_util.h"

namespace {

using namespace dbftool_test;

// Stores the low `width` bytes of `value` little-endian from `at`; PutLe(b, 10, 21, 2) writes 0x15
// 0x00. `at + width` must lie inside `bytes`, because operator[] does no bounds check.
void PutLe(std::string& bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads from the highest byte down, so the header-length bytes 0x61 0x00 at offset 8 give 0 * 256
// + 0x61 = 97, which is this fixture's 32-byte header, two 32-byte descriptors and the terminator.
uint32_t Le(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value * 256 + static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// A dBase IV table NAME C(10), NOTE M with five records, each with a memo.
class DbftoolDamaged : public ::testing::Test {
 protected:
  // Any failed create or append stops the test through ASSERT before a case runs, so every case
  // starts from five records whose memos take blocks 1 to 5.
  void SetUp() override {
    const TRun create = Dbftool({"create", Table().string(), "--field", "NAME:C:10", "--field", "NOTE:M",
                                 "--level", "4"});
    ASSERT_EQ(create.Status, 0) << create.Err;
    for (int i = 1; i <= 5; ++i) {
      const TRun append = Dbftool({"append", Table().string(), "NAME=N" + std::to_string(i),
                                   "NOTE=note of record " + std::to_string(i)});
      ASSERT_EQ(append.Status, 0) << append.Err;
    }
  }
  fs::path Table() const { return FFolder / "T.DBF"; }
  fs::path Memo() const { return FFolder / "T.DBT"; }
  // Maps each file name in the folder to its whole contents, so comparing two snapshots catches a
  // changed, added or removed file.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(FFolder.Path()))
      files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
  }
  // Edits the whole file in memory and writes it back in one piece, so `change` works on absolute
  // offsets.
  void Change(const fs::path& file, const std::function<void(std::string&)>& change) {
    std::string bytes = ReadFile(file);
    change(bytes);
    WriteFile(file, bytes);
  }

  TTempFolder FFolder;
};

TEST_F(DbftoolDamaged, WritesAreRefusedNamingTheDamageAndChangeNoFile) {
  // Descriptors at 32 (NAME) and 64 (NOTE), terminator at 96; records of 1 + 10 + 10 bytes.
  struct {
    const char* Name;
    bool InMemo;
    // Offsets used by the damage: table header length at 8, record length at 10, a descriptor's
    // length byte at +16; memo next free block at 0, block size at 20. Field past the record: 1 +
    // 10 + 255 = 266. Header past the end: 97 + 5 * 21 = 202 bytes, plus one more, gives 203. Memo
    // blocks: next free block 6 * 512 = 3072.
    std::function<void(std::string&)> Damage;
    const char* Reason;
  } cases[] = {
      {"record length 1", false, [](std::string& b) { PutLe(b, 10, 1, 2); },
       "its fields and deletion flag take 21 bytes, its header says records of 1"},
      {"record length 65535", false, [](std::string& b) { PutLe(b, 10, 65535, 2); },
       "its fields and deletion flag take 21 bytes, its header says records of 65535"},
      {"field past the record", false, [](std::string& b) { b[64 + 16] = static_cast<char>(255); },
       "its fields and deletion flag take 266 bytes, its header says records of 21"},
      {"field of length 0", false, [](std::string& b) { b[32 + 16] = 0; }, "field \"NAME\" has length 0"},
      {"header length 65535", false, [](std::string& b) { PutLe(b, 8, 65535, 2); },
       "its header length is 65535, the file holds 203 bytes"},
      {"header length past the descriptors", false, [](std::string& b) { PutLe(b, 8, 129, 2); },
       "its header length is 129, its field descriptors give 97"},
      {"header length one descriptor short", false, [](std::string& b) { PutLe(b, 8, 65, 2); },
       "its fields and deletion flag take 11 bytes, its header says records of 21"},
      {"header length one byte short", false, [](std::string& b) { PutLe(b, 8, 96, 2); },
       "its field descriptors are not closed by 0x0D at byte 96 of its 96 header bytes"},
      {"terminator lost", false, [](std::string& b) { b[96] = ' '; PutLe(b, 8, 98, 2); },
       "its field descriptors are not closed by 0x0D at byte 96 of its 98 header bytes"},
      {"header past the end", false, [](std::string& b) { b.resize(80); },
       "its header length is 97, the file holds 80 bytes"},
      {"memo next free block 0", true, [](std::string& b) { PutLe(b, 0, 0, 4); },
       "its next free block 0 does not end its 3072 bytes of blocks of 512 bytes"},
      {"memo block size 65535", true, [](std::string& b) { PutLe(b, 20, 65535, 2); },
       "its next free block 6 does not end its 3072 bytes of blocks of 65535 bytes"},
      {"memo block size 3", true, [](std::string& b) { PutLe(b, 20, 3, 2); }, "its block size 3 cannot hold a memo"},
  };
  // Each case damages one file of a sound copy, runs every write, checks that dump still reads,
  // and then restores the sound bytes so that no damage carries into the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto sound = Files();
    const fs::path damaged = c.InMemo ? Memo() : Table();
    Change(damaged, c.Damage);
    // The snapshot is taken after the damage, so the comparison tests only what the command did.
    const auto before = Files();
    // The message names whichever file holds the damage, the memo file or the table.
    const std::string expected =
        "dbftool: \"" + damaged.string() + "\" is damaged: " + c.Reason + "; it can be read but is never written.\n";
    const std::vector<std::vector<std::string>> writes = {
        {"append", Table().string(), "NAME=NEW", "NOTE=new note"},
        {"set", Table().string(), "2", "NOTE=changed"},
        {"set", Table().string(), "2", "NAME=CHANGED"},
        {"delete", Table().string(), "1"},
        {"pack", Table().string()},
    };
    for (const auto& write : writes) {
      SCOPED_TRACE(write[0]);
      const TRun run = Dbftool(write);
      EXPECT_EQ(run.Status, 1);
      EXPECT_EQ(run.Err, expected);
      EXPECT_EQ(Files(), before);
    }
    // The damage that blocks writes must not block reading.
    EXPECT_EQ(Dbftool({"dump", Table().string()}).Status, 0);
    for (const auto& [name, bytes] : sound) WriteFile(FFolder / name, bytes);
  }
}

// A writer stores its memo's blocks before the header that counts them: one still at work, or one
// that was stopped, leaves blocks past the next free block, which are free space, not damage.
TEST_F(DbftoolDamaged, BlocksPastTheNextFreeBlockAreFreeSpace) {
  // Adds one 512-byte block past the next free block, which the set must treat as usable space
  // rather than refuse.
  Change(Memo(), [](std::string& b) { b += std::string(512, 'x'); });
  const TRun set = Dbftool({"set", Table().string(), "2", "NOTE=changed"});
  ASSERT_EQ(set.Status, 0) << set.Err;
  const TRun dump = Dbftool({"dump", Table().string()});
  ASSERT_EQ(dump.Status, 0) << dump.Err;
  // The changed note and the untouched ones around it must still read back.
  for (const char* note : {"note of record 1", "changed", "note of record 3", "note of record 5"})
    EXPECT_NE(dump.Out.find(note), std::string::npos) << note;
}

TEST_F(DbftoolDamaged, PackRefusesAMemoOutsideTheMemos) {
  // Record 3's memo block number, as text in its 10 bytes, made to point past the next free block.
  const std::string table = ReadFile(Table());
  // Offsets come from the sound table: skipping two records, then the deletion flag and the 10
  // NAME bytes, reaches record 3's memo field, 97 + 42 + 11 = 150.
  const size_t header = Le(table, 8, 2), length = Le(table, 10, 2);
  Change(Table(), [&](std::string& b) { b.replace(header + 2 * length + 11, 10, "        99"); });
  const auto before = Files();
  const TRun run = Dbftool({"pack", Table().string()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "dbftool: \"" + Memo().string() +
                         "\" is damaged: record 3 points at block 99, outside the memos (blocks 1 to 5); "
                         "it can be read but is never written.\n");
  EXPECT_EQ(Files(), before);
}

TEST(DbftoolDamagedMemo, ANewMemoForABlockInsideTheHeaderGoesToTheEndOfTheFile) {
  // Blocks of 64 bytes: memos start at block 8, after the 512-byte header.
  TTempFolder folder;
  const std::string table = (folder / "T.DBF").string();
  ASSERT_EQ(Dbftool({"create", table, "--field", "NOTE:M", "--level", "4", "--memo-block-size", "64"}).Status, 0);
  for (const char* note : {"first note", "second note"}) ASSERT_EQ(Dbftool({"append", table, std::string("NOTE=") + note}).Status, 0);
  const std::string memoHeader = ReadFile(folder / "T.DBT").substr(0, 512);
  std::string bytes = ReadFile(table);
  const size_t header = Le(bytes, 8, 2), length = Le(bytes, 10, 2);
  // This table has only NOTE, so record 2's memo field is at header + one record + the deletion
  // flag. Block 3 of 64-byte blocks covers bytes 192 to 255, which lie inside the 512-byte memo
  // header, so the new memo must go to the end of the file.
  bytes.replace(header + length + 1, 10, "         3");  // record 2's memo said to be at block 3
  WriteFile(folder / "T.DBF", bytes);

  const TRun set = Dbftool({"set", table, "2", "NOTE=written anew"});
  ASSERT_EQ(set.Status, 0) << set.Err;
  const std::string memo = ReadFile(folder / "T.DBT");
  // Bytes 0 to 3, the next free block, may change when the memo is appended. The rest of the
  // header must stay as it was.
  EXPECT_EQ(memo.substr(4, 508), memoHeader.substr(4, 508)) << "the header's bytes were written over";
  const json rows = ParseJson(Dbftool({"dump", table}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["values"]["NOTE"], "first note");
  EXPECT_EQ(rows[1]["values"]["NOTE"], "written anew");
}

TEST(DbftoolDamagedIndex, AWriteThatMeetsADamagedTagChangesNoIndexByte) {
  // 100 keys of 10 bytes: two leaves (63 entries of 16 bytes a page) under an inner root.
  TTempFolder folder;
  const std::string table = (folder / "T.DBF").string();
  ASSERT_EQ(Dbftool({"create", table, "--field", "NAME:C:10", "--level", "4"}).Status, 0);
  for (int i = 0; i < 100; ++i) {
    const std::string name = std::string(1, static_cast<char>('A' + i / 10)) + std::to_string(i % 10);
    ASSERT_EQ(Dbftool({"append", table, "NAME=" + name}).Status, 0);
  }
  ASSERT_EQ(Dbftool({"index", "create", table, "--tag", "NAME", "--expr", "NAME"}).Status, 0);
  // The root's last pointer, after its keys, made to lead back to the root.
  std::string mdx = ReadFile(folder / "T.MDX");
  // The first tag's header block number sits at byte 544 of the MDX, the root page number at the
  // start of that block, and the root's key count at the start of the root page.
  const uint32_t tagHeader = Le(mdx, 512 + 32, 4);
  const uint32_t root = Le(mdx, tagHeader * 512, 4);
  const uint32_t keys = Le(mdx, root * 512, 4);
  ASSERT_EQ(keys, 1u);
  // Entries start at byte 8 of the page and take 16 bytes each, so with one key the trailing
  // pointer is at root * 512 + 24. Pointing it at the root makes a descent loop.
  PutLe(mdx, root * 512 + 8 + keys * 16, root, 4);
  WriteFile(folder / "T.MDX", mdx);
  // The first 32 bytes of the table, its header, are left out of this comparison; the descriptors
  // and records must stay byte for byte.
  const std::string records = ReadFile(folder / "T.DBF").substr(32);

  const std::string expected = "dbftool: Index file \"" + (folder / "T.MDX").string() + "\" is damaged: page " +
                               std::to_string(root) + " links back to a page above it; rebuild it.\n";
  // Both an insert and a key change reach the damaged page, and each must fail before writing
  // either file.
  for (const std::vector<std::string>& write :
       {std::vector<std::string>{"append", table, "NAME=ZZ"}, {"set", table, "1", "NAME=ZZ"}}) {
    SCOPED_TRACE(write[0]);
    const TRun run = Dbftool(write);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, expected);
    EXPECT_EQ(ReadFile(folder / "T.MDX"), mdx);
    EXPECT_EQ(ReadFile(folder / "T.DBF").substr(32), records);
  }
}

TEST(DbftoolFailedSet, ARefusedRecordNumberOrValueWritesNothing) {
  // A _DBASELOCK field: locking a record writes its stamp and the header's date.
  TTempFolder folder;
  const std::string table = (folder / "T.DBF").string();
  ASSERT_EQ(Dbftool({"create", table, "--field", "NAME:C:10", "--field", "N:N:3", "--field", "NOTE:M", "--field",
                     "_DBASELOCK:C:16", "--level", "4"}).Status, 0);
  ASSERT_EQ(Dbftool({"append", table, "NAME=ANN", "N=1", "NOTE=a note"}).Status, 0);
  std::string bytes = ReadFile(table);
  // Gives the header date a known value, so a stray rewrite of the header or a lock stamp shows in
  // the full-file comparison.
  bytes[1] = 80, bytes[2] = 1, bytes[3] = 1;  // last written on 1 January 1980
  WriteFile(table, bytes);
  const std::string memo = ReadFile(folder / "T.DBT");
  // Cases: record 2 does not exist, 12345 does not fit N:N:3, the name is longer than 10, abc is
  // not a number, and the last pairs a valid memo with a bad number, so the memo must not be
  // written either.
  const std::vector<std::vector<std::string>> refused = {
      {"2", "NAME=BOB"}, {"1", "N=12345"}, {"1", "NAME=FAR TOO LONG"}, {"1", "N=abc"}, {"1", "NOTE=new", "N=12345"},
  };
  for (const auto& args : refused) {
    SCOPED_TRACE(args[1]);
    std::vector<std::string> command = {"set", table};
    command.insert(command.end(), args.begin(), args.end());
    EXPECT_EQ(Dbftool(command).Status, 1);
    // The whole file is compared, so the header date and the _DBASELOCK field count as changes
    // too.
    EXPECT_EQ(ReadFile(table), bytes);
    EXPECT_EQ(ReadFile(folder / "T.DBT"), memo);
  }
}

}  // namespace
