#include "app/ordered_dbf.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <utility>
#include <filesystem>

#include "engine/dbf_idxfile.h"

namespace {

TDbfRecordHeader& HeaderOf(TRecordBuffer buffer) {
  return *reinterpret_cast<TDbfRecordHeader*>(buffer);
}

// A new, empty file in the system's temporary folder for the index; its name.
std::string NewTemporaryIndexName() {
  std::string name = (std::filesystem::temp_directory_path() / "listorder-XXXXXX.ndx").string();
  const int handle = mkstemps(name.data(), 4);
  if (handle < 0) throw EDbfError("Cannot create a temporary index file in " +
                                  std::filesystem::temp_directory_path().string());
  close(handle);
  return name;
}

}  // namespace

TOrderedDbf::TOrderedDbf(std::string name) : TDbf(std::move(name)) {}

TOrderedDbf::~TOrderedDbf() {
  Close();
  DropIndex();
}

void TOrderedDbf::SetOrder(const std::string& fieldName, bool descending) {
  DropIndex();
  FIndexFileName = NewTemporaryIndexName();
  try {
    FIndex = std::make_unique<TIndexFile>(*DbfFile(), FIndexFileName);
    FIndex->SetMode(amExclusiveCreate);
    FIndex->OpenIndex();
    FIndex->CreateTag(fieldName, fieldName, descending ? ixDescending : 0);
    FIndex->RebuildTag(0);
    ReadOrder();
  } catch (...) {
    DropIndex();
    throw;
  }
}

void TOrderedDbf::ClearOrder() {
  DropIndex();
  if (FHidden) ReadOrder();
  CursorPosChanged();
}

void TOrderedDbf::SetHidden(std::function<bool(int32_t recNo)> hidden) {
  FHidden = std::move(hidden);
  if (!FIndex) ReadOrder();
  CursorPosChanged();
}

void TOrderedDbf::DropIndex() {
  FIndex.reset();
  FOrder.clear();
  FPlaceOf.clear();
  FPlace = 0;
  if (!FIndexFileName.empty()) {
    std::error_code ignored;
    std::filesystem::remove(FIndexFileName, ignored);
    FIndexFileName.clear();
  }
}

void TOrderedDbf::ReadOrder() {
  FOrder.clear();
  FPlace = 0;
  if (FIndex) {
    TTagTree& tag = FIndex->Cursor();
    tag.First();
    while (tag.Next()) FOrder.push_back(tag.RecNo());
  } else if (FHidden && Active()) {
    FOrder.resize(static_cast<std::size_t>(std::max(RecordCount(), 0)));
    for (std::size_t i = 0; i < FOrder.size(); ++i) FOrder[i] = static_cast<int32_t>(i) + 1;
  }
  const int32_t last = FOrder.empty() ? 0 : *std::max_element(FOrder.begin(), FOrder.end());
  FPlaceOf.assign(static_cast<std::size_t>(last) + 1, 0);
  for (std::size_t i = 0; i < FOrder.size(); ++i)
    FPlaceOf[static_cast<std::size_t>(FOrder[i])] = static_cast<int32_t>(i) + 1;
}

TGetResult TOrderedDbf::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  if (!OwnWalk()) return TDbf::GetRecord(buffer, mode, doCheck);
  const auto count = static_cast<int32_t>(FOrder.size());
  for (;;) {
    if (mode == gmNext) {
      if (++FPlace > count) {
        FPlace = count + 1;
        return grEOF;
      }
    } else if (mode == gmPrior) {
      if (--FPlace < 1) {
        FPlace = 0;
        return grBOF;
      }
    } else if (FPlace < 1 || FPlace > count) {
      return grError;
    }
    const int32_t recNo = FOrder[static_cast<std::size_t>(FPlace) - 1];
    if (FHidden && FHidden(recNo)) {
      if (mode == gmCurrent) return grError;
      continue;
    }
    TDbf::InternalGotoBookmark(&recNo);
    // Deleted and filtered-out records are the table dataset's to skip.
    const TGetResult result = TDbf::GetRecord(buffer, gmCurrent, doCheck);
    if (result == grOK) {
      HeaderOf(buffer).SeqPosition = FPlace;
      return grOK;
    }
    if (mode == gmCurrent) return result;
  }
}

void TOrderedDbf::InternalFirst() {
  TDbf::InternalFirst();
  FPlace = 0;
}

void TOrderedDbf::InternalLast() {
  TDbf::InternalLast();
  FPlace = static_cast<int32_t>(FOrder.size()) + 1;
}

void TOrderedDbf::InternalGotoBookmark(const void* bookmark) {
  TDbf::InternalGotoBookmark(bookmark);
  if (!OwnWalk()) return;
  int32_t recNo = 0;
  std::memcpy(&recNo, bookmark, sizeof recNo);
  FPlace = recNo > 0 && static_cast<std::size_t>(recNo) < FPlaceOf.size()
               ? FPlaceOf[static_cast<std::size_t>(recNo)]
               : 0;
}

void TOrderedDbf::InternalSetToRecord(TRecordBuffer buffer) {
  if (!OwnWalk()) return TDbf::InternalSetToRecord(buffer);
  if (!buffer || HeaderOf(buffer).BookmarkFlag == bfInserted) return;
  InternalGotoBookmark(&HeaderOf(buffer).PhysRecordNo);
}

void TOrderedDbf::SetRecNo(int value) {
  if (!OwnWalk()) return TDbf::SetRecNo(value);
  CheckBrowseMode();
  if (value == RecNo()) return;
  DoBeforeScroll();
  FPlace = std::clamp<int32_t>(value, 1, static_cast<int32_t>(FOrder.size()));
  CursorPosChanged();
  Resync(0);
  DoAfterScroll();
}

void TOrderedDbf::InternalPost() {
  if (!FIndex || State() != dsEdit) return TDbf::InternalPost();
  const int32_t recNo = HeaderOf(ActiveBuffer()).PhysRecordNo;
  std::vector<uint8_t> before(static_cast<std::size_t>(DbfFile()->RecordSize()));
  std::vector<uint8_t> after(before.size());
  DbfFile()->ReadRecordAt(recNo, before.data());
  TDbf::InternalPost();
  DbfFile()->ReadRecordAt(recNo, after.data());
  // The tag is not distinct, so it takes every key.
  (void)FIndex->Update(recNo, before.data(), after.data());
  ReadOrder();
  TDbf::InternalGotoBookmark(&recNo);
  FPlace = FPlaceOf[static_cast<std::size_t>(recNo)];
}

void TOrderedDbf::InternalClose() {
  DropIndex();
  FHidden = nullptr;
  TDbf::InternalClose();
}
