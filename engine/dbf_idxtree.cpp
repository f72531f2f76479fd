// TTagTree: walking, searching and changing one tag's B-tree.
#include "engine/dbf_idxtree.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/dbf_common.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_str.h"
#include "platform/rtl/sysutils.h"

namespace {

// Far deeper than any tree a file can hold sensibly (a 1M-key tag of the widest keys, its pages
// half full, is about 20 deep); only a damaged file gets there.
constexpr size_t kMaxTreeDepth = 64;

}  // namespace

// ---- Pages and the path ----

TIndexPageView TTagTree::View(const TPathStep& step) const {
  return TIndexPageView(FFile.Kind(), FTag->Geometry, step.Buffer.data());
}

int32_t TTagTree::EntrySize() const { return FTag->Geometry.EntrySize; }

void TTagTree::PushPage(int32_t page) {
  if (FPath.size() >= kMaxTreeDepth) FFile.RaiseDamaged(Format(STRING_INDEX_TOO_DEEP, static_cast<int>(kMaxTreeDepth)));
  for (const TPathStep& above : FPath) {
    if (above.Page == page) FFile.RaiseDamaged(Format(STRING_INDEX_PAGE_CYCLE, page));
  }
  if (!FSeen.insert(page).second) FFile.RaiseDamaged(Format(STRING_INDEX_PAGE_TWICE, page));
  TPathStep step;
  step.Page = page;
  FFile.ReadPage(page, step.Buffer);
  if (!View(step).Fits()) FFile.RaiseDamaged(Format(STRING_INDEX_PAGE_OVERFULL, page));
  if (!View(step).EntriesPointSomewhere()) FFile.RaiseDamaged(Format(STRING_INDEX_PAGE_BAD_ENTRY, page));
  FPath.push_back(std::move(step));
}

void TTagTree::StartAtRoot() {
  FFile.RefreshBeforeDescent(*FTag);
  FPath.clear();
  FSeen.clear();
  FWalk = TWalk::None;
  PushPage(FTag->Root());
}

