// TDbfFile: opening a table (recognition, header, descriptors, companions), the header
// stamp, and the record life cycle: append, lock for edit, commit, deletion notice, the
// _DBASELOCK stamp, autoincrement values and exclusive access over all companions.
#include "engine/dbf_dbffile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>

#include "engine/dbf_common.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_pack.h"
#include "engine/dbf_str.h"
#include "platform/os/collation.h"

namespace {

constexpr char kLockFieldName[] = "_DBASELOCK";
// The first 8 bytes of _DBASELOCK are its counter and time stamp; the user name follows.
constexpr int kLockStampSize = 8;
constexpr int kFieldPropertiesHeader = 16;
constexpr int kFieldPropertySize = 15;

// Level from the version byte (and, for 0x?3, the language driver byte); 0 when unknown.
int LevelFromVersion(uint8_t version, uint8_t languageId) {
  switch (version & 7) {
    case 2:
    case 5: return kLevelFoxPro;
    case 3: return languageId != 0 ? kLevelDbase4 : kLevelDbase3;
    case 4: return kLevelDbase7;
    default: break;
  }
  return version == 0x30 || version == 0x31 ? kLevelFoxPro : 0;
}

// A write of the table as one change of every index file (TTableIndexFile::BeginChange): each
// file is marked as being changed from before its first key moves until the record is written,
// so that a process stopped anywhere in between leaves marks that make the next writer rebuild
// the files from the records. A write that failed settles only once its way back has put every
// key back; otherwise its marks stay for that rebuild.
class TIndexChange {
 public:
  explicit TIndexChange(std::vector<std::unique_ptr<TTableIndexFile>>& files) : FFiles(files) {
    try {
      for (; FBegun < FFiles.size(); ++FBegun) FFiles[FBegun]->BeginChange(true);
    } catch (...) {
      FSettled = true;  // nothing has moved yet
      End();
      throw;
    }
  }
  ~TIndexChange() { End(); }
  TIndexChange(const TIndexChange&) = delete;
  TIndexChange& operator=(const TIndexChange&) = delete;
  void Settle() { FSettled = true; }

 private:
  void End() {
    while (FBegun > 0) FFiles[--FBegun]->EndChange(FSettled);
  }
  std::vector<std::unique_ptr<TTableIndexFile>>& FFiles;
  size_t FBegun = 0;
  bool FSettled = false;
};

}  // namespace

TDbfFile::TDbfFile() : FIndexFileFactory(NewIndexOfTable) {}

TDbfFile::~TDbfFile() {
  try {
    CloseTable();
  } catch (...) {
  }
}

void TDbfFile::SetTableLevel(int level) {
  FTableLevel = level == kLevelDbase3 || level == kLevelDbase7 || level == kLevelFoxPro
                    ? level
                    : kLevelDbase4;
  FFieldDefs.SetTableLevel(FTableLevel);
}

void TDbfFile::SetRecordLength(int32_t bytes) {
  TPagedFile::SetRecordLength(bytes);
  FPrevBuffer.assign(static_cast<size_t>(std::max(bytes, 0)), 0);
  FBlankRecord.clear();
}

// ---- Open and close ----

void TDbfFile::OpenTable() {
  if (Active()) return;
  FForceClose = false;
  FCutShort = false;
  FDamage.clear();
  FMdxLeftOut = false;
  FMdxMismatch.reset();
  OpenStorage();
  // A header written new by WriteNewHeader needs no mending.
  FHeaderMended = IsCreateMode(Mode());
  if (FHeaderMended) return;
  try {
    // A pack stopped between putting the table and its companions in place is finished before
    // anything else is read, so that the table never meets a memo or index file of its
    // previous self.
    if (!IsMemoryMode(Mode())) CompleteStoppedPackAtOpen(FileName(), Mode() != amReadOnly);
    RecogniseTable();
    if (FForceClose) return;
    OpenMemoFile();
    OpenProductionIndex();
    for (auto& index : FIndexFiles) index->OpenIndex();
    // A pack reopens the table while it is exclusive: its companions give that back with it.
    for (auto& index : FIndexFiles) index->FollowExclusive(*this);
    if (FMemoFile) FMemoFile->FollowExclusive(*this);
    SettleIndexLanguage();
  } catch (...) {
    CloseTable();
    throw;
  }
}

