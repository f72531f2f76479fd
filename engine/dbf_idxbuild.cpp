// TIndexFile: rebuilding a tag from the table in one pass: every record's key, sorted, then the
// pages written bottom-up, leaves first, each level full but its last page.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_str.h"

namespace {

// The places of `count` keys of one tag, laid end to end, in the tag's order. Equal keys stay in
// the order given (the records'), as inserting the records one by one leaves them. The sort moves
// each key's prefix with its place, so that it reads the keys themselves only where prefixes tie.
std::vector<int32_t> SortedOrder(const TIndexKeyOrder& keyOrder, const uint8_t* keys, size_t count) {
  struct TItem {
    uint64_t Prefix;
    int32_t Place;
  };
  const size_t keyLength = static_cast<size_t>(keyOrder.KeyLength);
  auto keyOf = [&](int32_t k) { return keys + static_cast<size_t>(k) * keyLength; };
  std::vector<TItem> items(count);
  for (size_t k = 0; k < count; ++k) {
    const auto place = static_cast<int32_t>(k);
    items[k] = {keyOrder.SortPrefix(keyOf(place)), place};
  }
  std::sort(items.begin(), items.end(), [&](const TItem& a, const TItem& b) {
    if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
    const int order = keyOrder.Compare(keyOf(a.Place), keyOf(b.Place));
    return order != 0 ? order < 0 : a.Place < b.Place;
  });
  std::vector<int32_t> order(count);
  for (size_t k = 0; k < count; ++k) order[k] = items[k].Place;
  return order;
}

}  // namespace

void TIndexFile::RebuildTag(int i) {
  const TIndexTag& tag = FTags[static_cast<size_t>(i)];
  const size_t keyLength = static_cast<size_t>(tag.Geometry.KeyLength);
  const int32_t entrySize = tag.Geometry.EntrySize;
  const int32_t prefix = EntryPrefixOf(FKind);

  // Every record's key, one flat run, and the record numbers beside them.
  std::vector<uint8_t> keys;
  std::vector<int32_t> recNos;
  std::vector<uint8_t> record(static_cast<size_t>(FTable.RecordSize()));
  const int32_t records = FTable.CountRecords();
  keys.reserve(static_cast<size_t>(std::max(records, 0)) * keyLength);
  recNos.reserve(static_cast<size_t>(std::max(records, 0)));
  for (int32_t n = 1; n <= records; ++n) {
    if (FTable.ReadRecordAt(n, record.data()) != FTable.RecordSize()) break;
    if (!TakesPart(tag, record.data())) continue;
    std::vector<uint8_t> key = RecordKey(tag, record.data());
    keys.insert(keys.end(), key.begin(), key.end());
    recNos.push_back(n);
  }
  auto keyOf = [&](int32_t k) { return keys.data() + static_cast<size_t>(k) * keyLength; };
  std::vector<int32_t> order = SortedOrder(tag.Order, keys.data(), recNos.size());
  if (tag.Unique != TIndexUniqueKind::None) {
    std::vector<int32_t> first;
    for (int32_t k : order) {
      if (first.empty() || tag.Order.Compare(keyOf(first.back()), keyOf(k)) != 0) {
        first.push_back(k);
      } else if (tag.Unique == TIndexUniqueKind::Distinct) {
        BuildKeyViolation(tag, keyOf(k), recNos[static_cast<size_t>(first.back())]);
        RaiseDbfError(TakeKeyViolation());
      }
    }
    order = std::move(first);
  }

  // Level by level: the entries of one level are the pages of the level below, each with the
  // highest key under it. An inner page holds one key less than a leaf (see TTagTree).
  std::vector<uint8_t> entries(order.size() * static_cast<size_t>(entrySize), 0);
  for (size_t k = 0; k < order.size(); ++k) {
    uint8_t* entry = entries.data() + k * static_cast<size_t>(entrySize);
    SetEntryPointer(FKind, entry, recNos[static_cast<size_t>(order[k])], false);
    std::memcpy(entry + prefix, keyOf(order[k]), keyLength);
  }
  std::vector<uint8_t> page(static_cast<size_t>(PageSizeOf(FKind)));
  const int32_t step = IsMdx(FKind) ? kMdxPageSize / kIndexUnit : 1;
  bool inner = false;
  int32_t pointers = static_cast<int32_t>(order.size());
  for (;;) {
    const int32_t perPage = tag.Geometry.MaxKeys;
    const int32_t pages = std::max(1, (pointers + perPage - 1) / perPage);
    const int32_t first = AllocatePages(tag, pages);
    std::vector<uint8_t> above(static_cast<size_t>(pages) * static_cast<size_t>(entrySize), 0);
    for (int32_t p = 0; p < pages; ++p) {
      const int32_t from = p * perPage;
      const int32_t count = std::min(perPage, pointers - from);
      const uint8_t* run = entries.data() + static_cast<size_t>(from) * static_cast<size_t>(entrySize);
      FillPage(FKind, entrySize, page.data(), run, count, inner);
      WritePage(first + p * step, page);
      uint8_t* entry = above.data() + static_cast<size_t>(p) * static_cast<size_t>(entrySize);
      SetEntryPointer(FKind, entry, first + p * step, true);
      if (count > 0) std::memcpy(entry + prefix, run + static_cast<size_t>(count - 1) * entrySize + prefix, keyLength);
    }
    if (pages == 1) {
      SetTagRoot(tag, first);
      return;
    }
    entries = std::move(above);
    pointers = pages;
    inner = true;
  }
}
