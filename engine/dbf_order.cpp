// TDbf: index order and index search. The index definitions name the indexes a dataset opens
// with its table (the production MDX's tags join them at open); IndexName picks the one the
// dataset walks; Locate and Lookup search through an index whose key expression is the text of
// their key fields, and walk the table otherwise.
#include <algorithm>
#include <cstring>

#include "engine/dbf.h"
#include "engine/dbf_common.h"
#include "engine/dbf_idxcur.h"
#include "engine/dbf_idxfile.h"
#include "platform/rtl/sysutils.h"

// ---- Index definitions ----

namespace {

std::string TrimUpper(const std::string& value) { return UpperCase(Trim(value)); }

}  // namespace

void TDbfIndexDef::SetIndexFile(const std::string& value) {
  // A file name keeps its letters: on this system they tell files apart.
  const std::string trimmed = Trim(value);
  FIndexFile = FileExtension(trimmed).empty() ? UpperCase(trimmed) : trimmed;
}

void TDbfIndexDef::SetSortField(const std::string& value) { FSortField = TrimUpper(value); }

void TDbfIndexDef::Assign(const TDbfIndexDef& other) {
  FIndexFile = other.FIndexFile;
  FSortField = other.FSortField;
  Options = other.Options;
}

TDbfIndexDef& TDbfIndexDefs::Add() {
  FItems.push_back(std::make_unique<TDbfIndexDef>());
  return *FItems.back();
}

TDbfIndexDef* TDbfIndexDefs::GetIndexByName(const std::string& name) const {
  for (const auto& def : FItems)
    if (def->IndexFile() == name) return def.get();
  return nullptr;
}

TDbfIndexDef* TDbfIndexDefs::GetIndexByField(const std::string& field) const {
  const std::string wanted = TrimUpper(field);
  if (wanted.empty()) return nullptr;
  for (const auto& def : FItems)
    if (TrimUpper(def->SortField()) == wanted) return def.get();
  return nullptr;
}

void TDbfIndexDefs::Assign(const TDbfIndexDefs& other) {
  if (&other == this) return;
  FItems.clear();
  for (const auto& def : other.FItems) Add().Assign(*def);
}

void TDbfIndexDefs::RemoveProductionDefs() {
  std::erase_if(FItems, [](const auto& def) {
    return def->FromProductionIndex && FileExtension(def->IndexFile()).empty();
  });
}

// ---- Opening the indexes ----

std::string TDbf::ResolveIndexName(const std::string& name) const {
  const std::string trimmed = Trim(name);
  if (FileExtension(trimmed).empty()) return trimmed;
  const std::string folder = FileFolder(trimmed);
  return GetCompletePath(FFilePathFull, folder) + trimmed.substr(folder.size());
}

void TDbf::OpenIndexDefs() {
  for (int i = 0; i < FIndexDefs.Count(); ++i) {
    const TDbfIndexDef& def = FIndexDefs.Items(i);
    FDbfFile->AddIndex(ResolveIndexName(def.IndexFile()), def.SortField(), def.Options, false);
  }
}

void TDbf::AddProductionIndexDefs() {
  TIndexFile* mdx = dynamic_cast<TIndexFile*>(FDbfFile->MdxFile());
  if (!mdx) return;
  for (int i = 0; i < mdx->TagCount(); ++i) {
    const TIndexTag& tag = mdx->Tag(i);
    if (FIndexDefs.GetIndexByName(tag.Name)) continue;
    TDbfIndexDef& def = FIndexDefs.Add();
    def.SetIndexFile(tag.Name);
    def.SetSortField(tag.Expression);
    def.FromProductionIndex = true;
    def.Options = ixExpression;
    if (tag.Order.Descending) def.Options |= ixDescending;
    if (tag.Unique == TIndexUniqueKind::Unique) def.Options |= ixUnique;
    if (tag.Unique == TIndexUniqueKind::Distinct) def.Options |= ixPrimary;
  }
}

// ---- Index order ----

void TDbf::SetIndexName(const std::string& value) {
  FIndexName = value;
  if (!FDbfFile) return;
  int32_t recNo = 1;
  if (FCursor && !IsEmpty()) {
    UpdateCursorPos();
    recNo = FCursor->GetPhysRecordNo();
  }
  ResetCursor(recNo);
  if (State() == dsBrowse) Resync(0);
}