void TDbfFile::RecogniseTable() {
  SetHeaderLength(kDbfHeaderBase);
  LoadHeader();
  int level = LevelFromVersion(Header()[0], Header()[kDbfHeaderLanguageId]);
  if (level == 0) RaiseDbfError(STRING_INVALID_DBF_FILE);
  SetTableLevel(level);
  uint16_t headerLength = GetLE16(Header() + kDbfHeaderLength);
  uint16_t recordLength = GetLE16(Header() + kDbfHeaderRecordLength);
  if (headerLength == 0 || recordLength == 0) {
    SetRecordLength(0);
    SetHeaderLength(0);
    FForceClose = true;
    return;
  }
  // Anything shorter cannot hold the fixed part of the header it claims to have.
  int32_t base = level == kLevelDbase7 ? kDbfHeaderBaseLevel7 : kDbfHeaderBase;
  if (headerLength < base) RaiseDbfError(STRING_INVALID_DBF_FILE);
  SetRecordLength(recordLength);
  SetHeaderLength(headerLength);
  ReadLanguage();
  ReadDescriptors();
  if (const std::string damage = StructureDamage(); !damage.empty())
    FDamage = Format(STRING_TABLE_DAMAGED, FileName(), damage);
  FCutShort = HeaderRecordCount() > CountRecords() && !AppendInFlight();
}

// Other programs lay the header out as table creation does: the descriptors, 0x0D, then at
// level 25 perhaps the 263 bytes of the container's path and at level 7 the field properties;
// some dBase III writers add one byte after the terminator. Records follow without gaps, each
// a deletion flag and the fields. Anything else means the header misplaces the records or the
// fields within them, and a write would land over other bytes than the ones read.
std::string TDbfFile::StructureDamage() {
  const bool level7 = FTableLevel == kLevelDbase7;
  const int32_t base = level7 ? kDbfHeaderBaseLevel7 : kDbfHeaderBase;
  const int32_t descSize = level7 ? kDbfDescriptorSizeLevel7 : kDbfDescriptorSize;
  (void)CountRecords();  // takes the file's size
  if (FileSize() < HeaderSize())
    return Format(STRING_DAMAGE_HEADER_PAST_END, HeaderSize(), static_cast<int64_t>(FileSize()));
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    const TDbfFieldDef& def = FFieldDefs.Items(i);
    if (def.Size() <= 0) return Format(STRING_DAMAGE_EMPTY_FIELD, def.FieldName());
  }
  // The descriptors' own lengths count, as stored (a level-3 'T' is read wider than it is
  // stored); wide character fields count as the descriptors widen them.
  if (FDescribedRecordSize != RecordSize())
    return Format(STRING_DAMAGE_RECORD_LENGTH, FDescribedRecordSize, RecordSize());
  const int32_t terminator = base + FFieldDefs.Count() * descSize;
  // Some writers close the descriptors with another byte (0x0A): a header that ends right after
  // it still leaves no doubt where the records start.
  const bool closed = terminator < HeaderSize() &&
                      (Header()[terminator] == kDbfTerminator || terminator + 1 == HeaderSize());
  if (!closed) return Format(STRING_DAMAGE_NO_TERMINATOR, terminator, HeaderSize());
  const int32_t extra = HeaderSize() - terminator - 1;
  const bool extraFits = level7 || extra == 0 ||
                         extra == (FTableLevel == kLevelFoxPro ? kFoxProBacklinkSize : 1);
  if (!extraFits) return Format(STRING_DAMAGE_HEADER_LENGTH, HeaderSize(), terminator + 1);
  return {};
}

void TDbfFile::RefuseWrite() const {
  if (!FDamage.empty()) RaiseDbfError(FDamage);
  RefuseWriteAroundIndex();
}

