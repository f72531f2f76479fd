// TTagTree: the B-tree of one tag, seen through a path of pages from its root to a leaf entry.
// Walks the tag in key order, searches it, and inserts and removes entries (splitting full pages
// and dropping emptied ones). Pages come from and go to its TIndexFile, which checks every page
// it reads; a tree never reads outside a page.
//
// Keys above a leaf are upper bounds of their subtree: an insert goes after the equal keys, so it
// never raises a key above; a removal may leave a key above larger than what remains below,
// which searches and inserts still read right.
//
// A tree object belongs to one walk or one change: after a change through another object
// its path may be stale, and a walker starts again from First, Last or Search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/dbf_idxpage.h"

class TIndexFile;
struct TIndexTag;

enum class TIndexSearchMode : uint8_t {
  Exact,    // found on the first entry whose key equals the search key
  Partial,  // found on the first entry whose key is at or after the search key
  Upper,    // found on the first entry whose key is after the search key
};

class TTagTree {
 public:
  TTagTree(TIndexFile& file, const TIndexTag& tag) : FFile(file), FTag(&tag) {}

  // ---- Walking ----
  // Before the first entry, after the last one.
  void First();
  void Last();
  // Moves one entry on; false at the end, where the position stays.
  bool Next();
  bool Prev();
  // Like Next and Prev, for a cursor over records: entries of the record just left are stepped
  // over (a tag changed by another process between two steps can hold a record's old and new
  // entries side by side for a moment).
  bool NextRecord();
  bool PrevRecord();
  // The record number of the current entry; -1 before the first or after the last.
  int32_t RecNo() const;
  // The current entry's key; null before the first or after the last.
  const uint8_t* Key() const;
  // Places the position at the first entry whose key is at or after `key` (Upper: after it) and
  // answers whether it counts as found in `mode`.
  bool Search(const uint8_t* key, TIndexSearchMode mode);

  // ---- Changes (written to the file at once) ----
  // Adds an entry after the entries of an equal key.
  void Insert(const uint8_t* key, int32_t recNo);
  // Removes the entry of this key and record; false when there is none.
  bool Remove(const uint8_t* key, int32_t recNo);

 private:
  struct TPathStep {
    int32_t Page = 0;
    std::vector<uint8_t> Buffer;
    int32_t Entry = 0;  // leaf: -1 before the first entry, KeyCount() after the last
  };
  enum class TWalk : uint8_t { None, Forward, Backward };

  TIndexPageView View(const TPathStep& step) const;
  int32_t EntrySize() const;
  // Reads a page onto the end of the path.
  void PushPage(int32_t page);
  void StartAtRoot();
  // From the path's last page down to a leaf, through the first (or last) pointers.
  void DescendEdge(bool first);
  // Down from the root to the leaf position of `key`: before the equal keys, or after them.
  void Descend(const uint8_t* key, bool afterEqual);
  // Moves the path to the neighbouring leaf that has entries; false at the tree's edge.
  bool StepLeaf(bool forward);

  // The entries of path page `level` as one run of bytes (inner pages with their last pointer).
  std::vector<uint8_t> Entries(size_t level) const;
  // An entry's bytes: a leaf entry's record number or an inner entry's lower page, and a key.
  std::vector<uint8_t> MakeEntry(const uint8_t* key, int32_t pointer, bool inner) const;
  // Puts an entry at `position` of path page `level`, splitting it when full.
  void InsertEntry(size_t level, int32_t position, const std::vector<uint8_t>& entry);
  // Takes the entry at `position` out of path page `level`, dropping the page when it empties.
  void RemoveEntry(size_t level, int32_t position);
  void WriteStep(const TPathStep& step);

  TIndexFile& FFile;
  const TIndexTag* FTag;
  std::vector<TPathStep> FPath;
  TWalk FWalk = TWalk::None;
  // The pages this walk has read since it started from the root or turned: a sound tree leads
  // to each page once, so a page met again means links that share or cycle.
  std::unordered_set<int32_t> FSeen;
};
