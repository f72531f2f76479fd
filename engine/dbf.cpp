// TDbf: construction, properties and paths, record buffers, opening (with auto-create),
// field definitions, field data and closing. Navigation is in dbf_navigate.cpp, editing and
// exclusive access in dbf_edit.cpp, memo streams in dbf_blob.cpp.
//
// Life of a dataset:
//   closed  --Open-->  open with a table file and a physical-order cursor
//   closed  --Open, auto-create declined-->  open without table file or cursor (empty)
//   open    --Close-->  closed: table file, cursor, parser, memo streams, spare buffer freed
#include "engine/dbf.h"

#include <cstring>
#include <filesystem>
#include <new>

#include "engine/dbf_blob.h"
#include "engine/dbf_common.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_masterlink.h"
#include "engine/dbf_memo.h"
#include "engine/dbf_parser.h"
#include "platform/os/codepage.h"
#include "platform/os/osservices.h"

namespace {

constexpr int kVersionMajor = 6;
constexpr int kVersionMinor = 9;
// Extra bytes at the end of every record buffer, after the calculated-field area.
constexpr int kSpareBufferBytes = 5;
// Memo block size that CreateTableFile hands to WriteNewHeader for every new table.
constexpr int32_t kNewTableMemoBlockSize = 512;

// True only for a non-empty path whose last character is '/' or '\'.
bool EndsWithDelimiter(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// An empty path stays empty, and a path that already ends in either delimiter is kept as is.
// Otherwise one '/' is added, so "data" becomes "data/" and "data\" is unchanged.
std::string WithDelimiter(const std::string& path) {
  return path.empty() || EndsWithDelimiter(path) ? path : path + '/';
}

}  // namespace

// When the program file name comes back empty, the current working directory is used instead of
// the program's folder.
std::string ApplicationFolder() {
  const std::string program = OsServices().ProgramFileName();
  if (program.empty()) return WithDelimiter(std::filesystem::current_path().string());
  return WithDelimiter(std::filesystem::path(program).parent_path().string());
}

// ---- Construction ----

TDbf::TDbf(std::string name) : TDataSet(std::move(name)), FMasterLink(std::make_unique<TDbfMasterLink>(*this)) {
  // The link is a member of this dataset, so these lambdas capturing this cannot outlive it.
  FMasterLink->OnMasterChange = [this] { MasterChanged(); };
  FMasterLink->OnMasterDisable = [this] { MasterDisabled(); };
  TDbfGlobals::Instance();
  // The bookmark is the 4-byte PhysRecordNo, which is what Get/SetBookmarkData copy.
  SetBookmarkSize(sizeof(int32_t));
  // Computes FFilePathFull at once, so TableFileName() resolves against the program's folder
  // before any path is set.
  SetFilePath({});
}

TDbf::~TDbf() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; the table file's own destructor closes what is left.
  }
}

// ---- Properties ----

void TDbf::SetFilePath(const std::string& value) {
  CheckInactive();
  // FFilePathFull is recomputed on every set, so a relative value is always taken against the
  // program's folder, never against the previous path.
  FFilePath = WithDelimiter(value);
  FFilePathFull = GetCompletePath(ApplicationFolder(), FFilePath);
}

void TDbf::SetTableName(const std::string& value) {
  CheckInactive();
  // For example "data/cust.dbf" gives folder "data/" and table name "cust.dbf", and FilePath
  // becomes "data/". A bare name leaves FilePath as it was.
  const std::string folder = FileFolder(value);
  FTableName = value.substr(folder.size());
  if (!folder.empty()) SetFilePath(folder);
  // Marks the definitions stale so the next access reads them again from the named table.
  FieldDefs().Updated = false;
}

void TDbf::SetTableLevel(int value) {
  // An equal value returns before CheckInactive, so setting the current level on an open dataset
  // does not raise. Unknown levels are ignored without error.
  if (value == FTableLevel) return;
  if (value != kLevelDbase3 && value != kLevelDbase4 && value != kLevelDbase7 &&
      value != kLevelFoxPro)
    return;
  CheckInactive();
  FTableLevel = value;
}

