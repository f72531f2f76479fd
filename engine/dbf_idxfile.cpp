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

// MDX file header and tag table.
constexpr int32_t kMdxLayout = 0;
constexpr uint8_t kMdxLayoutDbase7 = 3;
constexpr int32_t kMdxBlocksPerPage = 20;
constexpr int32_t kMdxPageSizeField = 22;
constexpr int32_t kMdxTagEntrySize = 26;
constexpr int32_t kMdxTagCount = 28;
constexpr int32_t kMdxLanguageId = 31;
constexpr int32_t kMdxTagTable = 512;
// Tag entry fields: name offset and size, key type offset, per layout.
constexpr int32_t kTagEntryName = 4;
constexpr int32_t kTagEntryNameSize4 = 11;
constexpr int32_t kTagEntryNameSize7 = 33;
constexpr int32_t kTagEntryKeyType4 = 20;
constexpr int32_t kTagEntryKeyType7 = 42;

// Far deeper than any tree a file can hold sensibly (a 1M-key tag of the widest keys, its pages
// half full, is about 20 deep); only a damaged file gets there.
constexpr int kMaxTreeDepth = 64;

bool IsNumericType(char type) { return type == 'N' || type == 'F' || type == 'D'; }

// The text of a zero-terminated field of at most `size` bytes.
std::string FieldText(const uint8_t* p, int32_t size) {
  const auto* text = reinterpret_cast<const char*>(p);
  return std::string(text, strnlen(text, static_cast<size_t>(size)));
}

// The weights that order character keys of a language driver; null for byte order.
const uint8_t* CollationWeights(uint8_t /*languageId*/) { return nullptr; }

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
}

TIndexFile::~TIndexFile() { CloseIndex(); }

// ---- Open and close ----

