// TDbfFile::AddIndex: the table's side of index files: opening an index by name, or making a
// tag (and its file) and filling it from the records, with the way back when that fails; and
// what the table does about a production index made for another language.
#include <algorithm>
#include <memory>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_str.h"
#include "platform/os/osservices.h"
#include "platform/rtl/sysutils.h"

namespace {

// The mode of an index file that follows from its table's: made new, or opened as it is.
TAccessMode IndexModeFor(TAccessMode tableMode, bool make) {
  if (IsMemoryMode(tableMode)) return amMemoryCreate;
  if (tableMode == amReadOnly) return amReadOnly;
  if (IsSharedMode(tableMode)) return make ? amSharedCreate : amSharedOpen;
  return make ? amExclusiveCreate : amExclusiveOpen;
}

}  // namespace

void TDbfFile::AddIndex(const std::string& name, const std::string& expression, uint8_t options, bool create) {
  if (name.empty()) return;
  const bool ownFile = !FileExtension(name).empty();
  const std::string fileName = ownFile ? name
                               : FMdxFile ? FMdxFile->FileName()
                                          : ChangeFileExtension(FileName(), ".mdx");
  TIndexFile* index = nullptr;
  for (auto& file : FIndexFiles) {
    if (SameText(file->FileName(), fileName)) index = dynamic_cast<TIndexFile*>(file.get());
  }

  // What this call added, so that a failure takes exactly that back.
  TIndexFile* opened = nullptr;
  bool madeFile = false;
  bool madeTag = false;
  bool began = false;
  auto forget = [&](TTableIndexFile* file) {
    std::erase_if(FIndexNames, [&](const auto& entry) { return entry.second == file; });
    if (FMdxFile == file) FMdxFile = nullptr;
    std::erase_if(FIndexFiles, [&](const auto& owned) { return owned.get() == file; });
  };
  const TUndoOnFailure undo([&] {
    if (madeTag && !madeFile) index->DeleteTag(name);
    if (opened != nullptr) {
      const std::string madeName = opened->FileName();
      opened->CloseIndex();
      forget(opened);
      if (madeFile) (void)OsServices().DeleteFile(madeName);
    } else if (!ownFile && index != nullptr && index->FindTag(name) < 0) {
      // A tag made anew that could not be filled is gone, and its name with it.
      std::erase_if(FIndexNames, [&](const auto& entry) { return SameText(entry.first, name); });
    }
    if (began) LeaveExclusive();
  });

  if (index == nullptr) {
    const bool make = create || !OsServices().FileExists(fileName);
    if (make && expression.empty()) return;  // nothing to make it from
    auto file = std::make_unique<TIndexFile>(*this, fileName);
    file->SetMode(IndexModeFor(Mode(), make));
    file->SetAutoCreate(false);
    try {
      file->OpenIndex();
    } catch (...) {
      // A file begun here is not left behind half made.
      file.reset();
      if (make) (void)OsServices().DeleteFile(fileName);
      throw;
    }
    if (file->ForceClose()) return;
    madeFile = make;
    index = opened = file.get();
    FIndexFiles.push_back(std::move(file));
  }
  const bool build = madeFile || (!ownFile && (create || index->FindTag(name) < 0));
  if (build) {
    if (Shared()) {
      BeginExclusive();
      began = InExclusive();
    }
    RequireExclusive();
    MendHeaderBeforeWrite();
    // Marked from before the tag table changes until the new tag holds every key: a process
    // stopped in between leaves a file the next writer rebuilds whole.
    // A tag refused before it is made (CreateTag writes its tag entry last) changed nothing.
    index->BeginChange(true);
    {
      bool changed = false;
      const TUndoOnFailure unsettled([&] { index->EndChange(!changed && !madeTag); });
      changed = !ownFile && index->FindTag(name) >= 0;
      if (changed) index->DeleteTag(name);
      index->CreateTag(UpperCase(expression), name, options);
      madeTag = true;
      index->RebuildTag(index->SelectedTag());
    }
    index->EndChange(true);
    // A file made here was opened in a create mode, which a later reopen would take again.
    if (madeFile) {
      index->CloseIndex();
      index->SetMode(IndexModeFor(Mode(), false));
      index->OpenIndex();
      index->FollowExclusive(*this);
    }
    if (!ownFile && FTableLevel != kLevelFoxPro) {
      FMdxFile = index;
      FMdxLeftOut = false;
      Header()[kDbfHeaderMdxFlag] = 1;
      StampHeader();
      SaveHeader();
      if (WriteError()) RaiseWriteError(STRING_WRITE_ERROR);
    }
  }
  const std::string entryName = ownFile ? name : UpperCase(name);
  if (FindIndexFile(entryName) != index) FIndexNames.emplace_back(entryName, index);
  if (opened != nullptr && !ownFile) FMdxFile = index;
  opened = nullptr;  // kept: no way back from here on
  madeTag = false;
  if (began) {
    began = false;
    LeaveExclusive();
  }
}

// ---- A production index made for another language ----

bool TDbfFile::RefusesWrites() const { return !FDamage.empty() || (FMdxMismatch && FMdxAnswer != lsBinary); }

void TDbfFile::RefuseWriteAroundIndex() const {
  if (!RefusesWrites()) return;
  RaiseDbfError(Format(STRING_INDEX_LANGUAGE_MISMATCH, FMdxMismatch->IndexFile,
                       LanguageDriverText(FMdxMismatch->IndexLanguage),
                       LanguageDriverText(FMdxMismatch->TableLanguage)));
}

void TDbfFile::SettleIndexLanguage() {
  // A damaged table is never written; its index waits until the table is mended.
  if (!FMdxMismatch || Mode() == amReadOnly || !FDamage.empty()) return;
  if (FMdxAnswer == lsRebuild) {
    if (Shared()) BeginExclusive();
    const bool began = InExclusive();
    const TUndoOnFailure leave([&] {
      if (began) LeaveExclusive();
    });
    RequireExclusive();
    FMdxFile->AdoptTableLanguage();
    if (began) LeaveExclusive();
  } else if (FMdxAnswer == lsDrop) {
    // The link goes first: a file left behind by a failed delete is one no program looks for.
    {
      TSlotLock header(*this, 0);
      LoadHeader();
      Header()[kDbfHeaderMdxFlag] = 0;
      StampHeader();
      SaveHeader();
    }
    if (WriteError()) RaiseWriteError(STRING_WRITE_ERROR);
    if (const TOsError error = OsServices().DeleteFile(FMdxMismatch->IndexFile); error.Failed())
      RaiseDbfError(Format(STRING_INDEX_NOT_DELETED, FMdxMismatch->IndexFile, error.Text));
  } else {
    return;
  }
  FMdxMismatch.reset();
}
