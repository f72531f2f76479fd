// Cursors of the table dataset: TVirtualCursor, the abstract walk over a table in some order,
// and TDbfCursor, the walk over the table file in physical record order.
//
// A cursor keeps only its position; the object it walks (table file or index file) owns the
// records. One cursor per open dataset, used from one thread.
#pragma once

#include <cstdint>

class TPagedFile;

// Positions are record numbers (physical) and sequence numbers (the cursor's own order);
// 0 is before the first record.
class TVirtualCursor {
 public:
  explicit TVirtualCursor(TPagedFile* file) : FFile(file) {}
  virtual ~TVirtualCursor() = default;
  TVirtualCursor(const TVirtualCursor&) = delete;
  TVirtualCursor& operator=(const TVirtualCursor&) = delete;

  // The table or index file walked; not owned.
  TPagedFile* File() const { return FFile; }

  virtual int32_t GetPhysRecordNo() = 0;
  virtual int32_t GetSeqPosition() = 0;
  // Number of positions (an estimate for index cursors).
  virtual int32_t GetSeqCount() = 0;
  virtual void SetPhysRecordNo(int32_t recNo) = 0;
  virtual void SetSeqPosition(int32_t seqPos) = 0;
  // Whether the move landed on a record.
  virtual bool Next() = 0;
  virtual bool Prev() = 0;
  // Before the first / after the last record.
  virtual void First() = 0;
  virtual void Last() = 0;

 private:
  TPagedFile* FFile;
};

// Physical order: the sequence number is the record number, deleted records included.
// Numbers are stored unchecked; presence is tested only when stepping forward, so records
// that other processes append become reachable once the walk passes the old end.
class TDbfCursor : public TVirtualCursor {
 public:
  explicit TDbfCursor(TPagedFile* tableFile) : TVirtualCursor(tableFile) {}

  int32_t GetPhysRecordNo() override { return FPhysRecNo; }
  int32_t GetSeqPosition() override { return FPhysRecNo; }
  int32_t GetSeqCount() override;
  void SetPhysRecordNo(int32_t recNo) override { FPhysRecNo = recNo; }
  void SetSeqPosition(int32_t seqPos) override { FPhysRecNo = seqPos; }
  bool Next() override;
  bool Prev() override;
  void First() override { FPhysRecNo = 0; }
  void Last() override;

 private:
  // 0 before the first record, record count + 1 after the last.
  int32_t FPhysRecNo = 0;
};
