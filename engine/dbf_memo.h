// Memo files: the DBT (dBase III, IV, 7) and FPT (FoxPro) companions that hold the text of a
// table's memo fields, and the null memo file that stands in when a table's memo file is missing.
//
// A memo file is a paged file whose pages are memo blocks numbered from 0 at byte 0, so the
// blocks that overlap the 512-byte header never hold memos. The table file creates, opens and
// owns its memo file; the dataset's memo streams and the pack read and write memos through
// LoadMemo and StoreMemo. Single-threaded; several processes share a memo file through a real
// byte-range lock on block 0, held while a memo is appended at the end.
//
// Header layouts (all other bytes zero in new files):
//
//   .dbt, level 3         OFFSET | SIZE | MEANING
//                          0     | 4    | next free block, little-endian
//                          16    | 1    | version, 3
//                         (block size is always 512)
//   .dbt, levels 4 and 7   0     | 4    | next free block, little-endian
//                          20    | 2    | block size, little-endian
//   .fpt, level 25         0     | 4    | next free block, big-endian
//                          6     | 2    | block size, big-endian
//
// Memo contents, from the memo's first block through consecutive blocks, the rest of the last
// block filled with spaces:
//   level 3          text, then 1A 1A
//   levels 4 and 7   FF FF 08 00, text length + 8 (LE32), text
//   level 25         type 1 (BE32), text length (BE32), text
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_pgfile.h"
#include "platform/rtl/classes.h"

class TDbfFile;

inline constexpr int32_t kMemoHeaderSize = 512;
inline constexpr int32_t kDefaultMemoBlockSize = 512;

class TMemoFile : public TPagedFile {
 public:

  // ---- Configuration, before OpenMemo ----
  int TableLevel() const { return FTableLevel; }
  void SetTableLevel(int level) { FTableLevel = level; }
  // Block size a newly created file gets; 0 or anything above 512 starts memos at block 1.
  int32_t CreateBlockSize() const { return FCreateBlockSize; }
  void SetCreateBlockSize(int32_t blockSize) { FCreateBlockSize = blockSize; }

  // ---- Open and close ----
  // Opens the file in Mode(); in a create mode writes a fresh header. Does nothing when opened.
  virtual void OpenMemo();
  void CloseMemo();
  bool Opened() const { return FOpened; }

  // ---- Memos ----
  // Replaces the stream's content with the memo at blockNo; block 0 or below gives nothing.
  void LoadMemo(int32_t blockNo, TStream& stream);
  // Stores all of the stream's bytes as a memo in new blocks at the end of the file; blockNo
  // receives its first block (0 for an empty stream). A memo that replaces another never goes
  // over the old one's blocks: until the record points to the new blocks, a process stopped at
  // any moment leaves the record's old memo whole (the blocks it left are free again at the next
  // pack). A failed write raises EDbfWriteError and leaves the next free block unchanged.
  // REQUIRES: opened.
  virtual void StoreMemo(int32_t& blockNo, TStream& stream);

  // ---- Soundness ----
  // Why the header cannot be right for the file (a reason for STRING_TABLE_DAMAGED): a block
  // size no memo fits in, or a next free block that is not where the last memo ends, so that a
  // new memo would go over another one. Empty when it can be right. REQUIRES: opened.
  std::string HeaderDamage();
  // Whether a memo can start at `block`: after the header and before the next free block, as
  // the header was last read.
  bool HoldsMemoAt(int32_t block);
  // The first block after the header.
  int32_t FirstMemoBlock() const;

  // ---- Header fields, over the layouts above ----
  virtual int32_t GetBlockSize() = 0;
  // Text length of the memo whose first block is in the buffer; -1 when that block has no
  // length header (a level-3 memo).
  virtual int32_t GetMemoLength() = 0;
  virtual int32_t FirstFreeBlock() = 0;
  virtual void SetFirstFreeBlock(int32_t block) = 0;
  virtual void SetBlockSize(int32_t blockSize) = 0;

