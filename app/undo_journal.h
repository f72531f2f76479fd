// The changes posted to a list's rows since it was opened, newest last, so that they can be
// taken back one by one. A change keeps the row's table, its physical record number and the
// values its changed fields had before; values are the fields' stored text (AsString), which
// gives the same record back when written again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TDataSet;

// Every field's stored text, in field order.
using TFieldValues = std::vector<std::string>;

struct TRowChange {
  TDataSet* Table = nullptr;
  int32_t RecNo = 0;
  // Field index and the value it had before the change.
  std::vector<std::pair<int, std::string>> Before;
};

class TUndoJournal {
public:
  void Clear();
  // Adds the change from `before` to `after` (same fields, same order); nothing when equal.
  void Record(TDataSet* table, int32_t recNo, const TFieldValues& before, const TFieldValues& after);
  bool Empty() const { return FChanges.empty(); }
  // REQUIRES: !Empty().
  const TRowChange& Last() const { return FChanges.back(); }
  void DropLast();
  // Whether a change of this row is still to be taken back.
  bool Changed(const TDataSet* table, int32_t recNo) const;

private:
  std::vector<TRowChange> FChanges;
  std::map<std::pair<const TDataSet*, int32_t>, int> FChangesOfRow;
};
