// Index pages read through the layout of their kind.
#include "engine/dbf_idxpage.h"

#include <cstring>

#include "engine/dbf_common.h"

TTagGeometry TTagGeometry::ForKeyLength(TIndexKind kind, int32_t keyLength) {
  TTagGeometry geometry;
  geometry.KeyLength = keyLength;
  geometry.EntrySize = (keyLength + EntryPrefixOf(kind) + 3) / 4 * 4;
  geometry.MaxKeys = (PageSizeOf(kind) - PageHeaderOf(kind)) / geometry.EntrySize;
  return geometry;
}

const uint8_t* TIndexPageView::Entry(int32_t i) const {
  return FPage + PageHeaderOf(FKind) + static_cast<int64_t>(i) * FGeometry.EntrySize;
}

int32_t TIndexPageView::EntriesThatFit() const {
  return (PageSizeOf(FKind) - PageHeaderOf(FKind)) / FGeometry.EntrySize;
}

int32_t TIndexPageView::KeyCount() const { return static_cast<int32_t>(GetLE32(FPage)); }

bool TIndexPageView::IsInner() const {
  if (FKind == TIndexKind::Ndx) return GetLE32(Entry(0)) != 0;
  // MDX pages carry no level: a page whose entry after the last key points somewhere is inner,
  // which is why inner pages are split one key before they are full.
  int32_t count = KeyCount();
  return count < FGeometry.MaxKeys && GetLE32(Entry(count)) != 0;
}

bool TIndexPageView::Fits() const {
  int32_t count = KeyCount();
  if (count < 0 || count > FGeometry.MaxKeys) return false;
  return PointerCount() <= EntriesThatFit();
}

bool TIndexPageView::EntriesPointSomewhere() const {
  const bool inner = IsInner();
  for (int32_t i = 0; i < PointerCount(); ++i) {
    const bool sound = inner ? LowerPage(i) != 0
                             : RecNo(i) > 0 && (FKind != TIndexKind::Ndx || LowerPage(i) == 0);
    if (!sound) return false;
  }
  return true;
}

int32_t TIndexPageView::RecNo(int32_t i) const {
  return static_cast<int32_t>(GetLE32(Entry(i) + (FKind == TIndexKind::Ndx ? 4 : 0)));
}

int32_t TIndexPageView::LowerPage(int32_t i) const { return static_cast<int32_t>(GetLE32(Entry(i))); }

void SetEntryPointer(TIndexKind kind, uint8_t* entry, int32_t pointer, bool inner) {
  if (IsMdx(kind)) {
    PutLE32(entry, static_cast<uint32_t>(pointer));
  } else {
    PutLE32(entry, static_cast<uint32_t>(inner ? pointer : 0));
    PutLE32(entry + 4, static_cast<uint32_t>(inner ? 0 : pointer));
  }
}

void FillPage(TIndexKind kind, int32_t entrySize, uint8_t* page, const uint8_t* entries, int32_t pointers,
              bool inner) {
  std::memset(page, 0, static_cast<size_t>(PageSizeOf(kind)));
  PutLE32(page, static_cast<uint32_t>(inner ? pointers - 1 : pointers));
  // An empty tag's single leaf has no entries, and its run may have no storage at all.
  if (pointers > 0)
    std::memcpy(page + PageHeaderOf(kind), entries, static_cast<size_t>(pointers) * static_cast<size_t>(entrySize));
}
