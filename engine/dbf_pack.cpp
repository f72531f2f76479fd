// Pack: rebuilding a table without its deleted records through a temporary copy with a
// compacted memo file, putting the copy in place without ever losing the table, and the
// journal that completes a pack stopped between its two renames.
#include "engine/dbf_pack.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_memo.h"
#include "engine/dbf_str.h"

namespace {

constexpr char kJournalMagic[] = "dbf pack journal 2\n";
constexpr char kJournalEnd[] = "\nend\n";
constexpr int64_t kJournalMaxSize = 4096;

void DeleteQuietly(const std::string& fileName) {
  if (OsServices().FileExists(fileName)) (void)OsServices().DeleteFile(fileName);
}

// The first failure of a step and the ones after it; each step says what went wrong.
TOsError FirstFailure(TOsError first, const TOsError& next) { return first.Failed() ? first : next; }

// Writes a whole small file and forces it to the disk; the failure of the first step that failed.
// A file there already is written over, not emptied first: the journal only grows while a pack
// writes it, so that a process stopped at any call leaves the last journal or the next one,
// never none.
TOsError WriteDurably(const std::string& fileName, const std::string& content) {
  TOsServices& os = OsServices();
  TOsOpenResult file = os.OpenFile(fileName, TOsAccess::ReadWrite, TOsShare::DenyNone,
                                   os.FileExists(fileName) ? TOsCreation::OpenExisting : TOsCreation::CreateAlways);
  if (!file.Ok()) return file.Error;
  const auto size = static_cast<int64_t>(content.size());
  TOsError error = os.WriteAt(file.Handle, 0, content.data(), size).Error;
  error = FirstFailure(error, os.SetFileSize(file.Handle, size));
  error = FirstFailure(error, os.FlushFile(file.Handle));
  return FirstFailure(error, os.CloseFile(file.Handle));
}

// Forces a file the engine wrote and closed to the disk; a missing file needs nothing.
TOsError FlushToDisk(const std::string& fileName) {
  TOsServices& os = OsServices();
  if (!os.FileExists(fileName)) return {};
  TOsOpenResult file = os.OpenFile(fileName, TOsAccess::Read, TOsShare::DenyNone,
                                   TOsCreation::OpenExisting);
  if (!file.Ok()) return file.Error;
  const TOsError flushed = os.FlushFile(file.Handle);
  return FirstFailure(flushed, os.CloseFile(file.Handle));
}

// The copy or the journal of a pack could not be made durable: nothing was replaced.
void RaiseIfNotDurable(const std::string& fileName, const TOsError& error) {
  if (error.Failed()) RaiseDbfWriteError(Format(STRING_PACK_WRITE_ERROR, fileName, error.Text));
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

// A companion's copy and the name it takes.
struct TRename {
  std::string Copy;
  std::string Name;
};

// What a journal holds: the copy of the table and the companions' renames.
struct TJournal {
  std::string Copy;  // "" when the journal is not to be followed
  std::vector<TRename> Renames;
  bool Finished = false;  // else it names the copies a pack stopped while writing them
};

// Whether `copy` is `name` with "_n" before its extension, in the same folder: the only renames
// a pack makes, so the only ones a journal is followed for.
bool IsCopyOf(const std::string& copy, const std::string& name) {
  const std::string ext = FileExtension(name);
  const std::string base = name.substr(0, name.size() - ext.size());
  // A memo file found as "X.dbt" beside "X.DBF" has its copy made as "X_1.DBT".
  if (copy.size() <= base.size() + ext.size() + 1 || copy.compare(0, base.size(), base) != 0 ||
      copy[base.size()] != '_' || !SameText(copy.substr(copy.size() - ext.size()), ext)) {
    return false;
  }
  const std::string digits = copy.substr(base.size() + 1, copy.size() - base.size() - 1 - ext.size());
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

// A journal not `finished` names the copies made so far of a pack still writing them.
std::string JournalText(const std::string& folder, const std::string& copy, const std::vector<TRename>& renames,
                        bool finished) {
  auto named = [&](const std::string& file) { return FileFolder(file) == folder ? NameOnly(file) : file; };
  std::string text = kJournalMagic + NameOnly(copy) + "\n";
  for (const TRename& rename : renames) text += named(rename.Copy) + "\t" + named(rename.Name) + "\n";
  return finished ? text + "end\n" : text;
}

// `ours` tells whether the file is (the start of) a journal at all.
TJournal ParseJournal(const std::string& content, const std::string& folder, bool& ours) {
  const std::string magic = kJournalMagic;
  ours = content.compare(0, magic.size(), magic) == 0 || magic.compare(0, content.size(), content) == 0;
  const std::string end = kJournalEnd;
  TJournal journal;
  if (!ours || content.size() <= magic.size()) return journal;
  journal.Finished = content.size() >= magic.size() + end.size() &&
                     content.compare(content.size() - end.size(), end.size(), end) == 0;
  // Only whole lines count: a journal may have been stopped in the middle of one.
  const std::string body = journal.Finished ? content.substr(magic.size(), content.size() - magic.size() - end.size() + 1)
                                            : content.substr(magic.size());
  std::vector<std::string> lines;
  for (size_t at = 0, next; (next = body.find('\n', at)) != std::string::npos; at = next + 1)
    lines.push_back(body.substr(at, next - at));
  if (lines.empty()) return journal;
  if (lines[0].empty() || lines[0].find_first_of("/\\") != std::string::npos) {
    ours = false;
    return journal;
  }
  auto path = [&](const std::string& file) { return FileFolder(file).empty() ? folder + file : file; };
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t tab = lines[i].find('\t');
    if (tab == std::string::npos) return journal;
    TRename rename{path(lines[i].substr(0, tab)), path(lines[i].substr(tab + 1))};
    if (!IsCopyOf(rename.Copy, rename.Name)) {
      ours = false;  // no journal a pack wrote: left alone
      return journal;
    }
    journal.Renames.push_back(std::move(rename));
  }
  journal.Copy = folder + lines[0];
  return journal;
}

// The copies a pack stopped while writing them, as its unfinished journal names them: the
// table's copy with the memo and production index files of its name, and the other index
// files' copies. Only names that are copies of the table's (or a companion's) are deleted.
void DeleteUnfinishedCopies(const TJournal& journal, const std::string& tableFileName) {
  if (!IsCopyOf(journal.Copy, tableFileName)) return;
  DeleteQuietly(journal.Copy);
  DeleteQuietly(MemoFileName(journal.Copy, kLevelDbase4));
  DeleteQuietly(MemoFileName(journal.Copy, kLevelFoxPro));
  DeleteQuietly(ChangeFileExtension(journal.Copy, ".mdx"));
  for (const TRename& rename : journal.Renames) DeleteQuietly(rename.Copy);
}

[[noreturn]] void RaiseReplaceError(const std::string& fileName, const TOsError& error) {
  RaiseDbfError(Format(STRING_PACK_REPLACE_ERROR, fileName, error.Text));
}

// Makes the copy's index files beside it: each index file of the table rebuilt over the packed
// records, the production MDX as the copy's own (linked in its header), other files under a
// free name of their own. Each file made is named in `renames` before it is written, so that a
// failure finds it to delete.
void RebuildIndexesOf(TDbfFile& table, TDbfFile& copy, std::vector<TRename>& renames,
                      const std::function<void()>& noteCopies) {
  for (const auto& file : table.IndexFiles()) {
    auto* index = dynamic_cast<TIndexFile*>(file.get());
    if (index == nullptr || !index->Active()) continue;
    const bool production = file.get() == table.MdxFile();
    int counter = 0;
    const std::string name = index->FileName();
    const std::string copyIndex = production ? ChangeFileExtension(copy.FileName(), FileExtension(name))
                                             : TDbfFile::FindFreeName(name, counter);
    renames.push_back({copyIndex, name});
    noteCopies();
    TIndexFile rebuilt(copy, copyIndex);
    rebuilt.SetMode(amExclusiveCreate);
    rebuilt.OpenIndex();
    for (int i = 0; i < index->TagCount(); ++i) {
      const TIndexTag& tag = index->Tag(i);
      rebuilt.CreateTag(tag.Expression, tag.Name, index->TagOptions(i));
      rebuilt.RebuildTag(rebuilt.SelectedTag());
    }
    rebuilt.SetTableName(table.FileName());
    rebuilt.CloseIndex();
    if (rebuilt.WriteError()) RaiseDbfWriteError(STRING_WRITE_INDEX_ERROR);
    if (production) copy.Header()[kDbfHeaderMdxFlag] = 1;
  }
}

// A memo the pack cannot copy as it is stops it: block numbers into a missing memo file would
// be lost, and one outside the memos is a damage the copy would hide.
void RequireMemoAt(TMemoFile& memo, int32_t recNo, int32_t block) {
  if (memo.RecordSize() == 0) RaiseDbfError(Format(STRING_MEMO_FILE_MISSING, memo.FileName()));
  if (memo.HoldsMemoAt(block)) return;
  RaiseDbfError(Format(STRING_TABLE_DAMAGED, memo.FileName(),
                       Format(STRING_DAMAGE_MEMO_POINTER, recNo, block, memo.FirstMemoBlock(),
                              memo.FirstFreeBlock() - 1)));
}

// Builds the packed copy of `table` under `copyName`, with its memo file and index files,
// written through and closed; `renames` gets the companions' copies and the names they take.
// Memos are copied when the table has a memo file object, in record order, into the copy's new
// memo file. `noteCopies` is told before each companion's copy is made.
void WritePackedCopy(TDbfFile& table, const std::string& copyName, std::vector<TRename>& renames,
                     const std::function<void()>& noteCopies) {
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
  if (memo) renames.push_back({MemoFileName(copyName, table.TableLevel()), memo->FileName()});

  // Writers may have added memos since this process read the memo file's header; the pack holds
  // every slot now, so the header read here stays true while memo pointers are judged by it.
  if (memo && !IsMemoryMode(memo->Mode())) memo->LoadHeader();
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
        RequireMemoAt(*memo, recNo, block);
        memo->LoadMemo(block, text);
        block = 0;
        copyMemo->StoreMemo(block, text);
      }
      copy.EncodeField(field, ftInteger, &block, record.data(), false);
    }
    copy.WriteRecordAt(++kept, record.data());
  }
  copy.SetHeaderRecordCount(kept);
  RebuildIndexesOf(table, copy, renames, noteCopies);
  copy.StampHeader();
  copy.CloseTable();
  if (copy.WriteError()) RaiseDbfWriteError(STRING_WRITE_ERROR);
  for (const std::string& written : {copyName, MemoFileName(copyName, table.TableLevel())})
    RaiseIfNotDurable(written, FlushToDisk(written));
  for (const TRename& rename : renames) RaiseIfNotDurable(rename.Copy, FlushToDisk(rename.Copy));
}