std::string TDbf::IndexFieldNames() const {
  const TDbfIndexDef* def = FIndexDefs.GetIndexByName(FIndexName);
  return def ? def->SortField() : std::string();
}

void TDbf::SetIndexFieldNames(const std::string& value) {
  const TDbfIndexDef* def = FIndexDefs.GetIndexByField(value);
  SetIndexName(def ? def->IndexFile() : std::string());
}

TIndexFile* TDbf::OpenIndexOf(const std::string& name) const {
  const std::string resolved = ResolveIndexName(name);
  if (resolved.empty()) return nullptr;
  TIndexFile* index = IndexFileOf(*FDbfFile, resolved);
  if (!index || !index->SelectTag(resolved)) return nullptr;
  return index;
}

void TDbf::ResetCursor(int32_t recNo) {
  FIndexFile = FIndexName.empty() ? nullptr : OpenIndexOf(FIndexName);
  if (FIndexFile) {
    FCursor = std::make_unique<TIndexCursor>(*FDbfFile, *FIndexFile, FIndexFile->Tag(FIndexFile->SelectedTag()));
    ApplyMasterRange();
  } else {
    // A name no open index answers to walks the table in physical order.
    FIndexName.clear();
    FCursor = std::make_unique<TDbfCursor>(FDbfFile.get());
  }
  FCursor->SetPhysRecordNo(recNo);
}

void TDbf::IndexesChanged(int32_t recNo) {
  if (auto* cursor = dynamic_cast<TIndexCursor*>(FCursor.get())) cursor->Changed();
  if (recNo > 0) FCursor->SetPhysRecordNo(recNo);
}

// ---- Searching ----

namespace {

// The key a value gives in a tag's format: numbers (dates as date-time numbers) as the tag
// stores them, text cut and padded to the key length.
std::vector<uint8_t> SearchKey(const TIndexTag& tag, const TVariant& value, TDbf& dbf) {
  if (tag.Order.Kind != TIndexKeyKind::Character) {
    const double number = value.AsDouble();
    return TIndexFile::ResultKey(tag, tag.KeyType == 'D' ? etDateTime : etFloat,
                                 reinterpret_cast<const char*>(&number), 0);
  }
  std::vector<uint8_t> key(static_cast<size_t>(tag.Geometry.KeyLength), ' ');
  std::string text = value.AsString();
  text.resize(std::min(text.size(), key.size()));
  std::string translated(text.size(), '\0');
  const int length = dbf.Translate(text.c_str(), translated.data(), true);
  std::memcpy(key.data(), translated.data(), static_cast<size_t>(std::max(0, std::min(length, static_cast<int>(key.size())))));
  return key;
}

}  // namespace

const TIndexTag* TDbf::SearchTag(std::string_view keyFields, TIndexFile*& index) const {
  if (auto* current = dynamic_cast<TIndexCursor*>(FCursor.get()); current && current->Tag().Expression == keyFields) {
    index = &current->IndexFile();
    return &current->Tag();
  }
  const TDbfIndexDef* def = FIndexDefs.GetIndexByField(std::string(keyFields));
  index = def ? IndexFileOf(*FDbfFile, ResolveIndexName(def->IndexFile())) : nullptr;
  if (!index) return nullptr;
  const int tag = IsMdx(index->Kind()) ? index->FindTag(def->IndexFile()) : 0;
  return tag < 0 ? nullptr : &index->Tag(tag);
}

TIndexCursor* TDbf::SearchCursor(std::string_view keyFields, std::unique_ptr<TIndexCursor>& temporary) {
  TIndexFile* index = nullptr;
  const TIndexTag* tag = SearchTag(keyFields, index);
  if (!tag) return nullptr;
  auto* current = dynamic_cast<TIndexCursor*>(FCursor.get());
  if (current && tag == &current->Tag()) return current;
  temporary = std::make_unique<TIndexCursor>(*FDbfFile, *index, *tag);
  return temporary.get();
}