void TDbf::SetRepairCutShort(bool value) {
  FRepairCutShort = value;
  // An open table file takes the new setting at once, and later opens take it through
  // NewTableFile.
  if (FDbfFile) FDbfFile->SetRepairCutShort(value);
}

void TDbf::SetShowDeleted(bool value) {
  if (value == FShowDeleted) return;
  FShowDeleted = value;
  // Only a dataset with a cursor is refreshed. A closed one, or one whose auto-create was
  // declined, just keeps the flag.
  if (FCursor) Refresh();
}

std::string TDbf::Version() const { return Format("%d.%.2d", kVersionMajor, kVersionMinor); }

uint16_t TDbf::GetRecordSize() {
  // 0 while there is no table file, so a buffer then holds only the header, the calculated fields
  // and the spare bytes.
  return FDbfFile ? static_cast<uint16_t>(FDbfFile->RecordSize()) : 0;
}

// ---- Record buffers ----

TDbfRecordHeader& TDbf::Header(TRecordBuffer buffer) {
  // The header object was placement-constructed in the byte array by AllocRecordBuffer, hence the
  // launder before using it.
  return *std::launder(reinterpret_cast<TDbfRecordHeader*>(buffer));
}

uint8_t* TDbf::RecordBytes(TRecordBuffer buffer) { return buffer + sizeof(TDbfRecordHeader); }

uint8_t* TDbf::CalcArea(TRecordBuffer buffer) const {
  // Calculated fields start right after the record bytes, or right after the header when no table
  // file is open.
  return RecordBytes(buffer) + (FDbfFile ? FDbfFile->RecordSize() : 0);
}

TRecordBuffer TDbf::AllocRecordBuffer() {
  const size_t size = sizeof(TDbfRecordHeader) + GetRecordSize() + CalcFieldsSize() +
                      kSpareBufferBytes;
  TRecordBuffer buffer = new uint8_t[size];
  // Every new buffer starts with PhysRecordNo 0, flag bfCurrent and SeqPosition 0.
  new (buffer) TDbfRecordHeader{0, bfCurrent, 0};
  return buffer;
}

void TDbf::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

void TDbf::InternalInitRecord(TRecordBuffer buffer) {
  Header(buffer) = TDbfRecordHeader{0, bfCurrent, 0};
  // Needs an open table file, since FDbfFile is used without a check.
  FDbfFile->BlankRecord(RecordBytes(buffer));
}

void TDbf::ClearCalcFields(TRecordBuffer buffer) {
  // Zeroing sets every has-value byte to 0, so no calculated field reports a value.
  std::memset(CalcArea(buffer), 0, CalcFieldsSize());
}

void TDbf::GetBookmarkData(TRecordBuffer buffer, void* data) {
  std::memcpy(data, &Header(buffer).PhysRecordNo, sizeof(int32_t));
}

void TDbf::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  std::memcpy(&Header(buffer).PhysRecordNo, data, sizeof(int32_t));
}

TBookmarkFlag TDbf::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(Header(buffer).BookmarkFlag);
}

void TDbf::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  Header(buffer).BookmarkFlag = value;
}

// ---- Opening ----

bool TDbf::MustCreate() const {
  // A memory table is created whenever no user stream was given. A disk table is created only in
  // auto-create or temporary mode, and only when its file is missing.
  if (FStorage == stoMemory) return FUserStream == nullptr;
  return (FOpenMode == omAutoCreate || FOpenMode == omTemporary) &&
         !OsServices().FileExists(TableFileName());
}

TAccessMode TDbf::OpenAccessMode() const {
  // ReadOnly takes precedence over Exclusive.
  if (FReadOnly) return amReadOnly;
  return FExclusive ? amExclusiveOpen : amSharedOpen;
}