// The memo texts of a record's memo fields, in field order; the memo fields' own bytes (block
// numbers, which a pack renumbers) become zero.
std::vector<std::string> TakeMemoTexts(TDbfFile& table, uint8_t* record) {
  std::vector<std::string> texts;
  TMemoFile* memo = table.MemoFile();
  TMemoryStream text;
  for (int field = 0; field < table.FieldDefs().Count(); ++field) {
    const TDbfFieldDef& def = table.FieldDefs().Items(field);
    if (!def.IsBlob()) continue;
    int32_t block = 0;
    if (memo && table.DecodeField(field, ftInteger, record, &block, false)) {
      memo->LoadMemo(block, text);
      texts.emplace_back(reinterpret_cast<const char*>(text.Memory()), static_cast<size_t>(text.Size()));
    }
    std::fill_n(record + def.Offset(), def.Size(), 0);
  }
  return texts;
}

// Reads the closed copy back as any reader would and holds it against the table: each live
// record in turn, its bytes outside the memo fields and the text of its memos, and nothing more.
// Only then may the copy replace the table.
void VerifyPackedCopy(TDbfFile& table, const std::string& copyName) {
  TDbfFile copy;
  copy.SetFileName(copyName);
  copy.SetMode(amReadOnly);
  copy.SetMemoFileFactory(table.MemoFileFactory());
  copy.SetIndexFileFactory(nullptr);
  copy.OpenTable();
  const bool sameLayout = !copy.ForceClose() && copy.Damage().empty() &&
                          copy.RecordSize() == table.RecordSize() &&
                          copy.FieldDefs().Count() == table.FieldDefs().Count();
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  std::vector<uint8_t> copied(record.size());
  int32_t kept = 0;
  const int32_t count = table.CountRecords();
  for (int32_t recNo = 1; recNo <= count; ++recNo) {
    if (table.ReadRecordAt(recNo, record.data()) != table.RecordSize())
      RaiseDbfError(Format(STRING_PACK_READ_ERROR, recNo));
    if (record[0] == kDbfDeletedFlag) continue;
    ++kept;
    const bool same = sameLayout && copy.ReadRecordAt(kept, copied.data()) == copy.RecordSize() &&
                      TakeMemoTexts(table, record.data()) == TakeMemoTexts(copy, copied.data()) &&
                      record == copied;
    if (!same) RaiseDbfError(Format(STRING_PACK_VERIFY_ERROR, recNo));
  }
  // A copy with records beyond the live ones would bring back what was not there.
  if (copy.CountRecords() != kept || copy.HeaderRecordCount() != kept)
    RaiseDbfError(Format(STRING_PACK_VERIFY_ERROR, count));
}

