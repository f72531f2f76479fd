// Pack: records and memos of packed tables, the temporary name, the refusal while shared,
// failed writes and renames that must leave the old table whole, and packed peer tables as
// python3-dbfread reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/dbf_common.h"
#include "engine/dbf_memo.h"
#include "engine/dbf_pack.h"
#include "engine/dbf_str.h"
#include "tests/common/shared_fixtures.h"
#include "tests/engine/dbf_table_maker.h"
#include "tests/engine/test_util.h"

namespace fs = std::filesystem;

namespace {

// One record as the pack tests compare it: the NAME text, the memo text and whether the record
// carries the deletion mark.
struct Row {
  std::string Name;
  std::string Memo;
  bool Deleted;
};

// Rows one and three are deleted, so a pack must keep two, four and five in that order; row two
// has a 600-byte memo, far longer than the others, and row four has an empty memo.
const std::vector<Row> kRows = {{"one", "first memo", true},
                                {"two", std::string(600, '2'), false},
                                {"three", "third", true},
                                {"four", "", false},
                                {"five", "fifth memo", false}};

// Filters kRows in their original order; with the rows above it returns two, four and five, which
// is why the level test expects a record count of 3 after packing.
std::vector<Row> Kept() {
  std::vector<Row> kept;
  for (const Row& r : kRows) if (!r.Deleted) kept.push_back(r);
  return kept;
}

// Level 25 gets a 4-byte NOTE field and the other levels a 10-byte one; each row is appended with
// its deletion flag, and the table is released at return so the tests can reopen the files.
void MakeTable(const std::string& name, int level) {
  auto table = CreateDbf(name, level, {{"NAME", 'C', 10}, {"NOTE", 'M', level == 25 ? 4 : 10}});
  for (const Row& r : kRows) AppendValues(*table, {r.Name, r.Memo}, r.Deleted);
}

// The table's rows as they read now (deleted ones included).
std::vector<Row> ReadRows(TDbfFile& table) {
  // Deleted records are included on purpose, so comparing with Kept() also proves the deleted ones
  // are gone rather than just skipped.
  std::vector<Row> rows;
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  for (int32_t i = 1; i <= table.CountRecords(); ++i) {
    // The raw record is read only for its first byte, where '*' marks a deleted record; the field
    // values come through StringValue and MemoText.
    table.ReadRecordAt(i, record.data());
    rows.push_back({StringValue(table, i, 0), MemoText(table, i, 1), record[0] == '*'});
  }
  return rows;
}

// Needed for EXPECT_EQ on vectors of Row; all three members must match.
bool operator==(const Row& a, const Row& b) {
  return a.Name == b.Name && a.Memo == b.Memo && a.Deleted == b.Deleted;
}

// Sorted so the comparisons against literal name lists do not depend on the order
// directory_iterator yields entries.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs once per table level listed in the instantiation below; each run gets its own scratch
// directory.
class PackLevelTest : public ::testing::TestWithParam<int> {
 protected:
  TScratchDir FDir;
};

TEST_P(PackLevelTest, KeepsLiveRecordsInOrderAndCompactsTheMemoFile) {
  const int level = GetParam();
  const std::string name = FDir.File("DSKWOR.DBF");
  MakeTable(name, level);
  const auto memoName = MemoFileName(name, level);
  // Taken before the pack: the deleted rows' memos must not be copied, so the memo file has to end
  // smaller.
  const auto memoSizeBefore = fs::file_size(memoName);
  {
    auto table = OpenWithMemo(name);
    table->PackFile();
    EXPECT_EQ(ReadRows(*table), Kept());
  }
  TBytes file = ReadFileBytes(name);
  // Header length and record length are little-endian 16-bit values at offsets 8 and 10, and the
  // record count a 32-bit value at offset 4.
  const int32_t headerLength = GetLE16(&file[8]);
  const int32_t recordLength = GetLE16(&file[10]);
  EXPECT_EQ(GetLE32(&file[4]), 3u);
  // Three live records followed by exactly one end-of-file byte, the 0x1A checked next; any
  // leftover deleted record would make the file longer.
  EXPECT_EQ(file.size(), static_cast<size_t>(headerLength + 3 * recordLength + 1));
  EXPECT_EQ(file.back(), 0x1A);
  EXPECT_LT(fs::file_size(memoName), memoSizeBefore);
  EXPECT_EQ(FilesIn(FDir.Path()), (std::vector<std::string>{"DSKWOR.DBF", fs::path(memoName).filename().string()}))
      << "no temporary file or journal is left";

  // A fresh open proves the packed rows were stored on disk, not only held by the packing object.
  auto again = OpenWithMemo(name);
  EXPECT_EQ(ReadRows(*again), Kept());
}

// The name generator turns the levels into the test names Level3, Level4 and Level25.
INSTANTIATE_TEST_SUITE_P(Levels, PackLevelTest, ::testing::Values(3, 4, 25),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// A record whose memo was never set: NOTE sits at record bytes 6 to 15, after the deletion byte
// and the 5-byte NAME, and must read as blanks; a first free block of 1 shows the memo file
// received no block.
TEST(Pack, UnsetMemoBecomesBlanksAndNoMemoIsCopied) {
  TScratchDir dir;
  const std::string name = dir.File("t.dbf");
  {
    auto table = CreateDbf(name, 4, {{"NAME", 'C', 5}, {"NOTE", 'M', 10}});
    AppendValues(*table, {"a", ""});
  }
  auto table = OpenWithMemo(name);
  table->PackFile();
  std::vector<uint8_t> record(static_cast<size_t>(table->RecordSize()));
  table->ReadRecordAt(1, record.data());
  EXPECT_EQ(std::string(record.begin() + 6, record.begin() + 16), "          ");
  EXPECT_EQ(table->MemoFile()->FirstFreeBlock(), 1);
}

// With nothing to drop, both rows and their memos must come through the pack unchanged.
TEST(Pack, TableWithoutDeletedRecordsKeepsThem) {
  TScratchDir dir;
  const std::string name = dir.File("t.dbf");
  {
    auto table = CreateDbf(name, 3, {{"NAME", 'C', 5}, {"NOTE", 'M', 10}});
    AppendValues(*table, {"a", "memo a"});
    AppendValues(*table, {"b", "memo b"});
  }
  auto table = OpenWithMemo(name);
  table->PackFile();
  EXPECT_EQ(ReadRows(*table), (std::vector<Row>{{"a", "memo a", false}, {"b", "memo b", false}}));
}

// A table opened shared is refused with the exclusive-access message; FAIL() runs only if PackFile
// returns, and the file bytes must be unchanged afterwards.
TEST(Pack, SharedTableIsRefusedAndUntouched) {
  TScratchDir dir;
  const std::string name = dir.File("t.dbf");
  MakeTable(name, 4);
  const TBytes before = ReadFileBytes(name);
  auto table = OpenWithMemo(name, amSharedOpen);
  try {
    table->PackFile();
    FAIL();
  } catch (const EDbfError& e) {
    EXPECT_EQ(e.Message(), STRING_NEED_EXCLUSIVE_ACCESS);
  }
  EXPECT_EQ(ReadFileBytes(name), before);
}

TEST(Pack, TemporaryNameSkipsExistingFiles) {
  TScratchDir dir;
  const std::string name = dir.File("DSKWOR.DBF");
  MakeTable(name, 3);
  // Occupies the first candidate temporary name; the pack has to choose another and leave these
  // three bytes alone, and the listing afterwards shows no other leftover.
  WriteFileBytes(dir.File("DSKWOR_1.DBF"), {1, 2, 3});
  OpenWithMemo(name)->PackFile();
  EXPECT_EQ(ReadFileBytes(dir.File("DSKWOR_1.DBF")), (TBytes{1, 2, 3})) << "a stranger's file";
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"DSKWOR.DBF", "DSKWOR.DBT", "DSKWOR_1.DBF"}));
}

