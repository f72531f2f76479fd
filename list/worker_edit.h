// Hiring and leaving: a new worker checked by the checker's rules and appended, a worker marked
// deleted (or brought back, for an undo), and the worker table packed before a list is sent.
// Each write goes through the engine's table file, shared, with its record locks; the header
// totals follow when asked.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "list/checker.h"
#include "list/list_pair_data.h"
#include "list/wage_table.h"
#include "list/worker_mention.h"

class TDbfFile;

// A new worker's values as a person types them: field name -> UTF-8 text. Persian text in
// logical order, numbers with or without thousands separators, dates as 1404/07/01 or 14040701.
using TWorkerValues = std::map<std::string, std::string>;

struct TNewWorkerCheck {
  // The values that cannot be stored (rule empty) and the checker's findings on the worker
  // (rules R5 to R8, R11, R13 to R18, R20 to R22), record number 0.
  std::vector<TFinding> Findings;
  // Every field of the worker table as the record would hold it, UTF-8 as people read it: the
  // ones given, the ones the header fills in (DSW_ID, DSW_YY, DSW_MM, DSW_LISTNO) and the
  // amounts computed when not given (DSW_MAH = daily wage x days; DSW_MAZ 0; DSW_MASH their sum,
  // the benefits cut to the year's ceiling; DSW_TOTL all pay; DSW_BIME 7 % of DSW_MASH).
  std::map<std::string, std::string> Values;
  [[nodiscard]] bool HasError() const;
};

// The form of a new worker on one list: reads the header row and the worker table's fields
// once, then checks values as often as they change (a form checks while typing).
class TNewWorker {
public:
  // The engine's errors and std::runtime_error (a header without a row) pass.
  explicit TNewWorker(const TListPairFiles& files, const TWageTable& wages = TWageTable::BuiltIn());
  ~TNewWorker();

  [[nodiscard]] TNewWorkerCheck Check(const TWorkerValues& values) const;
  // Checks the values and, without an error finding, appends the record. Answers the new
  // record's number, 0 when nothing was written.
  int Append(const TWorkerValues& values, TNewWorkerCheck& check) const;

private:
  // The record's bytes for the values, with the check of them.
  std::string Record(const TWorkerValues& values, TNewWorkerCheck& check) const;

  TListPairFiles FFiles;
  const TWageTable& FWages;
  TListPair FLayout;  // the header as it is, the worker table's fields without rows
  std::unique_ptr<TDbfFile> FTable;  // the worker table, read-only: the record's encoding
};

// What `list add` does: the check, the append without an error finding and, when
// `writeTotals`, the header totals (WriteTotals). The record number is 0 when nothing was written.
struct TAddedWorker {
  TNewWorkerCheck Check;
  int RecNo = 0;
};
[[nodiscard]] TAddedWorker AddWorker(const TListPairFiles& files, const TWorkerValues& values,
                                     bool writeTotals, const TWageTable& wages = TWageTable::BuiltIn());

// Marks the worker of that record deleted (RemoveWorker) or not deleted again (RestoreWorker,
// the undo of either an add or a removal), locking the record, and then, when `writeTotals`,
// writes the header totals. Answers the worker as it was. std::runtime_error for a record the
// table does not have; the engine's errors ("Record locked.") pass.
TWorkerMention RemoveWorker(const TListPairFiles& files, int recNo, bool writeTotals);
TWorkerMention RestoreWorker(const TListPairFiles& files, int recNo, bool writeTotals);

// Rewrites the worker table without its deleted records, by the engine's pack (at every
// moment the old or the packed table is whole on disk). Needs the table to itself: EDbfError
// while another program or dataset has it open for writing. Answers how many were removed.
int PackWorkers(const TListPairFiles& files);