std::unique_ptr<TDbfFile> TDbf::NewTableFile(TAccessMode mode) const {
  auto file = std::make_unique<TDbfFile>();
  // Disk tables open the named file with the caller's mode. Memory tables use the user stream,
  // with create modes mapped to amMemoryCreate and the rest to amMemoryOpen. Auto-create is
  // switched off in the file because MustCreate decides creation here.
  if (FStorage == stoFile) {
    file->SetFileName(TableFileName());
    file->SetMode(mode);
  } else {
    file->SetStream(FUserStream);
    file->SetMode(IsCreateMode(mode) ? amMemoryCreate : amMemoryOpen);
  }
  file->SetAutoCreate(false);
  file->SetRepairCutShort(FRepairCutShort);
  file->SetDateTimeHandling(FDateTimeHandling);
  file->SetOnLocaleError(OnLocaleError);
  file->SetOnIndexMissing(OnIndexMissing);
  file->SetMemoFileFactory(OpenMemoOfTable);
  return file;
}

void TDbf::InternalOpen() {
  // Starts without a table file, so a declined auto-create leaves DbfFile() null and IsCursorOpen
  // false.
  FDbfFile.reset();
  if (MustCreate()) {
    bool doCreate = true;
    if (BeforeAutoCreate) BeforeAutoCreate(this, doCreate);
    // Declined: open in the framework's sense, but with no table and no cursor.
    if (!doCreate) return;
    CreateTableFile();
  }
  OpenTable();
}

void TDbf::OpenTable() {
  FDbfFile = NewTableFile(OpenAccessMode());
  FDbfFile->OpenTable();
  // The open stops when the file asks to be closed, before any fields or cursor exist.
  if (FDbfFile->ForceClose()) Abort();
  // Level and language come from the file, replacing what was set before opening.
  FTableLevel = FDbfFile->TableLevel();
  FLanguageId = FDbfFile->LanguageId();

  FieldDefs().Updated = false;
  UpdateFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);

  // One empty stream slot per field definition, indexed by FieldNo - 1 in CreateBlobStream.
  FBlobStreams.assign(FieldDefs().Count(), nullptr);
  SetupTranslation();
  // Allocated after the field setup so RecordSize and CalcFieldsSize are known when it is sized.
  FSpareRecordBuffer = AllocRecordBuffer();

  OpenIndexDefs();
  try {
    // A filter text that fails to compile is cleared, and the open goes on unfiltered.
    CompileFilter(Filter());
  } catch (const EDbfError&) {
    TDataSet::SetFilterText({});
  }
  // The cursor starts on record 1, then moves to the first record in the dataset's order.
  ResetCursor(1);
  InternalFirst();
}

namespace {

TDbfTextTranslation TranslationFor(int codePage) {
  // ANSI is tested before OEM, so a code page equal to both gives ttAnsi. A page that is not
  // installed gives ttNone.
  if (codePage == AnsiCodePage()) return ttAnsi;
  if (codePage == OemCodePage()) return ttOem;
  if (TDbfGlobals::Instance().IsCodePageInstalled(codePage)) return ttOther;
  return ttNone;
}

}  // namespace

void TDbf::SetupTranslation() {
  FTextTranslation = TranslationFor(FDbfFile->UseCodePage());
  if (FTextTranslation != ttNone) return;
  // Without a handler, or when the handler keeps laReadOnly, translation stays ttNone.
  TDbfLanguageAction action = laReadOnly;
  if (OnLanguageWarning) OnLanguageWarning(this, action);
  switch (action) {
    case laReadOnly:
      break;
    case laForceOEM:
      FDbfFile->SetUseCodePage(OemCodePage());
      FTextTranslation = ttOem;
      break;
    case laForceANSI:
      FDbfFile->SetUseCodePage(AnsiCodePage());
      FTextTranslation = ttAnsi;
      break;
    case laDefault:
      FDbfFile->SetUseCodePage(TDbfGlobals::Instance().DefaultCodePage());
      // The default code page is classified like any other, so this too can end at ttNone.
      FTextTranslation = TranslationFor(FDbfFile->UseCodePage());
      break;
  }
}

