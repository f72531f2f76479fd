// Next month's list from this one: the same workshop and layout, the year and month advanced,
// every worker who had not left carried with the new month's days and amounts, the header's
// totals from the new rows. Written as a new pair in a folder of its own; the list it comes
// from is only read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "list/list_pair_data.h"
#include "list/wage_table.h"
#include "list/worker_mention.h"

struct TNextMonthOptions {
  // The new list's four-digit Jalali year and month; 0 and 0: the month after the list's.
  int Year = 0;
  int Month = 0;
  // Where the pair is written; empty: NextMonthFolder.
  std::string Folder;
  // Replace a list already in the folder; without it nothing is written over one.
  bool Replace = false;
};

struct TNextMonthResult {
  bool Written = false;  // false: a list is in the folder and Replace was not given
  TListPairFiles Files;  // where the pair is (or would be)
  int Year = 0, Month = 0;
  // Workers whose leaving date lies in or before the old month: not carried. Record numbers of
  // the old list.
  std::vector<TWorkerMention> LeftOut;
  // At a change of year, the carried workers with days whose daily wage is below the new
  // year's minimum. Record numbers of the new list.
  std::vector<TWorkerMention> BelowMinimum;
  // The new year's wages are in the table: the ceiling was applied and BelowMinimum is known.
  bool WagesKnown = false;
  int64_t Minimum = 0;  // the new year's minimum daily wage, when known
  // Header totals too wide for their fields, left empty.
  std::vector<std::string> TotalsNotStored;
};

// The default folder of the next list: "1404-08" in the folder that holds the list.
[[nodiscard]] std::string NextMonthFolder(const TListPairFiles& list, int year, int month);

// Writes the next month's pair (the organisation's file names, the list's field layout and
// language driver) and says who was left out and who is below the minimum. Each carried worker
// keeps daily wage, benefits and codes; days become the new month's length (0 stays 0); the
// monthly wage becomes daily wage x days, the insurable benefits are cut to what the year's
// ceiling leaves, the insured wage is their sum up to the ceiling, the total keeps what the old
// one held beyond the monthly wage, the worker's share is 7 % of the insured wage. The header's
// totals (R1 to R4) and the employer's share are those of the new rows; an unemployment
// insurance of 0 stays 0 (an exempt workshop), else it is 3 % of the insured wages; a total
// its field cannot hold is left empty and named in the result. Both
// tables are written under temporary names and put in place when both are whole.
// std::runtime_error (English) for a list that names no month, a layout the writer cannot
// honour, or a file that cannot be written; the engine's errors pass.
[[nodiscard]] TNextMonthResult WriteNextMonth(const TListPairFiles& list, const TNextMonthOptions& options,
                                              const TWageTable& wages = TWageTable::BuiltIn());
