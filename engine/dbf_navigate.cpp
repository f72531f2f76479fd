// TDbf navigation: reading records through the cursor, skipping deleted and filtered-out
// records, record numbers and counts, bookmarks, the filter (text and event) and FindRecord.
//
// RecNo and RecordCount in physical order are the record's physical number and the number
// of records in the file, deleted and filtered-out ones included: the list editor shows
// them as they are, and a filter that hides rows does not change the count.
#include <cstring>

#include "engine/dbf.h"
#include "engine/dbf_parser.h"

namespace {

int32_t BookmarkValue(const TBookmark& bookmark) {
  int32_t value = 0;
  std::memcpy(&value, bookmark.data(), sizeof(value));
  return value;
}

}  // namespace

// ---- Cursor moves ----

void TDbf::InternalFirst() {
  if (FCursor) FCursor->First();
}

void TDbf::InternalLast() {
  if (FCursor) FCursor->Last();
}

void TDbf::InternalGotoBookmark(const void* bookmark) {
  int32_t recNo = 0;
  std::memcpy(&recNo, bookmark, sizeof(recNo));
  if (FCursor->GetPhysRecordNo() != recNo) FCursor->SetPhysRecordNo(recNo);
}

void TDbf::InternalSetToRecord(TRecordBuffer buffer) {
  if (buffer && Header(buffer).BookmarkFlag != bfInserted)
    FCursor->SetSeqPosition(Header(buffer).SeqPosition);
}

int TDbf::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  const int32_t left = BookmarkValue(a);
  const int32_t right = BookmarkValue(b);
  return left < right ? -1 : (left > right ? 1 : 0);
}

// ---- Reading ----

TDbf::TReadResult TDbf::ReadCurrentRecord(TRecordBuffer buffer) {
  const int32_t recNo = FCursor->GetPhysRecordNo();
  if (recNo <= 0 || !FDbfFile->RecordExists(recNo)) return TReadResult::Error;
  // Another process may have shortened the file since the count was taken: a record that
  // cannot be read whole is not there.
  if (FDbfFile->ReadRecordAt(recNo, RecordBytes(buffer)) != FDbfFile->RecordSize())
    return TReadResult::Error;
  if (!FShowDeleted && RecordBytes(buffer)[0] == kDbfDeletedFlag) return TReadResult::Skipped;
  if (FDbfFile->UnwrittenSlot(recNo, RecordBytes(buffer))) return TReadResult::Skipped;
  return TReadResult::Acceptable;
}

TGetResult TDbf::GetRecord(TRecordBuffer buffer, TGetMode mode, bool) {
  if (!FCursor) return grEOF;
  TGetResult result = grOK;
  bool accept = false;
  do {
    result = grOK;
    if (mode == gmNext) {
      accept = FCursor->Next();
      if (!accept) result = grEOF;
    } else if (mode == gmPrior) {
      accept = FCursor->Prev();
      if (!accept) result = grBOF;
    }
    if (result == grOK) {
      const TReadResult read = ReadCurrentRecord(buffer);
      accept = read == TReadResult::Acceptable;
      if (read == TReadResult::Error) result = grError;
    }
    if (result == grOK && accept) {
      TDbfRecordHeader& header = Header(buffer);
      header.PhysRecordNo = FCursor->GetPhysRecordNo();
      header.BookmarkFlag = bfCurrent;
      header.SeqPosition = FCursor->GetSeqPosition();
      GetCalcFields(buffer);
      if (Filtered() || FSearchFilterOn) accept = RunRecordFilter(buffer);
    }
    if (mode == gmCurrent && !accept) result = grError;
  } while (result == grOK && !accept);
  if (result != grOK) Header(buffer).PhysRecordNo = -1;
  return result;
}

bool TDbf::RunRecordFilter(TRecordBuffer buffer) {
  SetFilterBuffer(buffer);
  const TDataSetState saved = SetTempState(dsFilter);
  bool accept = true;
  try {
    if (!Filter().empty() && FParser)
      accept = FParser->EvaluateRecord(RecordBytes(buffer))[0] != 0;
    if (accept && OnFilterRecord) OnFilterRecord(this, accept);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return accept;
}

// ---- Record numbers ----

int TDbf::GetRecordCount() { return FCursor ? FCursor->GetSeqCount() : 0; }

int TDbf::GetRecNo() {
  if (!FCursor) return 0;
  if (State() == dsCalcFields) return Header(CalcBuffer()).SeqPosition;
  if (IsEmpty() && State() != dsInsert) return 0;
  return Header(ActiveBuffer()).SeqPosition;
}

void TDbf::SetRecNo(int value) {
  CheckBrowseMode();
  if (value == GetRecNo() || !FCursor) return;
  DoBeforeScroll();
  FCursor->SetSeqPosition(value);
  CursorPosChanged();
  Resync(0);
  DoAfterScroll();
}

int32_t TDbf::PhysicalRecNo() {
  if (!FCursor || State() == dsInactive) return 0;
  TRecordBuffer buffer = CurrentFieldBuffer();
  return buffer ? Header(buffer).PhysRecordNo : 0;
}

bool TDbf::IsDeleted() {
  TRecordBuffer buffer = FCursor ? CurrentFieldBuffer() : nullptr;
  return buffer && RecordBytes(buffer)[0] == kDbfDeletedFlag;
}

// ---- Filter ----

void TDbf::CompileFilter(const std::string& text) {
  if (text.empty()) return;
  if (!FParser && FDbfFile) FParser = std::make_unique<TDbfParser>(FDbfFile.get());
  if (!FParser) return;
  // Trimmed text in the ANSI code page, so that string fields compare as the user typed.
  FParser->SetFilterOptions(FilterOptions());
  FParser->UseExpression(text);
}

void TDbf::SetFilterText(const std::string& text) {
  if (text == Filter()) return;
  try {
    CompileFilter(text);
  } catch (...) {
    // The failed text may have replaced the compiled expression; the old one stays in force.
    try {
      CompileFilter(Filter());
    } catch (...) {
    }
    throw;
  }
  TDataSet::SetFilterText(text);
  if (FCursor && Filtered()) Refresh();
}

void TDbf::SetFiltered(bool value) {
  if (value == Filtered()) return;
  TDataSet::SetFiltered(value);
  if (FCursor) Refresh();
}

bool TDbf::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  if (!FCursor) return false;
  DoBeforeScroll();
  UpdateCursorPos();
  TGetResult result = grError;
  FSearchFilterOn = true;
  try {
    if (goForward) {
      if (restart) FCursor->First();
      result = GetRecord(FSpareRecordBuffer, gmNext, true);
    } else {
      if (restart) FCursor->Last();
      result = GetRecord(FSpareRecordBuffer, gmPrior, true);
    }
  } catch (...) {
    FSearchFilterOn = false;
    CursorPosChanged();
    UpdateCursorPos();
    throw;
  }
  FSearchFilterOn = false;
  CursorPosChanged();
  if (result != grOK) {
    // Nothing found: the buffers never moved, so the cursor goes back to the record they
    // show; otherwise the next move would start from wherever the search stopped.
    UpdateCursorPos();
    return false;
  }
  Resync(0);
  DoAfterScroll();
  return true;
}