// ---- Creation ----

void TDbf::FillFieldDefsFrom(TDbfFieldDefs& fields) {
  // Only when FieldDefs is empty is it filled, from the persistent data fields alone; calculated
  // and lookup fields are skipped.
  if (FieldDefs().Count() == 0) {
    for (int i = 0; i < FieldCount(); ++i) {
      TField* field = Fields()[i];
      if (field->FieldKind() != fkData) continue;
      FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required);
    }
  }
  for (int i = 0; i < FieldDefs().Count(); ++i) fields.Add().AssignFrom(*FieldDefs().Items(i));
}

void TDbf::CreateTableFile(TDbfFieldDefs* fields) {
  CheckInactive();
  std::unique_ptr<TDbfFieldDefs> built;
  // When the caller passes none, `built` owns the definitions until this method returns.
  if (!fields) {
    built = std::make_unique<TDbfFieldDefs>(FTableLevel);
    FillFieldDefsFrom(*built);
    fields = built.get();
  }
  // Memory storage turns this into amMemoryCreate through IsCreateMode.
  std::unique_ptr<TDbfFile> file = NewTableFile(amExclusiveCreate);
  try {
    file->SetTableLevel(FTableLevel);
    file->SetLanguageId(FLanguageId);
    file->OpenTable();
    file->WriteNewHeader(*fields, kNewTableMemoBlockSize);
    // The new stream becomes the user stream, so the following OpenTable reads it and MustCreate
    // no longer asks for creation.
    if (FStorage == stoMemory) FUserStream = file->Stream();
    for (int i = 0; i < FIndexDefs.Count(); ++i) {
      const TDbfIndexDef& def = FIndexDefs.Items(i);
      file->AddIndex(ResolveIndexName(def.IndexFile()), def.SortField(), def.Options, true);
    }
    // Closed so that OpenTable reopens it with the dataset's normal access mode.
    file->CloseTable();
  } catch (...) {
    // Leave no half-written table (nor its memo and index files) for the next open to trip
    // over. The index files still open are the ones made here: an index that failed to be
    // made took itself back.
    if (FStorage == stoFile) {
      // Names are gathered before CloseTable, while the index list is still available. The memo
      // name is listed even when no memo was made, since deletion checks existence first.
      std::vector<std::string> madeFiles = {MemoFileName(TableFileName(), FTableLevel)};
      for (const auto& index : file->IndexFiles()) madeFiles.push_back(index->FileName());
      try {
        file->CloseTable();
      } catch (...) {
        // Closing flushes what is about to be deleted anyway.
      }
      file->DeleteFile();
      for (const std::string& made : madeFiles) {
        if (OsServices().FileExists(made)) (void)OsServices().DeleteFile(made);
      }
    }
    // The original error propagates. A memory table's stream is left as it is.
    throw;
  }
}

// ---- Field definitions ----

void TDbf::InternalInitFieldDefs() {
  // An open dataset reads its definitions from the table file it already has.
  if (FDbfFile) {
    BuildFieldDefs();
    return;
  }
  // Closed: read the definitions from a brief read-only open.
  FDbfFile = NewTableFile(amReadOnly);
  try {
    FDbfFile->OpenTable();
    if (!FDbfFile->ForceClose()) BuildFieldDefs();
  } catch (...) {
    // Dropping the file on failure keeps a closed dataset from holding a table file.
    FDbfFile.reset();
    throw;
  }
  FDbfFile.reset();
}

