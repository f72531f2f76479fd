// Pack: rebuilding a table without its deleted records through a temporary copy with a
// compacted memo file, putting the copy in place without ever losing the table, and the
// journal that completes a pack stopped between its two renames.
#include "engine/dbf_pack.h"

#include <algorithm>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_memo.h"
#include "engine/dbf_str.h"

namespace {

constexpr char kJournalMagic[] = "dbf pack journal 1\n";
constexpr char kJournalEnd[] = "\nend\n";
constexpr int64_t kJournalMaxSize = 4096;

void DeleteQuietly(const std::string& fileName) {
  if (OsServices().FileExists(fileName)) (void)OsServices().DeleteFile(fileName);
}

// Writes a whole small file and forces it to the disk; false when any step failed.
bool WriteDurably(const std::string& fileName, const std::string& content) {
  TOsServices& os = OsServices();
  TOsOpenResult file = os.OpenFile(fileName, TOsAccess::ReadWrite, TOsShare::DenyNone,
                                   TOsCreation::CreateAlways);
  if (!file.Ok()) return false;
  const auto size = static_cast<int64_t>(content.size());
  bool ok = os.WriteAt(file.Handle, 0, content.data(), size).Count == size &&
            !os.FlushFile(file.Handle).Failed();
  return !os.CloseFile(file.Handle).Failed() && ok;
}

// Forces a file the engine wrote and closed to the disk; a missing file needs nothing.
bool FlushToDisk(const std::string& fileName) {
  TOsServices& os = OsServices();
  if (!os.FileExists(fileName)) return true;
  TOsOpenResult file = os.OpenFile(fileName, TOsAccess::Read, TOsShare::DenyNone,
                                   TOsCreation::OpenExisting);
  if (!file.Ok()) return false;
  bool ok = !os.FlushFile(file.Handle).Failed();
  return !os.CloseFile(file.Handle).Failed() && ok;
}

std::string ReadSmallFile(const std::string& fileName) {
  TOsServices& os = OsServices();
  TOsOpenResult file = os.OpenFile(fileName, TOsAccess::Read, TOsShare::DenyNone,
                                   TOsCreation::OpenExisting);
  if (!file.Ok()) return {};
  std::string content(kJournalMaxSize, '\0');
  TOsIoResult got = os.ReadAt(file.Handle, 0, content.data(), kJournalMaxSize);
  (void)os.CloseFile(file.Handle);
  content.resize(static_cast<size_t>(std::max<int64_t>(got.Count, 0)));
  return content;
}

std::string NameOnly(const std::string& fileName) {
  return fileName.substr(FileFolder(fileName).size());
}

// The copy's file name the journal holds, "" when the journal is unfinished; `ours` tells
// whether the file is (the start of) a journal at all.
std::string ParseJournal(const std::string& content, bool& ours) {
  const std::string magic = kJournalMagic;
  ours = content.compare(0, magic.size(), magic) == 0 || magic.compare(0, content.size(), content) == 0;
  const std::string end = kJournalEnd;
  if (!ours || content.size() < magic.size() + end.size() ||
      content.compare(content.size() - end.size(), end.size(), end) != 0) {
    return {};
  }
  std::string name = content.substr(magic.size(), content.size() - magic.size() - end.size());
  if (name.empty() || name.find_first_of("/\\\n") != std::string::npos) return {};
  return name;
}

[[noreturn]] void RaiseReplaceError(const std::string& fileName, const TOsError& error) {
  RaiseDbfError(Format(STRING_PACK_REPLACE_ERROR, fileName, error.Text));
}

// Builds the packed copy of `table` under `copyName`, written through and closed. Memos are
// copied when the table has a memo file object, in record order, into the copy's new memo file.
void WritePackedCopy(TDbfFile& table, const std::string& copyName) {
  TMemoFile* memo = table.MemoFile();
  TDbfFile copy;
  copy.SetFileName(copyName);
  copy.SetMode(amExclusiveCreate);
  copy.SetAutoCreate(true);
  copy.SetTableLevel(table.TableLevel());
  copy.SetLanguageId(table.LanguageId());
  copy.OpenTable();
  copy.WriteNewHeader(table.FieldDefs(), memo ? memo->RecordSize() : kDefaultMemoBlockSize);
  TMemoFile* copyMemo = copy.MemoFile();

  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  TMemoryStream text;
  int32_t kept = 0;
  const int32_t count = table.CountRecords();
  for (int32_t recNo = 1; recNo <= count; ++recNo) {
    if (table.ReadRecordAt(recNo, record.data()) != table.RecordSize()) {
      RaiseDbfError(Format(STRING_PACK_READ_ERROR, recNo));
    }
    if (record[0] == kDbfDeletedFlag) continue;
    for (int field = 0; memo && copyMemo && field < table.FieldDefs().Count(); ++field) {
      if (!table.FieldDefs().Items(field).IsBlob()) continue;
      int32_t block = 0;
      if (!table.DecodeField(field, ftInteger, record.data(), &block, false)) block = 0;
      if (block > 0) {
        memo->LoadMemo(block, text);
        block = 0;
        copyMemo->StoreMemo(block, 0, text);
      }
      copy.EncodeField(field, ftInteger, &block, record.data(), false);
    }
    copy.WriteRecordAt(++kept, record.data());
  }
  copy.SetHeaderRecordCount(kept);
  copy.StampHeader();
  copy.CloseTable();
  if (copy.WriteError()) RaiseDbfWriteError(STRING_WRITE_ERROR);
  if (!FlushToDisk(copyName) || !FlushToDisk(MemoFileName(copyName, table.TableLevel()))) {
    RaiseDbfWriteError(STRING_WRITE_ERROR);
  }
}

// Memory tables cannot be lost by a stopped process: their records are moved up in place.
void PackInPlace(TDbfFile& table) {
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  int32_t kept = 0;
  const int32_t count = table.CountRecords();
  for (int32_t recNo = 1; recNo <= count; ++recNo) {
    if (table.ReadRecordAt(recNo, record.data()) != table.RecordSize()) {
      RaiseDbfError(Format(STRING_PACK_READ_ERROR, recNo));
    }
    if (record[0] == kDbfDeletedFlag) continue;
    if (++kept != recNo) table.WriteRecordAt(kept, record.data());
  }
  table.ResizeToRecords(kept);
  table.SetHeaderRecordCount(kept);
  table.StampHeader();
}

}  // namespace

