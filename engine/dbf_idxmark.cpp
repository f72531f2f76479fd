// TIndexFile: the mark of a change under way, and what the next user of the file does about a
// mark whose writer was stopped (killed, or failed half-way): rebuilds every tag from the
// table when it may write, or searches a copy rebuilt in memory when it only reads.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_str.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sysutils.h"

namespace {

// Reserved bytes of the first 512 in both kinds: after the longest expression an NDX header
// holds, and in the zeros after the MDX file header's fields.
constexpr int32_t kChangeMarkOffset = 504;
constexpr uint8_t kChangeMark[4] = {'C', 'H', 'N', 'G'};
constexpr uint8_t kNoMark[4] = {0, 0, 0, 0};

}  // namespace

bool TIndexFile::ChangeMarked() const {
  return HeaderSize() >= kChangeMarkOffset + static_cast<int32_t>(sizeof kChangeMark) &&
         std::memcmp(Header() + kChangeMarkOffset, kChangeMark, sizeof kChangeMark) == 0;
}

bool TIndexFile::WriteMark(bool on) {
  const uint8_t* bytes = on ? kChangeMark : kNoMark;
  std::memcpy(Header() + kChangeMarkOffset, bytes, sizeof kChangeMark);
  // The NDX file header is its tag's header, which the tag writes back whole.
  if (!IsMdx(FKind) && !FTags.empty()) std::memcpy(FTags[0].Header.data() + kChangeMarkOffset, bytes, sizeof kChangeMark);
  WriteBytes(kChangeMarkOffset, sizeof kChangeMark, bytes);
  const bool written = !WriteError() && (!on || FlushToDisk());
  ResetWriteError();
  return written;
}

void TIndexFile::CarryMark(std::vector<uint8_t>& ndxHeader) const {
  if (ChangeMarked()) std::memcpy(ndxHeader.data() + kChangeMarkOffset, kChangeMark, sizeof kChangeMark);
}

void TIndexFile::BeginChange(bool marks) {
  if (FChanging++ > 0) return;
  if (IsMemoryMode(Mode()) || Mode() == amReadOnly) return;
  FChangeLocked = Shared();
  try {
    if (FChangeLocked) {
      LockSlot(0);
      RefreshHeaders();
    }
    // Held now: a mark found here has no live writer.
    if (ChangeMarked() && !FNoEdit) RebuildAfterStop();
    FHeaderBefore.assign(Header(), Header() + HeaderSize());
    FPagesBefore.clear();
    FChangeMarked = ChangeMarked() || (marks && !FNoEdit);
    if (FChangeMarked && !ChangeMarked() && !WriteMark(true)) {
      FChangeMarked = false;
      RaiseDbfWriteError(Format(STRING_INDEX_MARK_NOT_WRITTEN, FileName()));
    }
  } catch (...) {
    --FChanging;
    if (FChangeLocked) UnlockSlot(0);
    FChangeLocked = false;
    throw;
  }
}

void TIndexFile::EndChange(bool settled) {
  if (--FChanging > 0) return;
  // A change that failed goes back to where it began, and with its header its mark; when that
  // fails as well, the mark stays for the next change to repair.
  if (!settled && !FHeaderBefore.empty() && PutBackChange()) settled = !ChangeMarked();
  FHeaderBefore.clear();
  FPagesBefore.clear();
  // Cleared without waiting for the disk: a kill leaves what was written, and a mark that the
  // system loses makes a needless rebuild at worst.
  if (FChangeMarked && settled) (void)WriteMark(false);
  FChangeMarked = false;
  if (FChangeLocked) {
    try {
      UnlockSlot(0);
    } catch (...) {
    }
  }
  FChangeLocked = false;
}

void TIndexFile::RebuildAfterStop() {
  for (int i = 0; i < TagCount(); ++i) RebuildTag(i);
  if (!FStandIn) FTable.ForgetStoppedAppend();
  TDbfGlobals::Instance().Notice(Format(FStandIn ? STRING_INDEX_STOPPED_READ : STRING_INDEX_STOPPED_REBUILT, FileName()));
}

void TIndexFile::StandInFromTable() {
  (void)CountRecords();
  std::vector<uint8_t> bytes(static_cast<size_t>(FileSize()));
  if (ReadBytes(0, FileSize(), bytes.data()) != FileSize()) RaiseDamaged(STRING_INDEX_BAD_HEADER);
  auto copy = std::make_shared<TMemoryStream>();
  copy->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  CloseStorage();
  SetStream(copy);
  SetMode(amMemoryOpen);
  OpenStorage();
  LoadHeader();
  FStandIn = true;
  RebuildAfterStop();
  (void)WriteMark(false);
}

void TIndexFile::SettleMark() {
  if (!ChangeMarked() || FNoEdit || IsMemoryMode(Mode()) || FChanging > 0) return;
  if (Mode() == amReadOnly) {
    StandInFromTable();
    return;
  }
  BeginChange(false);
  EndChange(true);
}
