// Memo files: opening and header set-up, reading a memo into a stream, writing a stream as a
// memo (in place or at the end of the file), the DBT and FPT header fields, and the null file.
#include "engine/dbf_memo.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_str.h"

namespace {

constexpr uint8_t kTerminator = 0x1A;
constexpr int32_t kLengthHeaderSize = 8;  // dBase IV/7 and FoxPro block header
constexpr int kDbt3VersionOffset = 16;
constexpr uint8_t kDbt3Version = 3;
constexpr int kDbtBlockSizeOffset = 20;
constexpr int kFptBlockSizeOffset = 6;
constexpr uint8_t kDbtMemoSignature[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr uint32_t kFptTextType = 1;

bool IsLevel3(const TMemoFile& memo) { return memo.TableLevel() == kLevelDbase3; }

// The first block that lies wholly after the header.
int32_t FirstDataBlock(int32_t blockSize) {
  return (kMemoHeaderSize + blockSize - 1) / blockSize;
}

// Block sizes a new file can record (its header holds them in 16 bits); others become 512.
int32_t UsableBlockSize(int32_t blockSize) {
  return blockSize >= 1 && blockSize <= 0xFFFF ? blockSize : kDefaultMemoBlockSize;
}

}  // namespace

TMemoFile::TMemoFile() = default;

// ---- Open and close ----

void TMemoFile::OpenMemo() {
  if (FOpened) return;
  SetPagesAfterHeader(false);
  OpenStorage();
  SetHeaderLength(kMemoHeaderSize);
  LoadHeader();  // also on a reopen, when the header size did not change
  if (IsLevel3(*this) && HeaderSize() > kDbt3VersionOffset) Header()[kDbt3VersionOffset] = kDbt3Version;
  SetVirtualLocks(false);

  if (IsCreateMode(Mode()) || HeaderSize() == 0) {
    int32_t blockSize = IsLevel3(*this) ? kDefaultMemoBlockSize : UsableBlockSize(FCreateBlockSize);
    // Rounded up: a block size that does not divide 512 must not start memos inside the header.
    SetFirstFreeBlock(FirstDataBlock(blockSize));
    SetBlockSize(blockSize);
    MarkHeaderModified();
  }
  // An unusable block size is read as 512 and mended by the first memo written at the end.
  SetRecordLength(UsableStoredBlockSize() ? GetBlockSize() : kDefaultMemoBlockSize);
  FBuffer.assign(static_cast<size_t>(RecordSize()) + 2, 0);  // the two extra bytes stay zero
  FOpened = true;
}

// 0 is read as 512, as other programs read it; a block too small for the memo's own 8-byte
// header can only come from a damaged file and is read the same way.
bool TMemoFile::UsableStoredBlockSize() {
  const int32_t stored = GetBlockSize();
  return stored != 0 && (IsLevel3(*this) || stored >= kLengthHeaderSize);
}

void TMemoFile::CloseMemo() {
  if (!FOpened) return;
  CloseStorage();
  FBuffer.clear();
  FOpened = false;
}

// ---- Soundness ----

int32_t TMemoFile::FirstMemoBlock() const { return FirstDataBlock(RecordSize()); }

// A memo file only grows at its end, where the next free block points: the file then ends in
// the block before it (other programs leave the last block short or fill it).
std::string TMemoFile::HeaderDamage() {
  if (RecordSize() == 0) return {};  // the stand-in for a missing file holds nothing
  const int32_t stored = GetBlockSize();
  if (!UsableStoredBlockSize() && stored != 0) return Format(STRING_DAMAGE_MEMO_BLOCK_SIZE, stored);
  const int64_t blockSize = RecordSize();
  const int64_t next = FirstFreeBlock();
  (void)CountRecords();  // takes the file's size
  const int64_t size = FileSize();
  // Blocks past the next free one are free too: a writer stores its memo's blocks before the
  // header that counts them, so another writer still at work or one that was stopped leaves them.
  const bool sound = next >= FirstMemoBlock() && (next == FirstMemoBlock() || size > (next - 1) * blockSize);
  if (sound) return {};
  return Format(STRING_DAMAGE_MEMO_NEXT_FREE, static_cast<int64_t>(FirstFreeBlock()), size,
                static_cast<int64_t>(blockSize));
}

bool TMemoFile::HoldsMemoAt(int32_t block) {
  if (RecordSize() == 0) return false;
  return block >= FirstMemoBlock() && block < FirstFreeBlock();
}

// ---- Reading ----

int32_t TMemoFile::ReadBlock(int32_t n) {
  int32_t got = ReadRecordAt(n, FBuffer.data());
  if (got < RecordSize()) std::fill(FBuffer.begin() + got, FBuffer.end() - 2, 0);
  return got;
}

void TMemoFile::LoadMemo(int32_t blockNo, TStream& stream) {
  stream.SetSize(0);
  stream.SetPosition(0);
  if (blockNo <= 0 || RecordSize() == 0 || !FOpened) return;
  int32_t got = ReadBlock(blockNo);
  if (got == 0) return;
  int32_t length = GetMemoLength();
  if (length >= 0) {
    LoadLengthPrefixed(blockNo, length, stream);
  } else {
    LoadTerminated(blockNo, got, stream);
  }
  stream.SetPosition(0);
}

// The stream grows only by what the file really holds, so a damaged length cannot make it
// allocate more than the file's size.
void TMemoFile::LoadLengthPrefixed(int32_t blockNo, int32_t length, TStream& stream) {
  const int32_t blockSize = RecordSize();
  int32_t offset = std::min(kLengthHeaderSize, blockSize);
  int64_t left = length;
  for (;;) {
    int64_t part = std::min<int64_t>(left, blockSize - offset);
    stream.WriteBuffer(FBuffer.data() + offset, part);
    left -= part;
    if (left == 0) return;
    offset = 0;
    if (blockNo == std::numeric_limits<int32_t>::max()) return;
    if (ReadBlock(++blockNo) == 0) return;
  }
}

// Text runs until a 0x1A followed by another 0x1A or a zero byte, possibly across a block end.
// A lone 0x1A inside the text is kept as text.
// A memo cut off by the end of the file keeps only the bytes the file holds.
void TMemoFile::LoadTerminated(int32_t blockNo, int32_t got, TStream& stream) {
  const int32_t blockSize = RecordSize();
  for (;;) {
    const uint8_t* block = FBuffer.data();
    for (int32_t i = 0; i + 1 < blockSize; ++i) {
      if (block[i] == kTerminator && (block[i + 1] == kTerminator || block[i + 1] == 0)) {
        stream.WriteBuffer(block, std::min(i, got));
        return;
      }
    }
    stream.WriteBuffer(block, got);
    uint8_t last = block[blockSize - 1];
    if (got < blockSize || blockNo == std::numeric_limits<int32_t>::max()) return;
    got = ReadBlock(++blockNo);
    if (got == 0) return;
    if (last == kTerminator && (block[0] == kTerminator || block[0] == 0)) {
      stream.SetSize(stream.Size() - 1);
      return;
    }
  }
}

// ---- Writing ----

void TMemoFile::StoreMemo(int32_t& blockNo, TStream& stream) {
  const int64_t size = stream.Size();
  if (size == 0) {
    blockNo = 0;
    return;
  }
  const int32_t blockSize = RecordSize();
  int32_t headerBytes = IsLevel3(*this) ? 0 : kLengthHeaderSize;
  int32_t terminators = IsLevel3(*this) ? 2 : 0;
  const int64_t needed = (headerBytes + size + terminators + blockSize - 1) / blockSize;
  const int32_t lastUsable = std::numeric_limits<int32_t>::max() - static_cast<int32_t>(std::min<int64_t>(needed, std::numeric_limits<int32_t>::max()));

  LockSlot(0);
  // Another process may have appended since this header was read.
  if (Shared()) LoadHeader();
  // The header goes back whole with the new next free block: a block size memos cannot be
  // read in goes back as the 512 every reader takes it for.
  if (!UsableStoredBlockSize()) SetBlockSize(kDefaultMemoBlockSize);
  int32_t block = std::max(FirstFreeBlock(), FirstDataBlock(blockSize));
  // A next free block past the end of the file can only come from a damaged header; the end of
  // the file is free as well and does not grow the file by the damage.
  (void)CountRecords();  // in shared modes this takes the size others gave the file
  const int64_t endBlock = (FileSize() + blockSize - 1) / blockSize;
  if (block > endBlock) block = static_cast<int32_t>(std::max<int64_t>(endBlock, FirstDataBlock(blockSize)));
  if (block > lastUsable) {
    UnlockSlot(0);
    RaiseDbfWriteError(STRING_WRITE_ERROR);
  }

  uint8_t* buffer = FBuffer.data();
  std::memset(buffer, ' ', blockSize);
  if (TableLevel() == kLevelFoxPro) {
    PutBE32(buffer, kFptTextType);
    PutBE32(buffer + 4, static_cast<uint32_t>(size));
  } else if (!IsLevel3(*this)) {
    std::memcpy(buffer, kDbtMemoSignature, 4);
    PutLE32(buffer + 4, static_cast<uint32_t>(size + kLengthHeaderSize));
  }

  stream.SetPosition(0);
  int32_t next = block;
  for (;;) {
    // The first block holds the length header even when the block has no room for text.
    int32_t used = headerBytes + static_cast<int32_t>(stream.Read(buffer + headerBytes, blockSize - headerBytes));
    while (used < blockSize && terminators > 0) {
      buffer[used++] = kTerminator;
      --terminators;
    }
    if (used == 0) break;
    std::memset(buffer + used, ' ', blockSize - used);
    WriteRecordAt(next++, buffer);
    headerBytes = 0;
  }

  if (!WriteError()) {
    const int32_t oldFree = FirstFreeBlock();
    SetFirstFreeBlock(next);
    MarkHeaderModified();
    SaveHeader();
    if (WriteError()) SetFirstFreeBlock(oldFree);
  }
  UnlockSlot(0);
  if (WriteError()) {
    // The header still names the old end, so the blocks written count as free space again.
    ResetWriteError();
    RaiseDbfWriteError(STRING_WRITE_ERROR);
  }
  blockNo = block;
}

void TNullMemoFile::StoreMemo(int32_t& blockNo, TStream& stream) {
  if (stream.Size() != 0) RaiseDbfError(Format(STRING_MEMO_FILE_MISSING, FileName()));
  blockNo = 0;
}

// ---- dBase header fields ----

int32_t TDbaseMemoFile::GetBlockSize() {
  if (IsLevel3(*this)) return kDefaultMemoBlockSize;
  return GetLE16(Header() + kDbtBlockSizeOffset);
}

int32_t TDbaseMemoFile::GetMemoLength() {
  const uint8_t* block = Buffer();
  if (std::memcmp(block, kDbtMemoSignature, 4) != 0) return -1;
  uint32_t stored = GetLE32(block + 4);
  if (stored < kLengthHeaderSize) return 0;
  return static_cast<int32_t>(std::min<uint32_t>(stored - kLengthHeaderSize, std::numeric_limits<int32_t>::max()));
}

int32_t TDbaseMemoFile::FirstFreeBlock() {
  return static_cast<int32_t>(GetLE32(Header()));
}

void TDbaseMemoFile::SetFirstFreeBlock(int32_t block) { PutLE32(Header(), static_cast<uint32_t>(block)); }

// Level 3 has no block size in its header: it is always 512.
void TDbaseMemoFile::SetBlockSize(int32_t blockSize) {
  if (!IsLevel3(*this)) PutLE16(Header() + kDbtBlockSizeOffset, static_cast<uint16_t>(blockSize));
}

// ---- FoxPro header fields ----

int32_t TFoxProMemoFile::GetBlockSize() { return GetBE16(Header() + kFptBlockSizeOffset); }

int32_t TFoxProMemoFile::GetMemoLength() {
  return static_cast<int32_t>(std::min<uint32_t>(GetBE32(Buffer() + 4), std::numeric_limits<int32_t>::max()));
}

int32_t TFoxProMemoFile::FirstFreeBlock() {
  return static_cast<int32_t>(GetBE32(Header()));
}

void TFoxProMemoFile::SetFirstFreeBlock(int32_t block) { PutBE32(Header(), static_cast<uint32_t>(block)); }

void TFoxProMemoFile::SetBlockSize(int32_t blockSize) {
  PutBE16(Header() + kFptBlockSizeOffset, static_cast<uint16_t>(blockSize));
}

// ---- Finding and opening ----

namespace {

std::unique_ptr<TMemoFile> OpenMemoFile(std::unique_ptr<TMemoFile> memo, const std::string& fileName,
                                        int level, TAccessMode mode, int32_t blockSize) {
  memo->SetFileName(fileName);
  memo->SetMode(mode);
  memo->SetAutoCreate(false);
  memo->SetCreateBlockSize(blockSize);
  memo->SetTableLevel(level);
  memo->OpenMemo();
  return memo;
}

}  // namespace

std::string MemoFileName(const std::string& tableFileName, int level) {
  return CompanionFileName(tableFileName, level == kLevelFoxPro ? ".fpt" : ".dbt");
}

std::string FindMemoFile(const std::string& tableFileName, int level) {
  return FindCompanionFile(tableFileName, level == kLevelFoxPro ? ".fpt" : ".dbt");
}

std::unique_ptr<TMemoFile> NewMemoFile(int level) {
  if (level == kLevelFoxPro) return std::make_unique<TFoxProMemoFile>();
  return std::make_unique<TDbaseMemoFile>();
}

std::unique_ptr<TMemoFile> OpenTableMemo(const std::string& tableFileName, int level,
                                         TAccessMode mode) {
  std::string found = FindMemoFile(tableFileName, level);
  if (found.empty()) {
    return OpenMemoFile(std::make_unique<TNullMemoFile>(), MemoFileName(tableFileName, level),
                        level, mode, 0);
  }
  return OpenMemoFile(NewMemoFile(level), found, level, mode, 0);
}

std::unique_ptr<TPagedFile> OpenMemoOfTable(TDbfFile& table) {
  std::unique_ptr<TMemoFile> memo = OpenTableMemo(table.FileName(), table.TableLevel(), table.Mode());
  if (const std::string damage = memo->HeaderDamage(); !damage.empty())
    table.NoteDamage(Format(STRING_TABLE_DAMAGED, memo->FileName(), damage));
  return memo;
}

std::unique_ptr<TMemoFile> CreateTableMemo(const std::string& tableFileName, int level,
                                           TAccessMode mode, int32_t blockSize) {
  return OpenMemoFile(NewMemoFile(level), MemoFileName(tableFileName, level), level, mode,
                      blockSize);
}