void TDbfFile::ReadLanguage() {
  if (FTableLevel == kLevelDbase7) {
    std::string name(reinterpret_cast<const char*>(Header() + kDbfHeaderLanguageName),
                     kDbfLanguageNameSize);
    FFileCodePage = CodePageFromLanguageName(name);
    FLanguageId = LanguageIdFromName(name);
  } else {
    FLanguageId = Header()[kDbfHeaderLanguageId];
    FFileCodePage = LanguageIdCodePage(FLanguageId);
  }
  FUseCodePage = FFileCodePage != 0 ? FFileCodePage : TDbfGlobals::Instance().DefaultCodePage();
}

void TDbfFile::ReadDescriptors() {
  FFieldDefs.Clear();
  FFieldDefs.SetTableLevel(FTableLevel);
  FLockField = nullptr;
  FNullField = nullptr;
  FLockUserLen = 0;
  FAutoIncPresent = false;
  FBlankRecord.clear();
  const bool level7 = FTableLevel == kLevelDbase7;
  const bool foxPro = FTableLevel == kLevelFoxPro;
  const int32_t base = level7 ? kDbfHeaderBaseLevel7 : kDbfHeaderBase;
  const int32_t descSize = level7 ? kDbfDescriptorSizeLevel7 : kDbfDescriptorSize;
  const int32_t nameWidth = level7 ? kDbfDescNameSizeLevel7 : kDbfDescNameSize;
  const int32_t slots = std::max(HeaderSize() - base, 0) / descSize;
  uint8_t desc[kDbfDescriptorSizeLevel7];
  int32_t offset = 1;
  int32_t nullPosition = 0;
  int32_t i = 0;
  bool terminated = false;
  std::vector<std::pair<int, int32_t>> wideSizes;  // character fields that may be wide
  do {
    ++i;
    std::memset(desc, 0, sizeof desc);
    (void)ReadBytes(base + static_cast<int64_t>(i - 1) * descSize, descSize, desc);
    const char* rawName = reinterpret_cast<const char*>(desc);
    std::string name = AnsiUpperCase(std::string_view(rawName, strnlen(rawName, nameWidth)));
    uint8_t type = desc[level7 ? kDbfDescTypeLevel7 : kDbfDescType];
    int32_t length = desc[level7 ? kDbfDescLengthLevel7 : kDbfDescLength];
    int32_t decimals = desc[level7 ? kDbfDescDecimalsLevel7 : kDbfDescDecimals];
    if (foxPro && (type == 'C' || type == 'c')) {
      length += 256 * decimals;
      decimals = 0;
    } else if ((type == 'C' || type == 'c') && decimals != 0) {
      wideSizes.emplace_back(i - 1, length + 256 * decimals);
    }
    bool isNullFlags = UpperCase(name) == kDbfNullFieldName;
    TDbfFieldDef& def = FFieldDefs.Add();
    def.SetFieldName(name);
    def.SetOffset(offset);
    def.SetSize(length);
    def.SetPrecision(decimals);
    if (level7) def.SetAutoIncNext(static_cast<int32_t>(GetLE32(desc + kDbfDescriptorAutoIncLevel7)));
    def.SetNativeFieldType(type);
    if (foxPro && (desc[kDbfDescFoxProFlags] & kDbfFoxProNullableFlag) && !isNullFlags)
      def.SetNullPosition(nullPosition++);
    if (name.empty() || def.FieldType() == ftUnknown) RaiseDbfError(STRING_INVALID_DBF_FILE);
    if (level7 && def.NativeFieldType() == '+') FAutoIncPresent = true;
    // A lock field too short for its counter and time stamp is treated as an ordinary field.
    if (name == kLockFieldName && length >= kLockStampSize) {
      FLockField = &def;
      FLockUserLen = std::min<int>(length - kLockStampSize,
                                   static_cast<int>(TDbfGlobals::Instance().UserName().size()));
    } else if (isNullFlags) {
      FNullField = &def;
    }
    offset += length;
    if (i >= slots) break;
    uint8_t next = 0;
    (void)ReadBytes(base + static_cast<int64_t>(i) * descSize, 1, &next);
    terminated = next == kDbfTerminator;
  } while (!terminated);
  FDescribedRecordSize = offset;
  int32_t widened = offset;
  for (const auto& [field, wide] : wideSizes) widened += wide - FFieldDefs.Items(field).Size();
  if (widened == RecordSize()) FDescribedRecordSize = widened;
  FFieldDefs.TakeWideCharacterFields(wideSizes, offset, RecordSize());
  if (level7) ReadFieldProperties(base + i * descSize + (terminated ? 1 : 0));
}

