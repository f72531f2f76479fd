// TIndexFile: opening and checking index files, reading their tags, walking and searching a tag.
#include "engine/dbf_idxfile.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_parser.h"
#include "engine/dbf_str.h"
#include "platform/rtl/sysutils.h"

namespace {

bool IsNumericType(char type) { return type == 'N' || type == 'F' || type == 'D'; }

// The text of a zero-terminated field of at most `size` bytes.
std::string FieldText(const uint8_t* p, int32_t size) {
  const auto* text = reinterpret_cast<const char*>(p);
  return std::string(text, strnlen(text, static_cast<size_t>(size)));
}

}  // namespace

TIndexTag::TIndexTag() = default;
TIndexTag::~TIndexTag() = default;
TIndexTag::TIndexTag(TIndexTag&&) noexcept = default;
TIndexTag& TIndexTag::operator=(TIndexTag&&) noexcept = default;

int32_t TIndexTag::Root() const { return static_cast<int32_t>(GetLE32(Header.data() + kTagRoot)); }

TIndexFile::TIndexFile(TDbfFile& table, const std::string& fileName)
    : FTable(table), FKind(UpperCase(FileExtension(fileName)) == ".MDX" ? TIndexKind::Mdx4 : TIndexKind::Ndx) {
  SetFileName(fileName);
  SetPagesAfterHeader(false);
  SetVirtualLocks(false);
  SetRecordLength(PageSizeOf(FKind));
  SetPageSize(kIndexUnit);  // page numbers count 512-byte units
  SetKeepPages(true);
}

TIndexFile::~TIndexFile() { CloseIndex(); }

// ---- Open and close ----

void TIndexFile::OpenIndex() {
  if (Active()) return;
  FForceClose = false;
  FNoEdit = false;
  FMismatch.reset();
  FCollation = BINARY_COLLATION;
  FTags.clear();
  FSelected = -1;
  FCursor.reset();
  FKeyViolation.clear();
  OpenStorage();
  if (IsCreateMode(Mode())) {
    if (IsMdx(FKind)) {
      FKind = FTable.TableLevel() == kLevelDbase7 ? TIndexKind::Mdx7 : TIndexKind::Mdx4;
      SetHeaderLength(kMdxHeaderSize);
      WriteNewMdxHeader();
    } else {
      SetHeaderLength(kNdxPageSize);
    }
    FCollation = IsMdx(FKind) ? CollationFor(FTable.LanguageId()) : BINARY_COLLATION;
    return;
  }
  try {
    // A file reopened (after a pack renamed another over it) is read anew, not from the header
    // buffer of its last open.
    SetHeaderLength(IsMdx(FKind) ? kMdxHeaderSize : kNdxPageSize);
    LoadHeader();
    if (IsMdx(FKind)) {
      CheckLocale();
      if (FForceClose) {
        CloseStorage();
        return;
      }
      ReadMdxHeader();
    } else {
      TIndexTag tag;
      tag.Name = FileName();
      tag.Header.assign(Header(), Header() + kNdxPageSize);
      ReadTagHeader(tag);
      FTags.push_back(std::move(tag));
    }
  } catch (...) {
    FTags.clear();
    CloseStorage();
    throw;
  }
  if (!FTags.empty()) SelectTag(FTags.front().Name);
  SettleMark();
}

void TIndexFile::CloseIndex() {
  FCursor.reset();
  FTags.clear();
  FSelected = -1;
  CloseStorage();
  if (FStandIn) {
    SetStream(nullptr);
    SetMode(amReadOnly);
    FStandIn = false;
  }
}

void TIndexFile::CheckLocale() {
  const uint8_t tableId = FTable.LanguageId();
  const uint8_t fileId = Header()[kMdxLanguageId];
  if (tableId == 0 || fileId == 0 || fileId == tableId) {
    FCollation = CollationFor(tableId != 0 ? tableId : fileId);
    return;
  }
  FMismatch = TLocaleMismatch{FileName(), tableId, fileId};
  FLocaleAnswer = lsNotOpen;
  if (FTable.OnLocaleError()) FTable.OnLocaleError()(leNotAvailable, *FMismatch, FLocaleAnswer);
  // No collation was chosen on this path: the keys are searched as bytes, in the order the
  // other program left them, until AdoptTableLanguage.
  FForceClose = FLocaleAnswer == lsNotOpen || FLocaleAnswer == lsDrop;
  FNoEdit = FLocaleAnswer == lsNoEdit || FLocaleAnswer == lsRebuild;
}