int32_t TDbf::IndexSearch(TIndexCursor& cursor, const TVariant& keyValues, TLocateOptions options) {
  if (keyValues.IsNull() || keyValues.IsArray()) return -1;
  const TIndexTag& tag = cursor.Tag();
  const std::vector<uint8_t> key = SearchKey(tag, keyValues, *this);
  const bool partial = (options & loPartialKey) != 0;
  bool found = cursor.Search(key.data(), partial ? TIndexSearchMode::Partial : TIndexSearchMode::Exact);
  std::vector<uint8_t> record(static_cast<size_t>(FDbfFile->RecordSize()));
  while (found) {
    const int32_t recNo = cursor.GetPhysRecordNo();
    if (recNo <= 0 || FDbfFile->ReadRecordAt(recNo, record.data()) != FDbfFile->RecordSize()) return -1;
    if (FShowDeleted || record[0] != kDbfDeletedFlag) return recNo;
    // A deleted record is passed over; the next entry must still be the key searched for.
    if (!cursor.Next()) return -1;
    const int order = tag.Order.Compare(cursor.Key(), key.data());
    found = partial ? order >= 0 : order == 0;
  }
  return -1;
}

bool TDbf::Locate(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) {
  if (!FCursor) return false;
  std::unique_ptr<TIndexCursor> temporary;
  TIndexCursor* cursor = SearchCursor(keyFields, temporary);
  if (!cursor) return TDataSet::Locate(keyFields, keyValues, options);
  CheckBrowseMode();
  DoBeforeScroll();
  const int32_t recNo = IndexSearch(*cursor, keyValues, options);
  CursorPosChanged();
  // A record another index found may lie outside the range the dataset walks.
  if (recNo >= 0) FCursor->SetPhysRecordNo(recNo);
  if (recNo < 0 || FCursor->GetPhysRecordNo() != recNo) {
    // The cursor finds its way back to the record the buffers show.
    UpdateCursorPos();
    return false;
  }
  Resync(rmExact | rmCenter);
  DoAfterScroll();
  return true;
}

// ---- Lookup ----

bool TDbf::LookupCandidate(int32_t recNo, const std::vector<TField*>& fields, const TVariant& value) {
  TRecordBuffer buffer = TempBuffer();
  if (FDbfFile->ReadRecordAt(recNo, RecordBytes(buffer)) != FDbfFile->RecordSize()) return false;
  if (!FShowDeleted && RecordBytes(buffer)[0] == kDbfDeletedFlag) return false;
  Header(buffer) = TDbfRecordHeader{recNo, bfCurrent, 0};
  GetCalcFields(buffer);
  if (Filtered() && !RunRecordFilter(buffer)) return false;
  SetFilterBuffer(buffer);
  const TDataSetState saved = SetTempState(dsFilter);
  bool matches = false;
  try {
    matches = KeyFieldsMatch(fields, {value}, 0);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return matches;
}

TVariant TDbf::Lookup(std::string_view keyFields, const TVariant& keyValues, std::string_view resultFields) {
  TIndexFile* index = nullptr;
  const TIndexTag* tag = FCursor && !keyValues.IsNull() && !keyValues.IsArray() ? SearchTag(keyFields, index) : nullptr;
  auto* own = dynamic_cast<TIndexCursor*>(FCursor.get());
  const bool ownOrder = own && tag == &own->Tag();
  // The walk would meet the records in the order of the index it walks, which another index
  // cannot tell; a unique tag leaves out records of a key, and keys no longer kept up may lie.
  if (!tag || (own && !ownOrder) || tag->Unique != TIndexUniqueKind::None || index->UpdatesDisabled())
    return TDataSet::Lookup(keyFields, keyValues, resultFields);
  CheckBrowseMode();
  const std::vector<TField*> fields = GetFieldList(keyFields);
  const std::vector<TField*> results = GetFieldList(resultFields);
  const std::vector<uint8_t> key = SearchKey(*tag, keyValues, *this);
  if (ownOrder && !own->InRange(key.data())) return {};
  // Of the entries of the key, the first the walk meets: the first in the index it walks, or
  // the lowest record number in the table's own order.
  TIndexCursor cursor(*FDbfFile, *index, *tag);
  int32_t found = -1;
  for (bool on = cursor.Search(key.data(), TIndexSearchMode::Exact); on && tag->Order.Compare(cursor.Key(), key.data()) == 0;
       on = cursor.Next()) {
    const int32_t recNo = cursor.GetPhysRecordNo();
    if ((found < 0 || recNo < found) && LookupCandidate(recNo, fields, keyValues)) {
      found = recNo;
      if (ownOrder) break;
    }
  }
  if (found < 0) return {};
  if (!LookupCandidate(found, fields, keyValues)) return {};
  SetFilterBuffer(TempBuffer());
  const TDataSetState saved = SetTempState(dsFilter);
  TVariant result;
  try {
    result = FieldValues(results);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return result;
}