// The level-7 field properties block; every offset in it is checked against the header.
void TDbfFile::ReadFieldProperties(int32_t blockStart) {
  const int32_t blockSize = HeaderSize() - blockStart;
  if (blockSize < kFieldPropertiesHeader) return;
  const uint8_t* block = Header() + blockStart;
  const int count = GetLE16(block);
  const int arrayStart = GetLE16(block + 2);
  for (int k = 0; k < count; ++k) {
    int32_t at = arrayStart + k * kFieldPropertySize;
    if (at + kFieldPropertySize > blockSize) break;
    const uint8_t* prop = block + at;
    int fieldNo = GetLE16(prop + 2);
    if (fieldNo == 0 || fieldNo > FFieldDefs.Count()) continue;
    TDbfFieldDef& def = FFieldDefs.Items(fieldNo - 1);
    uint8_t kind = prop[4];
    if (kind == 1) {
      def.SetRequired(true);
      continue;
    }
    if (kind < 2 || kind > 4) continue;
    int32_t valueAt = GetLE16(prop + 11);
    int32_t valueLength = std::min<int32_t>(GetLE16(prop + 13), def.Size());
    if (valueAt + valueLength > blockSize) continue;
    if (def.DefaultBuf() == nullptr) def.AllocBuffers();
    uint8_t* dest = kind == 2 ? def.MinBuf() : kind == 3 ? def.MaxBuf() : def.DefaultBuf();
    std::memcpy(dest, block + valueAt, static_cast<size_t>(valueLength));
    if (kind == 2) def.SetHasMin(true);
    if (kind == 3) def.SetHasMax(true);
    if (kind == 4) def.SetHasDefault(true);
  }
}

// An appender raises the count before it writes its record and holds the record's slot until
// then: such a count is right, only not yet borne out by the file. Asked under the header lock
// when it matters for a write. A read-only open cannot lock, and only reads: it takes no count
// for such an append.
bool TDbfFile::AppendInFlight() {
  const int32_t next = CountRecords() + 1;
  if (HeaderRecordCount() < next || Mode() == amReadOnly) return false;
  if (!TryLockSlot(next)) return true;
  // The appender may have written its record and let the slot go between the count above and
  // this lock: the record is there then, and the file no longer falls short of the header.
  const bool written = CountRecords() >= next;
  UnlockSlot(next);
  return written;
}

void TDbfFile::UpdateMemoBit() {
  if (FTableLevel == kLevelFoxPro) return;
  if (FFieldDefs.HasMemoFields())
    Header()[0] |= kDbfMemoBit;
  else
    Header()[0] &= static_cast<uint8_t>(~kDbfMemoBit);
}

// Opening writes nothing, so that a session that only reads leaves every byte as it was (backup
// and sync programs, and a clerk comparing checksums, see an untouched table as untouched); the
// header is brought up to date here, with the first write, as dBase programs date the last
// update. Another process may have appended since this open read the header: the mending goes
// onto the header as it is under the lock. A header counting fewer records than the file holds
// is taken to be an append that died before its count: the records are there and readable, so
// the count takes them in. One counting more is a copy cut short, written only as a repair.
void TDbfFile::MendHeaderBeforeWrite() {
  RefuseWrite();
  if (FHeaderMended) return;
  {
    TSlotLock header(*this, 0);
    LoadHeader();
    const int32_t held = CountRecords();
    const int32_t counted = HeaderRecordCount();
    if (held != counted && !AppendInFlight()) {
      if (counted > held && !FRepairCutShort) RaiseCutShort();
      PutLE32(Header() + kDbfHeaderRecordCount, static_cast<uint32_t>(held));
    }
    UpdateMemoBit();
    if (FMdxLeftOut) Header()[kDbfHeaderMdxFlag] = 0;
    StampHeader();
    // Exclusive modes keep header changes until close; these must be on disk first.
    SaveHeader();
  }
  if (WriteError()) RaiseWriteError(STRING_WRITE_ERROR);
  FMdxLeftOut = false;
  FCutShort = false;
  FHeaderMended = true;
}