// Memory tables cannot be lost by a stopped process: their records are moved up in place, and
// their indexes rebuilt over them.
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
  for (const auto& file : table.IndexFiles()) {
    auto* index = dynamic_cast<TIndexFile*>(file.get());
    if (index == nullptr || !index->Active()) continue;
    for (int i = 0; i < index->TagCount(); ++i) index->RebuildTag(i);
  }
}

}  // namespace

std::string PackJournalName(const std::string& tableFileName) { return tableFileName + ".pack"; }

TOsError CompleteInterruptedPack(const std::string& tableFileName) {
  TOsServices& os = OsServices();
  const std::string journalName = PackJournalName(tableFileName);
  if (!os.FileExists(journalName)) return {};
  bool ours = false;
  const TJournal journal = ParseJournal(ReadSmallFile(journalName), FileFolder(tableFileName), ours);
  if (!ours) return {};
  // Stopped while the copies were written: nothing had been renamed yet, and the copies are of
  // no use.
  if (!journal.Finished) DeleteUnfinishedCopies(journal, tableFileName);
  if (journal.Copy.empty() || !journal.Finished) return os.DeleteFile(journalName);
  if (os.FileExists(journal.Copy)) {
    // Stopped before the commit: the old table and its companions are whole; the copies are of
    // no use any more.
    DeleteQuietly(journal.Copy);
    for (const TRename& rename : journal.Renames) DeleteQuietly(rename.Copy);
  } else {
    for (const TRename& rename : journal.Renames) {
      if (!os.FileExists(rename.Copy)) continue;
      if (TOsError error = os.RenameFile(rename.Copy, rename.Name); error.Failed()) return error;
    }
  }
  return os.DeleteFile(journalName);
}