void TIndexFile::OpenIndex() {
  if (Active()) return;
  FForceClose = false;
  FNoEdit = false;
  FCollation = nullptr;
  FTags.clear();
  FSelected = -1;
  FPath.clear();
  OpenStorage();
  try {
    if (IsMdx(FKind)) {
      SetHeaderLength(kMdxHeaderSize);
      CheckLocale();
      if (FForceClose) {
        CloseStorage();
        return;
      }
      ReadMdxHeader();
    } else {
      SetHeaderLength(kNdxPageSize);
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
  if (!FTags.empty()) FSelected = 0;
}

void TIndexFile::CloseIndex() {
  FPath.clear();
  FTags.clear();
  FSelected = -1;
  CloseStorage();
}

void TIndexFile::CheckLocale() {
  const uint8_t tableId = FTable.LanguageId();
  const uint8_t fileId = Header()[kMdxLanguageId];
  if (tableId == 0 || fileId == 0 || fileId == tableId) {
    FCollation = CollationWeights(tableId != 0 ? tableId : fileId);
    return;
  }
  TLocaleSolution solution = lsNotOpen;
  if (FTable.OnLocaleError()) FTable.OnLocaleError()(leNotAvailable, solution);
  // No collation was chosen on this path: the keys are searched as bytes.
  FForceClose = solution == lsNotOpen;
  FNoEdit = solution == lsNoEdit;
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
  tag.Order.Weights = FCollation;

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

void TIndexFile::RaiseDamaged(const std::string& reason) const {
  RaiseDbfError(Format(STRING_INDEX_DAMAGED, FileName(), reason));
}

// ---- Tags ----

int TIndexFile::FindTag(const std::string& name) const {
  for (size_t i = 0; i < FTags.size(); ++i) {
    if (SameText(FTags[i].Name, name)) return static_cast<int>(i);
  }
  return -1;
}

bool TIndexFile::SelectTag(const std::string& name) {
  if (FKind == TIndexKind::Ndx) return !FTags.empty();
  int found = FindTag(name);
  if (found < 0) return false;
  if (found != FSelected) FPath.clear();
  FSelected = found;
  return true;
}

// ---- Pages and the path ----

TIndexPageView TIndexFile::View(const TPathStep& step) const {
  return TIndexPageView(FKind, Selected().Geometry, step.Buffer.data());
}

void TIndexFile::PushPage(int32_t page) {
  if (FPath.size() >= kMaxTreeDepth) RaiseDamaged(Format(STRING_INDEX_TOO_DEEP, kMaxTreeDepth));
  for (const TPathStep& above : FPath) {
    if (above.Page == page) RaiseDamaged(Format(STRING_INDEX_PAGE_CYCLE, page));
  }
  TPathStep step;
  step.Page = page;
  step.Buffer.resize(static_cast<size_t>(PageSizeOf(FKind)));
  if (page < FirstPageOf(FKind) || ReadRecordAt(page, step.Buffer.data()) != PageSizeOf(FKind))
    RaiseDamaged(Format(STRING_INDEX_PAGE_OUTSIDE, page));
  if (!View(step).Fits()) RaiseDamaged(Format(STRING_INDEX_PAGE_OVERFULL, page));
  FPath.push_back(std::move(step));
}

void TIndexFile::DescendEdge(bool first) {
  for (;;) {
    TPathStep& step = FPath.back();
    TIndexPageView view = View(step);
    if (!view.IsInner()) {
      step.Entry = first ? 0 : view.KeyCount() - 1;
      return;
    }
    step.Entry = first ? 0 : view.PointerCount() - 1;
    PushPage(view.LowerPage(step.Entry));
  }
}

void TIndexFile::CountLeafVisit(TWalk direction) {
  // A walk in one direction meets each leaf once; meeting more leaves than the file has units
  // means the links lead round in a circle through other branches.
  if (direction != FWalk) {
    FWalk = direction;
    FLeavesWalked = 0;
  }
  if (++FLeavesWalked > FileSize() / kIndexUnit) RaiseDamaged(STRING_INDEX_WALK_TOO_LONG);
}

bool TIndexFile::StepLeaf(bool forward) {
  for (;;) {
    // The deepest page above the leaf that has a further pointer that way.
    size_t level = FPath.size() - 1;
    for (;;) {
      if (level == 0) return false;
      --level;
      const TPathStep& step = FPath[level];
      if (forward ? step.Entry + 1 < View(step).PointerCount() : step.Entry > 0) break;
    }
    FPath[level].Entry += forward ? 1 : -1;
    FPath.resize(level + 1);
    PushPage(View(FPath[level]).LowerPage(FPath[level].Entry));
    DescendEdge(forward);
    CountLeafVisit(forward ? TWalk::Forward : TWalk::Backward);
    if (View(FPath.back()).KeyCount() > 0) return true;
  }
}

// ---- Walking ----

void TIndexFile::First() {
  FPath.clear();
  FWalk = TWalk::None;
  if (FSelected < 0) return;
  PushPage(Selected().Root());
  DescendEdge(true);
  FPath.back().Entry = -1;
}

void TIndexFile::Last() {
  FPath.clear();
  FWalk = TWalk::None;
  if (FSelected < 0) return;
  PushPage(Selected().Root());
  DescendEdge(false);
  FPath.back().Entry = View(FPath.back()).KeyCount();
}

bool TIndexFile::Next() {
  if (FPath.empty()) First();
  if (FPath.empty()) return false;
  TPathStep& leaf = FPath.back();
  const int32_t count = View(leaf).KeyCount();
  if (leaf.Entry + 1 < count) {
    ++leaf.Entry;
    return true;
  }
  // Keep the end of the tree as the position when there is no further leaf.
  std::vector<TPathStep> here = FPath;
  if (StepLeaf(true)) {
    FPath.back().Entry = 0;
    return true;
  }
  FPath = std::move(here);
  FPath.back().Entry = count;
  return false;
}

bool TIndexFile::Prev() {
  if (FPath.empty()) Last();
  if (FPath.empty()) return false;
  TPathStep& leaf = FPath.back();
  if (leaf.Entry > 0) {
    leaf.Entry = std::min(leaf.Entry, View(leaf).KeyCount()) - 1;
    return true;
  }
  std::vector<TPathStep> here = FPath;
  if (StepLeaf(false)) return true;  // DescendEdge left the new leaf at its last entry
  FPath = std::move(here);
  FPath.back().Entry = -1;
  return false;
}

int32_t TIndexFile::PhysicalRecNo() const {
  if (FPath.empty()) return -1;
  const TPathStep& leaf = FPath.back();
  if (leaf.Entry < 0 || leaf.Entry >= View(leaf).KeyCount()) return -1;
  return View(leaf).RecNo(leaf.Entry);
}

const uint8_t* TIndexFile::CurrentKey() const {
  if (FPath.empty()) return nullptr;
  const TPathStep& leaf = FPath.back();
  if (leaf.Entry < 0 || leaf.Entry >= View(leaf).KeyCount()) return nullptr;
  return View(leaf).Key(leaf.Entry);
}

// ---- Search ----

bool TIndexFile::Search(const uint8_t* key, TIndexSearchMode mode) {
  FPath.clear();
  FWalk = TWalk::None;
  if (FSelected < 0) return false;
  const TIndexKeyOrder& order = Selected().Order;
  PushPage(Selected().Root());
  for (;;) {
    TPathStep& step = FPath.back();
    TIndexPageView view = View(step);
    // The first entry whose key is at or after the search key: on equal keys to the left.
    int32_t low = 0;
    int32_t high = view.KeyCount();
    while (low < high) {
      int32_t middle = low + (high - low) / 2;
      if (order.Compare(view.Key(middle), key) < 0) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    step.Entry = low;
    if (!view.IsInner()) break;
    PushPage(view.LowerPage(low));
  }
  // Past the leaf's last key (an empty leaf, or a stale key above): the next entry is the answer.
  if (FPath.back().Entry >= View(FPath.back()).KeyCount()) {
    FPath.back().Entry = View(FPath.back()).KeyCount() - 1;
    if (!Next()) return false;
  }
  if (mode == TIndexSearchMode::Partial) return true;
  return order.Compare(CurrentKey(), key) == 0;
}