void TDbfFile::RaiseCutShort() {
  RaiseDbfError(Format(STRING_TABLE_CUT_SHORT, FileName(), CountRecords(), HeaderRecordCount()));
}

void TDbfFile::OpenMemoFile() {
  if (FFieldDefs.HasMemoFields() && FMemoFileFactory) FMemoFile = FMemoFileFactory(*this);
}

// An index file that the open leaves out for want of a factory stays linked in the header until
// the first write unlinks it: reading the table changes nothing. One made for another language
// stays linked whatever the answer, and no write goes around it (RefusesWrites).
void TDbfFile::OpenProductionIndex() {
  if (FTableLevel == kLevelFoxPro || Header()[kDbfHeaderMdxFlag] == 0) return;
  if (IsMemoryMode(Mode()) || !FIndexFileFactory) {
    FMdxLeftOut = true;
    return;
  }
  // Tables copied from DOS carry "X.MDX" beside "x.dbf" as often as not.
  if (const std::string mdxName = FindCompanionFile(FileName(), ".mdx"); !mdxName.empty()) {
    std::unique_ptr<TTableIndexFile> mdx = FIndexFileFactory(*this, mdxName);
    mdx->SetMode(Mode());
    mdx->SetAutoCreate(false);
    mdx->OpenIndex();
    if (const TLocaleMismatch* mismatch = mdx->LocaleMismatch()) {
      FMdxMismatch = *mismatch;
      FMdxAnswer = mdx->LocaleAnswer();
    }
    if (mdx->ForceClose()) return;
    FMdxFile = mdx.get();
    for (const std::string& name : mdx->IndexNames()) FIndexNames.emplace_back(name, FMdxFile);
    FIndexFiles.push_back(std::move(mdx));
    return;
  }
  bool deleteLink = true;
  if (FOnIndexMissing) FOnIndexMissing(deleteLink);
  if (deleteLink)
    FMdxLeftOut = true;
  else
    FForceClose = true;
}

TTableIndexFile* TDbfFile::FindIndexFile(const std::string& name) const {
  for (const auto& [indexName, index] : FIndexNames) {
    if (SameText(indexName, name)) return index;
  }
  return nullptr;
}

void TDbfFile::CloseTable() {
  if (!Active()) return;
  for (auto& index : FIndexFiles) index->CloseIndex();
  FMemoFile.reset();
  CloseStorage();
  if (FMdxFile) {
    std::erase_if(FIndexNames, [&](const auto& entry) { return entry.second == FMdxFile; });
    std::erase_if(FIndexFiles, [&](const auto& index) { return index.get() == FMdxFile; });
    FMdxFile = nullptr;
  }
  FPrevBuffer.assign(FPrevBuffer.size(), 0);
  FBlankRecord.clear();
  FLanguageId = 0;
  FMdxMismatch.reset();
}

// ---- Header ----

int32_t TDbfFile::HeaderRecordCount() const {
  return HeaderSize() >= kDbfHeaderBase
             ? static_cast<int32_t>(GetLE32(Header() + kDbfHeaderRecordCount))
             : 0;
}

void TDbfFile::SetHeaderRecordCount(int32_t count) {
  if (HeaderSize() < kDbfHeaderBase) return;
  PutLE32(Header() + kDbfHeaderRecordCount, static_cast<uint32_t>(count));
  MarkHeaderModified();
}

void TDbfFile::StampHeader() {
  if (HeaderSize() == 0) return;
  StampDate();
  WriteEndOfFile();
}

void TDbfFile::StampDate() {
  TOsLocalTime now = OsServices().LocalTime();
  if (HeaderSize() >= 4) {
    Header()[1] = static_cast<uint8_t>(now.Year - 1900);
    Header()[2] = static_cast<uint8_t>(now.Month);
    Header()[3] = static_cast<uint8_t>(now.Day);
  }
  MarkHeaderModified();
}