void TTagTree::DescendEdge(bool first) {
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

void TTagTree::Descend(const uint8_t* key, bool afterEqual) {
  StartAtRoot();
  for (;;) {
    TPathStep& step = FPath.back();
    TIndexPageView view = View(step);
    // The first entry whose key is after the search key (at or after it, unless afterEqual).
    int32_t low = 0;
    int32_t high = view.KeyCount();
    while (low < high) {
      int32_t middle = low + (high - low) / 2;
      int order = FTag->Order.Compare(view.Key(middle), key);
      if (order < 0 || (afterEqual && order == 0)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    step.Entry = low;
    if (!view.IsInner()) return;
    PushPage(view.LowerPage(low));
  }
}

bool TTagTree::StepLeaf(bool forward) {
  // A walk that turns meets again the pages it came through, as a sound tree leads it.
  const TWalk direction = forward ? TWalk::Forward : TWalk::Backward;
  if (direction != FWalk) {
    FWalk = direction;
    FSeen.clear();
    for (const TPathStep& step : FPath) FSeen.insert(step.Page);
  }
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
    if (View(FPath.back()).KeyCount() > 0) return true;
  }
}

// ---- Walking ----

void TTagTree::First() {
  StartAtRoot();
  DescendEdge(true);
  FPath.back().Entry = -1;
}

void TTagTree::Last() {
  StartAtRoot();
  DescendEdge(false);
  FPath.back().Entry = View(FPath.back()).KeyCount();
}

bool TTagTree::Next() {
  if (FPath.empty()) First();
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

bool TTagTree::Prev() {
  if (FPath.empty()) Last();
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

int32_t TTagTree::RecNo() const {
  if (FPath.empty()) return -1;
  const TPathStep& leaf = FPath.back();
  if (leaf.Entry < 0 || leaf.Entry >= View(leaf).KeyCount()) return -1;
  return View(leaf).RecNo(leaf.Entry);
}

const uint8_t* TTagTree::Key() const {
  if (FPath.empty()) return nullptr;
  const TPathStep& leaf = FPath.back();
  if (leaf.Entry < 0 || leaf.Entry >= View(leaf).KeyCount()) return nullptr;
  return View(leaf).Key(leaf.Entry);
}

bool TTagTree::NextRecord() {
  const int32_t left = RecNo();
  while (Next()) {
    if (left < 0 || RecNo() != left) return true;
  }
  return false;
}

bool TTagTree::PrevRecord() {
  const int32_t left = RecNo();
  while (Prev()) {
    if (left < 0 || RecNo() != left) return true;
  }
  return false;
}

bool TTagTree::Search(const uint8_t* key, TIndexSearchMode mode) {
  Descend(key, mode == TIndexSearchMode::Upper);
  // Past the leaf's last key (an empty leaf, or a key above larger than what is below): the
  // next entry is the answer.
  TPathStep& leaf = FPath.back();
  if (leaf.Entry >= View(leaf).KeyCount()) {
    leaf.Entry = View(leaf).KeyCount() - 1;
    if (!Next()) return false;
  }
  if (mode != TIndexSearchMode::Exact) return true;
  return FTag->Order.Compare(Key(), key) == 0;
}

// ---- Changes ----

std::vector<uint8_t> TTagTree::Entries(size_t level) const {
  TIndexPageView view = View(FPath[level]);
  const uint8_t* first = FPath[level].Buffer.data() + PageHeaderOf(FFile.Kind());
  return std::vector<uint8_t>(first, first + static_cast<size_t>(view.PointerCount()) * EntrySize());
}

std::vector<uint8_t> TTagTree::MakeEntry(const uint8_t* key, int32_t pointer, bool inner) const {
  std::vector<uint8_t> entry(static_cast<size_t>(EntrySize()), 0);
  SetEntryPointer(FFile.Kind(), entry.data(), pointer, inner);
  std::memcpy(entry.data() + EntryPrefixOf(FFile.Kind()), key, static_cast<size_t>(FTag->Geometry.KeyLength));
  return entry;
}

void TTagTree::WriteStep(const TPathStep& step) { FFile.WritePage(step.Page, step.Buffer); }

void TTagTree::Insert(const uint8_t* key, int32_t recNo) {
  Descend(key, true);
  InsertEntry(FPath.size() - 1, FPath.back().Entry, MakeEntry(key, recNo, false));
  FPath.clear();
}

void TTagTree::InsertEntry(size_t level, int32_t position, const std::vector<uint8_t>& entry) {
  TPathStep& step = FPath[level];
  const bool inner = View(step).IsInner();
  const size_t size = static_cast<size_t>(EntrySize());
  std::vector<uint8_t> entries = Entries(level);
  entries.insert(entries.begin() + static_cast<ptrdiff_t>(position * size), entry.begin(), entry.end());
  const int32_t pointers = static_cast<int32_t>(entries.size() / size);
  // An MDX page tells inner from leaf by a pointer after its last key, so an inner page keeps
  // one key less than the most a page holds.
  const int32_t keys = inner ? pointers - 1 : pointers;
  if (keys <= FTag->Geometry.MaxKeys - (inner ? 1 : 0)) {
    FillPage(FFile.Kind(), EntrySize(), step.Buffer.data(), entries.data(), pointers, inner);
    WriteStep(step);
    return;
  }
  // Split: the left half stays on this page, the right half goes to a new page, and the page
  // above gets the left half's highest key. The new page is written first, so that until the
  // page above points to it nothing refers to a page not yet written.
  const int32_t leftPointers = pointers / 2;
  const uint8_t* separator = entries.data() + (leftPointers - 1) * size + EntryPrefixOf(FFile.Kind());
  std::vector<uint8_t> right(step.Buffer.size());
  FillPage(FFile.Kind(), EntrySize(), right.data(), entries.data() + leftPointers * size, pointers - leftPointers, inner);
  const int32_t rightPage = FFile.AllocatePages(*FTag, 1);
  FFile.WritePage(rightPage, right);
  std::vector<uint8_t> upEntry = MakeEntry(separator, step.Page, true);
  FillPage(FFile.Kind(), EntrySize(), step.Buffer.data(), entries.data(), leftPointers, inner);
  WriteStep(step);

  if (level == 0) {
    TPathStep root;
    root.Page = FFile.AllocatePages(*FTag, 1);
    root.Buffer.assign(step.Buffer.size(), 0);
    std::vector<uint8_t> rootEntries = upEntry;
    std::vector<uint8_t> last = MakeEntry(separator, rightPage, true);
    rootEntries.insert(rootEntries.end(), last.begin(), last.end());
    FillPage(FFile.Kind(), EntrySize(), root.Buffer.data(), rootEntries.data(), 2, true);
    WriteStep(root);
    FFile.SetTagRoot(*FTag, root.Page);
    return;
  }
  // The entry above that led here now leads to the right half; the left half goes before it.
  TPathStep& above = FPath[level - 1];
  uint8_t* aboveEntry = above.Buffer.data() + PageHeaderOf(FFile.Kind()) + above.Entry * size;
  SetEntryPointer(FFile.Kind(), aboveEntry, rightPage, true);
  InsertEntry(level - 1, above.Entry, upEntry);
}

bool TTagTree::Remove(const uint8_t* key, int32_t recNo) {
  bool found = Search(key, TIndexSearchMode::Exact);
  while (found && RecNo() != recNo) found = Next() && FTag->Order.Compare(Key(), key) == 0;
  if (found) RemoveEntry(FPath.size() - 1, FPath.back().Entry);
  FPath.clear();
  return found;
}

void TTagTree::RemoveEntry(size_t level, int32_t position) {
  TPathStep& step = FPath[level];
  const bool inner = View(step).IsInner();
  const size_t size = static_cast<size_t>(EntrySize());
  std::vector<uint8_t> entries = Entries(level);
  entries.erase(entries.begin() + static_cast<ptrdiff_t>(position * size),
                entries.begin() + static_cast<ptrdiff_t>((position + 1) * size));
  const int32_t pointers = static_cast<int32_t>(entries.size() / size);
  // An emptied page leaves the tree (its place in the file stays unused until a rebuild); the
  // root stays, as an empty leaf once nothing is below it.
  if (pointers == 0 && level > 0) {
    RemoveEntry(level - 1, FPath[level - 1].Entry);
    return;
  }
  FillPage(FFile.Kind(), EntrySize(), step.Buffer.data(), entries.data(), pointers, inner && pointers > 0);
  WriteStep(step);
}