// Records pointing at memos a missing memo file held would lose their pointers for good.
TEST(Pack, MissingMemoFileIsRefusedAndTheTableKept) {
  TScratchDir dir;
  const std::string name = dir.File("t.dbf");
  MakeTable(name, 4);
  // Only the memo file is removed, so the table still has a memo field whose pointers the pack
  // cannot resolve.
  fs::remove(dir.File("t.dbt"));
  const TBytes before = ReadFileBytes(name);
  auto table = OpenWithMemo(name);
  EXPECT_THROW(table->PackFile(), EDbfError);
  // Closes the table before comparing its bytes; the listing then shows the pack created neither a
  // memo file nor a temporary file.
  table.reset();
  EXPECT_EQ(ReadFileBytes(name), before);
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"t.dbf"}));
}

// ---- Failures leave the old table whole ----

TEST(PackFailure, FailedWritesRaiseAndLeaveTheOldTable) {
  // Each pass fails writes from the failAt-th one on, on a fresh table, and the loop stops at the
  // first failAt that lets the pack finish; every earlier pass must raise and keep all five rows.
  bool packed = false;
  for (int failAt = 1; !packed && failAt < 200; ++failAt) {
    SCOPED_TRACE(failAt);
    TScratchDir dir;
    const std::string name = dir.File("t.dbf");
    MakeTable(name, 4);
    {
      TFaultyOs os;  // outlives the table, whose files the pack reopens through it
      auto table = OpenWithMemo(name);
      // Installed after the table is opened, so the faults fall on the pack's own file work.
      TOsServicesOverride use(os);
      os.FailWritesFrom(failAt);
      try {
        table->PackFile();
        packed = true;
      } catch (const EDbfWriteError& e) {
        // The journal, written apart from the tables, is named when it is what failed.
        const std::string journalFull =
            Format(STRING_PACK_WRITE_ERROR, PackJournalName(name), "There is not enough space on the disk.");
        // Either the generic write-error text or the journal message, whose cause text is the one
        // the faulty services report.
        EXPECT_TRUE(e.Message() == STRING_WRITE_ERROR || e.Message() == journalFull) << e.Message();
      }
    }
    // Opened through the regular services, after the faulty ones are gone.
    auto table = OpenWithMemo(name);
    EXPECT_EQ(ReadRows(*table), packed ? Kept() : kRows);
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"t.dbf", "t.dbt"}));
  }
  // Proves some pass within the 199 reached a write count high enough for the pack to complete.
  EXPECT_TRUE(packed);
}