 protected:
  TMemoFile();
  // The block buffer: block size + 2 bytes, the last two always zero.
  uint8_t* Buffer() { return FBuffer.data(); }

 private:
  // Whether the header's block size is one memos can be read in.
  bool UsableStoredBlockSize();
  // Reads block n into the buffer, zero-filling a short read; returns the bytes read.
  int32_t ReadBlock(int32_t n);
  void LoadLengthPrefixed(int32_t blockNo, int32_t length, TStream& stream);
  void LoadTerminated(int32_t blockNo, int32_t got, TStream& stream);

  int FTableLevel = 4;
  int32_t FCreateBlockSize = 0;
  bool FOpened = false;
  std::vector<uint8_t> FBuffer;
};

class TDbaseMemoFile : public TMemoFile {
 public:
  TDbaseMemoFile() = default;
  int32_t GetBlockSize() override;
  int32_t GetMemoLength() override;
  int32_t FirstFreeBlock() override;
  void SetFirstFreeBlock(int32_t block) override;
  void SetBlockSize(int32_t blockSize) override;
};

class TFoxProMemoFile : public TMemoFile {
 public:
  TFoxProMemoFile() = default;
  int32_t GetBlockSize() override;
  int32_t GetMemoLength() override;
  int32_t FirstFreeBlock() override;
  void SetFirstFreeBlock(int32_t block) override;
  void SetBlockSize(int32_t blockSize) override;
};

// Stands in for a missing memo file: opens nothing, reads every memo as empty, locks always
// succeed. Storing a non-empty memo raises EDbfError naming the missing file, so that typed text
// is never silently dropped.
class TNullMemoFile : public TMemoFile {
 public:
  TNullMemoFile() = default;

  void OpenStorage() override {}
  void CloseStorage() override {}
  bool LockRange(int64_t, int64_t, bool) override { return true; }
  bool UnlockRange(int64_t, int64_t) override { return true; }
  int32_t ReadRecordAt(int32_t, void*) override { return 0; }
  void WriteRecordAt(int32_t, const void*) override {}
  void SetHeaderStart(int32_t) override { TPagedFile::SetHeaderStart(0); }
  void SetHeaderLength(int32_t) override { TPagedFile::SetHeaderLength(0); }
  void SetRecordLength(int32_t) override { TPagedFile::SetRecordLength(0); }

  void StoreMemo(int32_t& blockNo, TStream& stream) override;

  int32_t GetBlockSize() override { return 0; }
  int32_t GetMemoLength() override { return 0; }
  int32_t FirstFreeBlock() override { return 0; }
  void SetFirstFreeBlock(int32_t) override {}
  void SetBlockSize(int32_t) override {}
};

// ---- Finding and opening a table's memo file ----

// The memo file name of a table: ".fpt" at level 25, ".dbt" otherwise, in the letter case of
// the table's own extension ("DSKWOR.DBF" -> "DSKWOR.DBT").
std::string MemoFileName(const std::string& tableFileName, int level);
// The existing memo file of a table, accepting either letter case of the extension (files
// copied from DOS and Windows often carry "X.dbf" beside "X.FPT"); empty when there is none.
std::string FindMemoFile(const std::string& tableFileName, int level);
// A new, unopened memo file object of the level's kind.
std::unique_ptr<TMemoFile> NewMemoFile(int level);
// Opens the memo file of a table that has memo fields, in the table's mode, taking the block
// size from the file; a missing file gives an opened null memo file named after it.
std::unique_ptr<TMemoFile> OpenTableMemo(const std::string& tableFileName, int level,
                                         TAccessMode mode);
// The memo file factory of a table file (TDbfFile::SetMemoFileFactory): OpenTableMemo with the
// table's name, level and mode; a memo file whose header cannot be right makes the table damaged.
std::unique_ptr<TPagedFile> OpenMemoOfTable(TDbfFile& table);
// Creates and opens the memo file of a new table; REQUIRES: a create mode.
std::unique_ptr<TMemoFile> CreateTableMemo(const std::string& tableFileName, int level,
                                           TAccessMode mode, int32_t blockSize);