// In shared modes the place after the last record may be the slot of an appender in another
// process: the byte goes only into a slot that is ours or free and not yet written. Callers hold
// the header lock, so appenders choosing their slot (also under it) never see this borrowed one.
void TDbfFile::WriteEndOfFile() {
  const int32_t slot = CountRecords() + 1;
  const bool borrowSlot = Shared() && slot != FAppendSlot;
  if (borrowSlot && !TryLockSlot(slot)) return;
  if (!borrowSlot || !SlotWritten(slot)) {
    const uint8_t eof = kDbfEndOfFile;
    WriteBytes(RecordOffset(slot), 1, &eof);
  }
  if (borrowSlot) UnlockSlot(slot);
}

bool TDbfFile::SlotWritten(int32_t n) {
  uint8_t flag = 0;
  return ReadBytes(RecordOffset(n), 1, &flag) == 1 && flag != kDbfEndOfFile && flag != 0;
}

// ---- Records ----

void TDbfFile::StampLockField(uint8_t* record) const {
  if (!FLockField) return;
  uint8_t* field = record + FLockField->Offset();
  int32_t span = FieldSpan(*FLockField);
  if (span < kLockStampSize) return;
  TOsLocalTime now = OsServices().LocalTime();
  PutLE16(field, static_cast<uint16_t>(GetLE16(field) + 1));
  field[2] = static_cast<uint8_t>(now.Hour);
  field[3] = static_cast<uint8_t>(now.Minute);
  field[4] = static_cast<uint8_t>(now.Second);
  field[5] = static_cast<uint8_t>(now.Year - 1900);
  field[6] = static_cast<uint8_t>(now.Month);
  field[7] = static_cast<uint8_t>(now.Day);
  std::memset(field + kLockStampSize, ' ', static_cast<size_t>(span - kLockStampSize));
  const std::string& user = TDbfGlobals::Instance().UserName();
  size_t userBytes = std::min<size_t>({static_cast<size_t>(FLockUserLen), user.size(),
                                       static_cast<size_t>(span - kLockStampSize)});
  std::memcpy(field + kLockStampSize, user.data(), userBytes);
}

// The whole header goes back with the new values: in shared modes it is read again under its
// lock, so that the record count and values other processes have written since are kept.
void TDbfFile::TakeAutoIncValues(uint8_t* record) {
  if (FTableLevel != kLevelDbase7 || !FAutoIncPresent) return;
  TSlotLock header(*this, 0);
  if (Shared()) LoadHeader();
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    TDbfFieldDef& def = FFieldDefs.Items(i);
    if (def.NativeFieldType() != '+') continue;
    const int64_t at = kDbfHeaderBaseLevel7 + static_cast<int64_t>(i) * kDbfDescriptorSizeLevel7 +
                       kDbfDescriptorAutoIncLevel7;
    const bool inHeader = at + 4 <= HeaderSize();
    int32_t next = def.AutoIncNext();
    if (Shared() && inHeader) next = static_cast<int32_t>(GetLE32(Header() + at));
    EncodeField(i, ftInteger, &next, record, false);
    def.SetAutoIncNext(next + 1);
    if (inHeader) PutLE32(Header() + at, static_cast<uint32_t>(next + 1));
  }
  StampHeader();
}

// Appenders count by record number, not by one more: appenders take their slots in turn but may
// count in any order, and the first to count must not leave the header behind a later slot that
// is already written (nor a first write's mending, which counts what the file holds, ahead of
// one still to count).
bool TDbfFile::CountAppendedRecord(int32_t recNo, bool counted) {
  TSlotLock header(*this, 0);
  // Exclusive modes keep the header until close: read again after a header write that failed,
  // the file's older count would be taken for this open's.
  if (Shared()) LoadHeader();
  const int32_t count = HeaderRecordCount();
  const int32_t want = counted ? std::max(count, recNo) : (count == recNo ? recNo - 1 : count);
  if (want == count) return true;
  SetHeaderRecordCount(want);
  if (Shared() && WriteError()) {
    // The file keeps the count it had; so does this view of it.
    PutLE32(Header() + kDbfHeaderRecordCount, static_cast<uint32_t>(count));
    return false;
  }
  StampHeader();
  return true;
}

