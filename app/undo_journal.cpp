/*
 * Keeps the changes as a stack with a count per table and record number beside it. Record raises
 * the count and DropLast lowers it, so Changed answers without walking the stack.
 */
#include "app/undo_journal.h"

void TUndoJournal::Clear() {
  FChanges.clear();
  FChangesOfRow.clear();
}

void TUndoJournal::Record(TDataSet* table, int32_t recNo, const TFieldValues& before,
                          const TFieldValues& after) {
  TRowChange change{table, recNo, {}};
  // Only fields present in both lists are compared, and only those that differ are kept.
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (before[i] != after[i]) change.Before.emplace_back(static_cast<int>(i), before[i]);
  if (change.Before.empty()) return;
  FChanges.push_back(std::move(change));
  ++FChangesOfRow[{table, recNo}];
}

void TUndoJournal::DropLast() {
  const std::pair<const TDataSet*, int32_t> row{FChanges.back().Table, FChanges.back().RecNo};
  if (--FChangesOfRow[row] == 0) FChangesOfRow.erase(row);
  FChanges.pop_back();
}

bool TUndoJournal::Changed(const TDataSet* table, int32_t recNo) const {
  return FChangesOfRow.count({table, recNo}) != 0;
}