void TIndexFile::AdoptTableLanguage() {
  RequireExclusive();
  FCollation = CollationFor(FTable.LanguageId());
  for (TIndexTag& tag : FTags) tag.Order.Collation = FCollation;
  FNoEdit = false;
  for (int i = 0; i < TagCount(); ++i) RebuildTag(i);
  // The language last: a rebuild cut short leaves a file that asks again at the next open.
  Header()[kMdxLanguageId] = FTable.LanguageId();
  WriteHeader();
  FMismatch.reset();
}

void TIndexFile::ReadMdxHeader() {
  const uint8_t* header = Header();
  FKind = header[kMdxLayout] == kMdxLayoutDbase7 ? TIndexKind::Mdx7 : TIndexKind::Mdx4;
  const int32_t entrySize = header[kMdxTagEntrySize];
  const int32_t tagCount = GetLE16(header + kMdxTagCount);
  const int32_t nameSize = FKind == TIndexKind::Mdx7 ? kTagEntryNameSize7 : kTagEntryNameSize4;
  const int32_t typeOffset = FKind == TIndexKind::Mdx7 ? kTagEntryKeyType7 : kTagEntryKeyType4;
  if (GetLE16(header + kMdxBlocksPerPage) != kMdxPageSize / kIndexUnit ||
      GetLE16(header + kMdxPageSizeField) != kMdxPageSize || tagCount > kMaxMdxTags ||
      entrySize <= kTagEntryKeyType4 ||
      kMdxTagTable + entrySize * tagCount + typeOffset + 1 > kMdxHeaderSize)
    RaiseDamaged(STRING_INDEX_BAD_HEADER);
  for (int32_t i = 0; i < tagCount; ++i) {
    const uint8_t* entry = header + kMdxTagTable + entrySize * (i + 1);
    TIndexTag tag;
    tag.Name = FieldText(entry + kTagEntryName, nameSize);
    tag.HeaderPage = static_cast<int32_t>(GetLE32(entry));
    tag.Header.resize(kMdxPageSize);
    if (tag.HeaderPage < kMdxFirstBlock || ReadRecordAt(tag.HeaderPage, tag.Header.data()) != kMdxPageSize)
      RaiseDamaged(Format(STRING_INDEX_BAD_TAG, tag.Name));
    ReadTagHeader(tag);
    FTags.push_back(std::move(tag));
  }
}

void TIndexFile::ReadTagHeader(TIndexTag& tag) {
  const uint8_t* header = tag.Header.data();
  const int32_t pageSize = PageSizeOf(FKind);
  const int32_t room = pageSize - PageHeaderOf(FKind);
  tag.Geometry.KeyLength = GetLE16(header + kTagKeyLength);
  tag.Geometry.MaxKeys = GetLE16(header + kTagMaxKeys);
  tag.Geometry.EntrySize = GetLE16(header + kTagEntrySize);
  // Some writers left entry sizes and counts that overrun the page: they follow from the key
  // length (cut to what a key can be) as they would have been written.
  if (static_cast<int64_t>(tag.Geometry.MaxKeys) * tag.Geometry.EntrySize > room)
    tag.Geometry = TTagGeometry::ForKeyLength(FKind, std::min(tag.Geometry.KeyLength, kMaxCharKeyLength));

  tag.KeyType = static_cast<char>(header[kTagKeyType]);
  // Some NDX writers leave the letter out; their type code tells character from numeric.
  if (FKind == TIndexKind::Ndx && tag.KeyType != 'C' && !IsNumericType(tag.KeyType))
    tag.KeyType = GetLE16(header + kTagKeyTypeCode) == 0 ? 'C' : 'N';
  const uint8_t flags = header[kTagFlags];
  tag.Unique = (flags & kTagFlagDistinct) ? TIndexUniqueKind::Distinct
               : (flags & kTagFlagUnique) ? TIndexUniqueKind::Unique
                                          : TIndexUniqueKind::None;
  tag.Order.Descending = (flags & kTagFlagDescending) != 0;
  tag.Order.KeyLength = tag.Geometry.KeyLength;
  tag.Order.Collation = FCollation;

  // Dates are doubles (day numbers) in 8 bytes, also in MDX files; MDX numbers take the
  // 12-byte decimal form.
  bool sound = tag.Geometry.MaxKeys > 0 && tag.Geometry.KeyLength >= 0 &&
               tag.Geometry.EntrySize >= tag.Geometry.KeyLength + EntryPrefixOf(FKind);
  if (tag.KeyType == 'C') {
    tag.Order.Kind = TIndexKeyKind::Character;
  } else if (IsNumericType(tag.KeyType) && tag.Geometry.KeyLength == kNdxNumericKeyLength) {
    tag.Order.Kind = TIndexKeyKind::NdxNumeric;
  } else if (IsNumericType(tag.KeyType) && IsMdx(FKind) && tag.Geometry.KeyLength == kMdxNumericKeyLength) {
    tag.Order.Kind = TIndexKeyKind::MdxNumeric;
  } else {
    sound = false;
  }
  if (!sound) RaiseDamaged(Format(STRING_INDEX_BAD_TAG, tag.Name));

  tag.Expression = FieldText(header + kTagExpression, kTagExpressionSize);
  tag.Parser = std::make_unique<TDbfIndexParser>(&FTable);
  tag.Parser->UseExpression(tag.Expression);
}