void CompleteStoppedPackAtOpen(const std::string& tableFileName, bool openForWriting) {
  TOsServices& os = OsServices();
  if (!os.FileExists(PackJournalName(tableFileName))) return;
  if (openForWriting) {
    (void)CompleteInterruptedPack(tableFileName);
    return;
  }
  TOsOpenResult guard = os.OpenFile(tableFileName, TOsAccess::Read, TOsShare::DenyWrite, TOsCreation::OpenExisting);
  if (!guard.Ok()) return;
  (void)CompleteInterruptedPack(tableFileName);
  (void)os.CloseFile(guard.Handle);
}

void TDbfFile::PackFile() {
  if (RecordSize() == 0) return;
  RequireExclusive();
  // Other dBase programs keep others out of a table they change by its header's lock (and a
  // record's while they edit it), not by a share mode: the pack waits for those, and holds them
  // until the table closes for its copy to take its place.
  const int32_t slots = CountRecords();
  (void)LockRange(kVirtualLockBase - slots, slots + 1, true);
  const struct TRelease {
    TDbfFile& Table;
    int32_t Slots;
    ~TRelease() { (void)Table.UnlockRange(kVirtualLockBase - Slots, Slots + 1); }
  } release{*this, slots};
  MendHeaderBeforeWrite();
  if (IsMemoryMode(Mode())) {
    PackInPlace(*this);
    return;
  }
  TOsServices& os = OsServices();
  const std::string tableName = FileName();
  int counter = 0;
  const std::string copyName = FindFreeName(tableName, counter);
  // A table without a memo file object keeps its block numbers into the old memo file, which
  // then stays; the copy's own memo file is dropped.
  const std::string copyMemo = MemoFileName(copyName, FTableLevel);
  const bool packMemo = MemoFile() != nullptr;
  std::vector<TRename> renames;
  const std::string journal = PackJournalName(tableName);
  auto dropCopy = [&] {
    DeleteQuietly(copyName);
    DeleteQuietly(copyMemo);
    for (const TRename& rename : renames) DeleteQuietly(rename.Copy);
    DeleteQuietly(journal);
  };
  // Each copy is named in the journal before it is made, so that the next open deletes the
  // copies of a pack stopped before it finished them.
  auto noteCopies = [&] {
    RaiseIfNotDurable(journal, WriteDurably(journal, JournalText(FileFolder(tableName), copyName, renames, false)));
  };

  try {
    noteCopies();
    WritePackedCopy(*this, copyName, renames, noteCopies);
    VerifyPackedCopy(*this, copyName);
  } catch (...) {
    dropCopy();
    throw;
  }

  // Writers stay out from first to last: the old table stays open, denying them write access,
  // until the copy has its name, and the copy is held the same way before it takes the name;
  // the reopen takes that hold over. Between a close and an open by name another process could
  // open the old table (and write into a file about to lose its name), or open the table with
  // the journal present and finish, that is remove, the pack in progress.
  TOsOpenResult hold = os.OpenFile(copyName, TOsAccess::ReadWrite, TOsShare::DenyWrite,
                                   TOsCreation::OpenExisting);
  if (!hold.Ok()) {
    dropCopy();
    RaiseReplaceError(tableName, hold.Error);
  }
  auto giveUp = [&] {
    (void)os.CloseFile(hold.Handle);
    dropCopy();
  };
  if (TOsError error = WriteDurably(journal, JournalText(FileFolder(tableName), copyName, renames, true));
      error.Failed()) {
    giveUp();
    RaiseIfNotDurable(journal, error);
  }
  if (TOsError error = os.RenameFile(copyName, tableName); error.Failed()) {
    giveUp();
    RaiseReplaceError(tableName, error);
  }
  // Committed: the packed table carries the name.
  if (!packMemo) DeleteQuietly(copyMemo);
  // The companions take their names while the old ones are still open here, so that no other
  // writer meets the packed table beside an old memo or index file.
  const TOsError companionError = CompleteInterruptedPack(tableName);
  CloseTable();
  AdoptHandleAtOpen(hold.Handle);
  try {
    OpenTable();
  } catch (const Exception& e) {
    RaiseDbfError(Format(STRING_PACK_REOPEN_ERROR, tableName, e.Message()));
  }
  // The journal stays, so that the next open of the table finishes the job.
  if (companionError.Failed()) RaiseReplaceError(tableName, companionError);
}