// Chosen under the header lock: a slot locked by someone else then belongs to an appender, who
// will fill it, and skipping it leaves no hole. Only such conflicts move on; a slot the system
// cannot lock at all raises.
int32_t TDbfFile::LockAppendSlot() {
  TSlotLock header(*this, 0);
  for (int32_t n = CountRecords() + 1;; ++n) {
    if (!TryLockSlot(n)) continue;
    // Another appender may have written this slot and released it since the count was taken.
    if (!Shared() || !SlotWritten(n)) return n;
    UnlockSlot(n);
  }
}

void TDbfFile::RemoveKeys(size_t count, int32_t recNo, const uint8_t* record) {
  for (size_t k = 0; k < count && k < FIndexFiles.size(); ++k) FIndexFiles[k]->Delete(recNo, record);
}

void TDbfFile::RaiseWriteError(const char* message) {
  ResetWriteError();
  RaiseDbfWriteError(message);
}

int32_t TDbfFile::AppendRecord(uint8_t* record) {
  MendHeaderBeforeWrite();
  const int32_t n = LockAppendSlot();
  FAppendSlot = n;
  // Released and forgotten on every way out: a later stamp must not take the slot for ours.
  struct TReleaseSlot {
    TDbfFile& File;
    ~TReleaseSlot() {
      File.UnlockSlot(File.FAppendSlot);
      File.FAppendSlot = -1;
    }
  } release{*this};

  TakeAutoIncValues(record);
  if (WriteError()) RaiseDbfWriteError(STRING_WRITE_ERROR);
  TIndexChange change(FIndexFiles);
  // The one way back when a step fails, taken while the slot is still held.
  size_t keyed = 0;      // index files that took the record's key
  bool counted = false;  // the header's count includes the record
  bool halfKeyed = false;  // an index file failed inside: whether it took its keys back is unknown
  const TUndoOnFailure undo([&] {
    // A count that cannot be taken back either stays one ahead of the records: opens leave it
    // so, and the table reads as cut short until a repair stores the count the file holds (or
    // the marks left here have the next writer take it back).
    const bool uncounted = !counted || CountAppendedRecord(n, false);
    RemoveKeys(keyed, n, record);
    ResetWriteError();
    if (uncounted && !halfKeyed) change.Settle();
  });

  for (; keyed < FIndexFiles.size(); ++keyed) {
    TTableIndexFile& index = *FIndexFiles[keyed];
    halfKeyed = true;
    const bool taken = index.Insert(n, record);
    halfKeyed = false;
    if (!taken) RaiseDbfError(index.TakeKeyViolation());
    if (index.WriteError()) {
      index.ResetWriteError();
      halfKeyed = true;
      RaiseDbfWriteError(STRING_WRITE_INDEX_ERROR);
    }
  }
  counted = CountAppendedRecord(n, true);
  if (WriteError()) RaiseDbfWriteError(STRING_WRITE_ERROR);
  StampLockField(record);
  // The count and the file's size may show the slot before it is written (another appender's
  // later slot lengthens the file too); this slot's lock, held until the record is in, tells
  // readers to pass over it (UnwrittenSlot).
  WriteRecordAt(n, record);
  if (WriteError()) RaiseDbfWriteError(STRING_WRITE_ERROR);
  change.Settle();
  // The count's stamp put the end-of-file byte where this record now is; readers look for it
  // after the last record. The record is in whether or not the byte follows (a later stamp
  // writes it again), so neither a failed write of it nor a lock the system refuses for it is
  // the append's: the append is reported as done.
  try {
    const TSlotLock header(*this, 0);
    WriteEndOfFile();
  } catch (const EDbfError&) {
  }
  ResetWriteError();
  return n;
}