// ---- Sharing ----

void TIndexFile::RefreshHeaders(const TIndexTag* only) {
  LoadHeader();
  (void)CountRecords();  // the size other processes gave the file
  for (TIndexTag& tag : FTags) {
    if (only != nullptr && &tag != only) continue;
    if (!IsMdx(FKind)) {
      std::copy(Header(), Header() + kNdxPageSize, tag.Header.begin());
    } else if (ReadRecordAt(tag.HeaderPage, tag.Header.data()) != kMdxPageSize) {
      RaiseDamaged(Format(STRING_INDEX_BAD_TAG, tag.Name));
    }
  }
}

void TIndexFile::RefreshBeforeDescent(const TIndexTag& tag) {
  if (!Shared() || FChanging > 0) return;
  RefreshHeaders(&tag);
  SettleMark();
}

void TIndexFile::RaiseDamaged(const std::string& reason) const {
  RaiseDbfError(Format(STRING_INDEX_DAMAGED, FileName(), reason));
}

// ---- Tags ----

std::vector<std::string> TIndexFile::IndexNames() const {
  std::vector<std::string> names;
  for (const TIndexTag& tag : FTags) names.push_back(tag.Name);
  return names;
}

int TIndexFile::FindTag(const std::string& name) const {
  for (size_t i = 0; i < FTags.size(); ++i) {
    if (SameText(FTags[i].Name, name)) return static_cast<int>(i);
  }
  return -1;
}

bool TIndexFile::SelectTag(const std::string& name) {
  int found = FKind == TIndexKind::Ndx ? (FTags.empty() ? -1 : 0) : FindTag(name);
  if (found < 0) return false;
  if (found != FSelected || !FCursor) FCursor = std::make_unique<TTagTree>(*this, FTags[static_cast<size_t>(found)]);
  FSelected = found;
  return true;
}

// ---- Pages ----

void TIndexFile::ReadPage(int32_t page, std::vector<uint8_t>& buffer) {
  buffer.resize(static_cast<size_t>(PageSizeOf(FKind)));
  if (page < FirstPageOf(FKind) || ReadRecordAt(page, buffer.data()) != PageSizeOf(FKind))
    RaiseDamaged(Format(STRING_INDEX_PAGE_OUTSIDE, page));
  // An MDX keeps its tag headers among the pages; an NDX's is page 0, outside already.
  for (const TIndexTag& tag : FTags)
    if (IsMdx(FKind) && tag.HeaderPage == page) RaiseDamaged(Format(STRING_INDEX_PAGE_IS_HEADER, page));
}

void TIndexFile::WritePage(int32_t page, const std::vector<uint8_t>& buffer) {
  if (FChanging > 0 && !FPagesBefore.contains(page)) {
    std::vector<uint8_t> before(buffer.size(), 0);
    (void)ReadRecordAt(page, before.data());  // a page new to the file was zeros
    FPagesBefore.emplace(page, std::move(before));
  }
  WriteRecordAt(page, buffer.data());
  if (!WriteError()) return;
  ResetWriteError();
  RaiseDbfWriteError(STRING_WRITE_INDEX_ERROR);
}

// ---- The table's side ----

std::unique_ptr<TTableIndexFile> NewIndexOfTable(TDbfFile& table, const std::string& fileName) {
  return std::make_unique<TIndexFile>(table, fileName);
}

TIndexFile* IndexFileOf(const TDbfFile& table, const std::string& name) {
  return dynamic_cast<TIndexFile*>(table.FindIndexFile(name));
}