// Services that pass everything to the POSIX ones except a rename, which always reports access
// denied with errno 13.
class FailingRename : public TOsServicesWrapper {
 public:
  FailingRename() : TOsServicesWrapper(PosixOsServices()) {}
  TOsError RenameFile(const std::string&, const std::string&) override {
    return {TOsErrorKind::AccessDenied, 13, "Permission denied"};
  }
};

// The level 25 table has its memos in t.fpt; the refused rename must raise naming the table and
// the cause, and the same table object must still read all five rows.
TEST(PackFailure, RefusedRenameRaisesAndLeavesTheOldTable) {
  TScratchDir dir;
  const std::string name = dir.File("t.dbf");
  MakeTable(name, 25);
  {
    FailingRename os;  // outlives the table, whose files the pack reopens through it
    auto table = OpenWithMemo(name);
    TOsServicesOverride use(os);
    try {
      table->PackFile();
      FAIL();
    } catch (const EDbfError& e) {
      EXPECT_EQ(e.Message(), Format(STRING_PACK_REPLACE_ERROR, name, "Permission denied"));
    }
    EXPECT_EQ(ReadRows(*table), kRows) << "the table is open again";
  }
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"t.dbf", "t.fpt"}));
}

// Opens of one file refused by a file system without a lock service (an open for writing takes
// a share lock): every message says what happened, and whether the table was packed.
class RefusedOpens : public TOsServicesWrapper {
 public:
  // Refuses an open only when both the file name and the creation kind match, answering with an
  // ENOLCK error; every other open goes to the POSIX services.
  RefusedOpens(std::string name, TOsCreation creation)
      : TOsServicesWrapper(PosixOsServices()), FName(std::move(name)), FCreation(creation) {}
  TOsOpenResult OpenFile(const std::string& name, TOsAccess access, TOsShare share, TOsCreation creation) override {
    if (name == FName && creation == FCreation) return {InvalidOsHandle, OsErrorFromErrno(ENOLCK, true)};
    return TOsServicesWrapper::OpenFile(name, access, share, creation);
  }

 private:
  std::string FName;
  TOsCreation FCreation;
};

// Refusing the journal's creation makes the pack fail with the journal's name and the ENOLCK text,
// and a later open must still show all five rows.
TEST(PackFailure, NoLocksForTheJournalLeaveTheOldTableAndSaySo) {
  TScratchDir dir;
  const std::string name = dir.File("t.dbf");
  MakeTable(name, 4);
  {
    RefusedOpens os(PackJournalName(name), TOsCreation::CreateAlways);
    auto table = OpenWithMemo(name);
    TOsServicesOverride use(os);
    try {
      table->PackFile();
      FAIL();
    } catch (const EDbfError& e) {
      EXPECT_EQ(e.Message(), Format(STRING_PACK_WRITE_ERROR, PackJournalName(name), OsErrorFromErrno(ENOLCK, true).Text));
    }
  }
  EXPECT_EQ(ReadRows(*OpenWithMemo(name)), kRows);
}

TEST(PackFailure, NoLocksAtTheReopenSayTheTableWasPacked) {
  TScratchDir dir;
  const std::string name = dir.File("t.dbf");
  MakeTable(name, 4);
  {
    RefusedOpens os(dir.File("t.dbt"), TOsCreation::OpenExisting);  // opened with the packed table
    auto table = OpenWithMemo(name);
    TOsServicesOverride use(os);
    try {
      table->PackFile();
      FAIL();
    } catch (const EDbfError& e) {
      EXPECT_TRUE(e.Message().starts_with("\"" + name + "\" was packed, but opening it again failed: ")) << e.Message();
    }
  }
  // A regular open afterwards shows only the live rows, so the pack stands even though its reopen
  // failed.
  EXPECT_EQ(ReadRows(*OpenWithMemo(name)), Kept());
}