void TDbfFile::LockForEdit(int32_t recNo, uint8_t* buffer) {
  // An edit that could never be written is refused before it begins.
  RefuseWrite();
  if (WritesRefused()) RaiseCutShort();
  if (!TryLockSlot(recNo)) RaiseDbfError(STRING_RECORD_LOCKED);
  (void)ReadRecordAt(recNo, buffer);
  std::memcpy(FPrevBuffer.data(), buffer, FPrevBuffer.size());
  if (FLockField) {
    try {
      MendHeaderBeforeWrite();
    } catch (...) {
      UnlockSlot(recNo);
      throw;
    }
    StampLockField(buffer);
    WriteRecordAt(recNo, buffer);
    // Reported here, where it failed, and not by the commit or append that comes next.
    if (WriteError()) {
      UnlockSlot(recNo);
      RaiseWriteError(STRING_WRITE_ERROR);
    }
  }
}

void TDbfFile::CommitEdit(int32_t recNo, uint8_t* buffer) {
  try {
    MendHeaderBeforeWrite();
  } catch (...) {
    UnlockSlot(recNo);
    throw;
  }
  const uint8_t* prev = FPrevBuffer.data();
  TIndexChange change(FIndexFiles);
  // Index files whose keys moved to the new record; on any failure they move back, last first.
  // A file that fails puts back its own tags before it raises or refuses.
  size_t moved = 0;
  bool halfMoved = false;  // a file failed inside: whether it moved its keys back is unknown
  const TUndoOnFailure undo([&] {
    while (moved > 0) (void)FIndexFiles[--moved]->Update(recNo, buffer, prev);
    ResetWriteError();
    if (!halfMoved) change.Settle();
  });
  for (; moved < FIndexFiles.size(); ++moved) {
    halfMoved = true;
    const bool taken = FIndexFiles[moved]->Update(recNo, prev, buffer);
    halfMoved = false;
    if (!taken) RaiseDbfError(FIndexFiles[moved]->TakeKeyViolation());
  }
  WriteRecordAt(recNo, buffer);
  // The record on disk is still the previous one when the write failed: its keys go back. A
  // short write leaves the start of the new record over the old one: the previous record goes
  // back whole (over bytes the file already has, which needs no new space) before the lock is
  // let go.
  if (WriteError()) {
    ResetWriteError();
    WriteRecordAt(recNo, prev);
    UnlockSlot(recNo);
    RaiseDbfWriteError(STRING_WRITE_ERROR);
  }
  change.Settle();
  UnlockSlot(recNo);
}

void TDbfFile::ForgetStoppedAppend() {
  if (Mode() == amReadOnly || IsMemoryMode(Mode())) return;
  {
    TSlotLock header(*this, 0);
    LoadHeader();
    const int32_t held = CountRecords();
    if (HeaderRecordCount() != held + 1 || AppendInFlight()) return;
    SetHeaderRecordCount(held);
    StampHeader();
    SaveHeader();
  }
  if (WriteError()) RaiseWriteError(STRING_WRITE_ERROR);
  FCutShort = false;
}

bool TDbfFile::UnwrittenSlot(int32_t recNo, const uint8_t* record) {
  return (record[0] == 0 || record[0] == kDbfEndOfFile) && SlotLockedElsewhere(recNo);
}

void TDbfFile::CheckKeys(int32_t recNo, const uint8_t* record) {
  RefuseWrite();
  const uint8_t* prev = recNo > 0 ? FPrevBuffer.data() : nullptr;
  for (auto& index : FIndexFiles) {
    std::string refusal = index->KeyRefusal(recNo, prev, record);
    if (!refusal.empty()) RaiseDbfError(refusal);
  }
}

// ---- Exclusive access ----

void TDbfFile::BeginExclusive() {
  TPagedFile::BeginExclusive();
  if (Mode() < amMemoryCreate || Mode() > amExclusiveOpen) return;
  for (auto& index : FIndexFiles) index->BeginExclusive();
  if (FMemoFile) FMemoFile->BeginExclusive();
}

void TDbfFile::LeaveExclusive() {
  for (auto& index : FIndexFiles) index->LeaveExclusive();
  if (FMemoFile) FMemoFile->LeaveExclusive();
  TPagedFile::LeaveExclusive();
}
