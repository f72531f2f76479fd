// The physical-order cursor over a table file.
#include "engine/dbf_cursor.h"

#include "engine/dbf_pgfile.h"

int32_t TDbfCursor::GetSeqCount() { return File()->CountRecords(); }

bool TDbfCursor::Next() {
  if (!File()->RecordExists(FPhysRecNo)) {
    // Already off the end (or moved onto a number another process truncated away).
    FPhysRecNo = File()->CountRecords() + 1;
    return false;
  }
  ++FPhysRecNo;
  return File()->RecordExists(FPhysRecNo);
}

bool TDbfCursor::Prev() {
  if (FPhysRecNo <= 0)
    FPhysRecNo = 0;
  else
    --FPhysRecNo;
  return FPhysRecNo > 0;
}

void TDbfCursor::Last() {
  const int32_t count = File()->CountRecords();
  FPhysRecNo = count > 0 ? count + 1 : 0;
}