TEST(PackJournal, AForeignFileOfTheJournalsNameIsLeftAlone) {
  TScratchDir dir;
  const std::string name = dir.File("t.dbf");
  MakeTable(name, 4);
  WriteFileBytes(PackJournalName(name), {'m', 'i', 'n', 'e'});
  // A file at the journal's name whose content is not a journal causes no failure and keeps its
  // four bytes.
  EXPECT_FALSE(CompleteInterruptedPack(name).Failed());
  EXPECT_EQ(ReadFileBytes(PackJournalName(name)), (TBytes{'m', 'i', 'n', 'e'}));
}

// ---- Tables of other programs ----

// Deletes every third record of a table that has a memo file, packs it, and expects
// python3-dbfread to show the same live records as before.
void ExpectPackKeepsWhatDbfreadShows(const std::string& name) {
  // Prints each record's values as a Python list repr, one line per record, so two runs compare as
  // plain text; dbfread leaves deleted records out by default.
  const char* script = R"(
import sys, dbfread
for r in dbfread.DBF(sys.argv[1], encoding='latin-1'):
    print(repr(list(r.values())))
)";
  {
    auto table = OpenWithMemo(name);
    std::vector<uint8_t> record(static_cast<size_t>(table->RecordSize()));
    // Marks records 1, 4, 7 and so on as deleted by writing '*' into the deletion byte; the block
    // closes the table before dbfread reads it.
    for (int32_t i = 1; i <= table->CountRecords(); i += 3) {
      table->ReadRecordAt(i, record.data());
      record[0] = '*';
      table->WriteRecordAt(i, record.data());
    }
  }
  // The script lives in its own scratch directory, away from the table's files.
  TScratchDir scripts;
  WriteFileBytes(scripts.File("read.py"), TBytes(script, script + std::strlen(script)));
  const std::string read = "/usr/bin/python3 " + scripts.File("read.py") + " " + name;
  // Taken before the pack: since dbfread already skips deleted records, the output after packing
  // must be the same text.
  const std::string before = RunCommand(read);
  OpenWithMemo(name)->PackFile();
  EXPECT_EQ(RunCommand(read), before);
}

TEST(PackPeers, PackedTableReadsAsTheLiveRecordsOfTheOriginal) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  // dbase_8b.dbt is left out: its memos carry stale bytes beyond their length fields, which
  // python3-dbfread shows and a pack rightly drops.
  for (const std::string base : {"peers/infused/dbase_83", "peers/infused/dbase_f5"}) {
    SCOPED_TRACE(base);
    TScratchDir dir;
    // The FoxPro fixture brings an FPT memo file and is copied as level 25; the other brings a DBT
    // and is copied as level 4.
    const bool fox = base == "peers/infused/dbase_f5";
    const std::string name = dir.File("peer.dbf");
    fs::copy_file(FixturePath(base + ".dbf"), name);
    fs::copy_file(FixturePath(base + (fox ? ".fpt" : ".dbt")), MemoFileName(name, fox ? 25 : 4));
    // copy_file carries the fixtures' permissions over, so owner write access is added to the
    // directory and each copy before the pack rewrites them.
    fs::permissions(dir.Path(), fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    }
    ExpectPackKeepsWhatDbfreadShows(name);
  }
}

TEST(PackPeers, PackedPythonDbfTableReadsAsTheLiveRecordsOfTheOriginal) {
  // A dBase III table with its DBT and a FoxPro one with its FPT, memos of one to many blocks.
  for (const std::string type : {"db3", "fp"}) {
    SCOPED_TRACE(type);
    TScratchDir dir;
    const std::string name = dir.File("peer.dbf");
    // Row i's memo is "memo i " repeated i*40 times, because % binds before *: row 1 gets 7 * 40 =
    // 280 characters, row 10 gets 8 * 400 = 3200.
    RunPython("import dbf\n"
              "t = dbf.Table('" + name + "', 'name C(10); note M', dbf_type='" + type + "', codepage='ascii')\n"
              "t.open(dbf.READ_WRITE)\n"
              "for i in range(1, 11):\n"
              "    t.append(('n%d' % i, 'memo %d ' % i * (i * 40)))\n"
              "t.close()\n");
    ExpectPackKeepsWhatDbfreadShows(name);
  }
}

}  // namespace
