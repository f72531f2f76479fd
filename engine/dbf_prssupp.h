// Support pieces of the expression engine that other units use too: owning, non-owning and
// sorted collections of object references, and integer-to-text helpers for numeric fields,
// numeric index keys and the STR function.
//
// Single-threaded; nothing here holds global state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// ---- Collections ----

// A list that owns its items: removing an entry through DisposeAt, DisposeObject or DisposeAll
// runs DisposeItem on it, which frees it. Entries may be null; DisposeItem skips them.
//
// C++ calls a virtual operation from a destructor in the destroyed class's own version, so
// every subclass that overrides DisposeItem runs DisposeAll (or Clear) in its own destructor.
template <typename T>
class TOCollection {
 public:
  TOCollection() = default;
  TOCollection(const TOCollection&) = delete;
  TOCollection& operator=(const TOCollection&) = delete;
  virtual ~TOCollection() { DisposeAll(); }

  int Count() const { return static_cast<int>(FItems.size()); }
  T* Items(int index) const { return FItems[index]; }
  T* operator[](int index) const { return FItems[index]; }

  // Plain list operations; none of them disposes anything.
  void Add(T* item) { FItems.push_back(item); }
  void AtInsert(int index, T* item) {
    // push_back + rotate rather than insert: GCC 12 warns falsely on vector::insert here.
    FItems.push_back(item);
    std::rotate(FItems.begin() + index, FItems.end() - 1, FItems.end());
  }
  void Delete(int index) { FItems.erase(FItems.begin() + index); }
  void SetItem(int index, T* item) { FItems[index] = item; }
  void Exchange(int a, int b) { std::swap(FItems[a], FItems[b]); }
  void Clear() { FItems.clear(); }
  int RawIndexOf(const T* item) const {
    for (int i = 0; i < Count(); ++i)
      if (FItems[i] == item) return i;
    return -1;
  }

  virtual void DisposeItem(T* item) { delete item; }

  void DisposeAt(int index) {
    T* item = FItems[index];
    Delete(index);
    DisposeItem(item);
  }
  void DisposeObject(T* item) {
    int index = RawIndexOf(item);
    if (index >= 0) DisposeAt(index);
  }
  // Disposes every entry in index order; the list ends empty even when a disposal throws.
  void DisposeAll() {
    std::vector<T*> items;
    items.swap(FItems);
    struct Emptier {
      std::vector<T*>& list;
      ~Emptier() { list.clear(); }
    } emptier{FItems};
    for (T* item : items)
      if (item) DisposeItem(item);
  }

 private:
  std::vector<T*> FItems;
};

// A list that only refers to its items.
template <typename T>
class TNoOwnerCollection : public TOCollection<T> {
 public:
  ~TNoOwnerCollection() override { this->Clear(); }
  void DisposeItem(T*) override {}
};

// An owning list kept sorted by a key of each item. Items with equal keys stand next to each
// other; a newly inserted one goes before the equal ones already present.
template <typename T, typename Key>
class TSortedCollection : public TOCollection<T> {
 public:
  virtual int Compare(Key key1, Key key2) const = 0;
  virtual Key KeyOf(T* item) const = 0;

  // Binary search; index is the lowest entry whose key is not below `key`.
  bool Search(Key key, int& index) const {
    bool found = false;
    int low = 0;
    int high = this->Count() - 1;
    while (low <= high) {
      int mid = (low + high) / 2;
      int c = Compare(KeyOf(this->Items(mid)), key);
      if (c < 0) {
        low = mid + 1;
      } else {
        high = mid - 1;
        if (c == 0) found = true;
      }
    }
    index = low;
    return found;
  }

  virtual int Insert(T* item) {
    int index;
    Search(KeyOf(item), index);
    this->AtInsert(index, item);
    return index;
  }

  // The index of this very object, or -1.
  virtual int IndexOf(T* item) const {
    int index;
    if (!Search(KeyOf(item), index)) return -1;
    for (; index < this->Count(); ++index)
      if (this->Items(index) == item) return index;
    return -1;
  }

  // Takes the place of an entry with an equal key (which is removed, not disposed).
  void Replace(T* item) {
    int index;
    if (Search(KeyOf(item), index)) this->Delete(index);
    Insert(item);
  }

  void AddRange(const TOCollection<T>& list, int first, int last) {
    for (int i = first; i <= last; ++i) Insert(list.Items(i));
  }
};

// ---- Integer text ----

// Decimal digits of the absolute value, most significant first, no sign, no terminator.
// `out` needs 10 (IntToDigits) or 19/20 (Int64ToDigits) bytes. Returns the digit count.
int IntToDigits(int32_t value, char* out);
int Int64ToDigits(int64_t value, char* out);

// Exactly `width` bytes, right-justified over `fill`, no terminator; nothing when width < 1.
// A number longer than the width keeps its last digits. A negative number gets "-": in the
// first byte when the fill is '0' (unless the digits need it), otherwise right before the
// digits, giving up the most significant kept digit when no fill byte is left.
void IntToFixedText(int32_t value, int width, char* out, char fill);
void Int64ToFixedText(int64_t value, int width, char* out, char fill);