std::string PackJournalName(const std::string& tableFileName) { return tableFileName + ".pack"; }

TOsError CompleteInterruptedPack(const std::string& tableFileName, int level) {
  TOsServices& os = OsServices();
  const std::string journal = PackJournalName(tableFileName);
  if (!os.FileExists(journal)) return {};
  bool ours = false;
  const std::string copyName = ParseJournal(ReadSmallFile(journal), ours);
  if (!ours) return {};
  if (copyName.empty()) {
    // Stopped while the journal was written: nothing had been renamed yet.
    return os.DeleteFile(journal);
  }
  const std::string copy = FileFolder(tableFileName) + copyName;
  const std::string copyMemo = MemoFileName(copy, level);
  if (os.FileExists(copy)) {
    // Stopped before the commit: the old pair is whole; the copy is of no use any more.
    DeleteQuietly(copy);
    DeleteQuietly(copyMemo);
  } else if (os.FileExists(copyMemo)) {
    std::string memoName = FindMemoFile(tableFileName, level);
    if (memoName.empty()) memoName = MemoFileName(tableFileName, level);
    if (TOsError error = os.RenameFile(copyMemo, memoName); error.Failed()) return error;
  }
  return os.DeleteFile(journal);
}

void TDbfFile::PackFile() {
  if (RecordSize() == 0) return;
  RequireExclusive();
  if (IsMemoryMode(Mode())) {
    PackInPlace(*this);
    return;
  }
  TOsServices& os = OsServices();
  const std::string tableName = FileName();
  const int level = FTableLevel;
  // Without a memo file object the records keep their block numbers into the old memo file,
  // which then stays; the copy's own memo file is dropped.
  const bool packMemo = MemoFile() != nullptr;
  const std::string memoName = packMemo ? MemoFile()->FileName() : std::string();
  int counter = 0;
  const std::string copyName = FindFreeName(tableName, counter);
  const std::string copyMemo = MemoFileName(copyName, level);
  auto dropCopy = [&] {
    DeleteQuietly(copyName);
    DeleteQuietly(copyMemo);
  };

  try {
    WritePackedCopy(*this, copyName);
  } catch (...) {
    dropCopy();
    throw;
  }

  CloseTable();
  const std::string journal = PackJournalName(tableName);
  if (packMemo && !WriteDurably(journal, kJournalMagic + NameOnly(copyName) + kJournalEnd)) {
    DeleteQuietly(journal);
    dropCopy();
    OpenTable();
    RaiseDbfWriteError(STRING_WRITE_ERROR);
  }
  if (TOsError error = os.RenameFile(copyName, tableName); error.Failed()) {
    dropCopy();
    DeleteQuietly(journal);
    OpenTable();
    RaiseReplaceError(tableName, error);
  }
  // Committed: the packed table carries the name.
  if (!packMemo) {
    DeleteQuietly(copyMemo);
  } else if (TOsError error = CompleteInterruptedPack(tableName, level); error.Failed()) {
    // The journal stays, so that the next open of the table finishes the job.
    OpenTable();
    RaiseReplaceError(memoName, error);
  }
  OpenTable();
}