void TDbf::BuildFieldDefs() {
  TFieldDefs& defs = FieldDefs();
  defs.Clear();
  TDbfFieldDefs& tableFields = FDbfFile->FieldDefs();
  for (int i = 0; i < tableFields.Count(); ++i) {
    TDbfFieldDef& tableField = tableFields.Items(i);
    // Two descriptors of one name (other programs write them) would make one field
    // unreachable; the later one is renamed NAME2, NAME3, ...
    if (defs.IndexOf(tableField.FieldName()) >= 0) {
      // With NAME and NAME2 already present, a third NAME becomes NAME3. The rename is written
      // into the table file's own definition, so both sides use the same name.
      int suffix = 2;
      while (defs.IndexOf(tableField.FieldName() + IntToStr(suffix)) >= 0) ++suffix;
      tableField.SetFieldName(tableField.FieldName() + IntToStr(suffix));
    }
    const TFieldType type = tableField.FieldType();
    // Only string, BCD and bytes types carry a size; every other type is added with 0.
    const bool sized = type == ftString || type == ftBCD || type == ftBytes;
    TFieldDef* def = defs.Add(tableField.FieldName(), type, sized ? tableField.Size() : 0);
    if (type == ftFloat) def->Precision = tableField.Precision();
    if (type == ftAutoInc) def->Attributes = faReadonly;
    if (tableField.Hidden()) def->Attributes = faHiddenCol;
  }
  AddProductionIndexDefs();
}

// ---- Field data ----

bool TDbf::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer record = CurrentFieldBuffer();
  // Returns false, meaning null, when there is no buffer for the current state or no table file.
  if (!record || !FDbfFile) return false;
  // A positive FieldNo is a table column, decoded from the record bytes as column FieldNo - 1.
  if (field->FieldNo() > 0)
    return FDbfFile->DecodeField(field->FieldNo() - 1, field->DataType(), RecordBytes(record),
                                 buffer, true);
  const uint8_t* slot = CalcArea(record) + field->Offset();
  // A calculated slot is one has-value byte followed by DataSize bytes. A null `buffer` only asks
  // whether there is a value.
  if (slot[0] && buffer) std::memcpy(buffer, slot + 1, field->DataSize());
  return slot[0] != 0;
}

bool TDbf::GetFieldBeyondRange(TField* field, double& nearest) {
  TRecordBuffer record = CurrentFieldBuffer();
  // Only table columns can lie beyond the range; calculated fields answer false.
  return record && FDbfFile && field->FieldNo() > 0 &&
         FDbfFile->DecodeBeyondLargeint(field->FieldNo() - 1, RecordBytes(record), nearest);
}

void TDbf::SetFieldData(TField* field, const void* buffer) {
  if (field->FieldNo() < 0) {
    // Calculated fields are written into the calc buffer. A null `buffer` marks the slot as having
    // no value and leaves its data as it was.
    uint8_t* slot = CalcArea(CalcBuffer()) + field->Offset();
    slot[0] = buffer != nullptr;
    if (buffer) std::memcpy(slot + 1, buffer, field->DataSize());
  } else {
    // Table columns are encoded into the record bytes of the active buffer.
    FDbfFile->EncodeField(field->FieldNo() - 1, field->DataType(), buffer,
                          RecordBytes(ActiveBuffer()), true);
  }
  // No change notice is sent while calculating, filtering or setting new values.
  if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

// ---- Closing ----

void TDbf::InternalClose() { FreeOpenState(); }

void TDbf::FreeOpenState() {
  for (TDbfBlobStream*& stream : FBlobStreams) {
    // Detach drops the dataset's reference. A stream the framework still holds lives on, with no
    // dataset behind it.
    if (stream) stream->Detach();
    stream = nullptr;
  }
  FBlobStreams.clear();
  if (FSpareRecordBuffer) FreeRecordBuffer(FSpareRecordBuffer);
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FParser.reset();
  // Parser and cursor go before the table file, which owns the index files. FIndexFile is only a
  // borrowed pointer into it.
  FCursor.reset();
  FIndexFile = nullptr;
  // Production tags are removed so the next open adds them again from the MDX without duplicates.
  FIndexDefs.RemoveProductionDefs();
  FDbfFile.reset();
  // No record lock is held once closed.
  FLockedRecordNo = -1;
  FTextTranslation = ttNone;
}
