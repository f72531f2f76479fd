// The header totals a list's worker rows give (rules R1 to R4), and writing them into the
// header row. Only these: DSK_TKOSO, DSK_BIC, DSK_BIMH and DSK_RATE change legitimately with
// exemptions and are never rewritten.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "list/list_pair_data.h"

struct TListTotal {
  const char* Rule;         // "R1" .. "R4"
  std::string HeaderField;  // e.g. DSK_TDD
  std::string WorkerField;  // the column summed; empty for the worker count
  std::optional<int64_t> Current;  // as the header holds it; nothing when empty or no number
  int64_t Computed;
  bool Differs() const { return !Current || *Current != Computed; }
};

// The worker's share, 7 % of the covered pay, rounded halves up (rule R8).
[[nodiscard]] int64_t WorkerShareOf(int64_t coveredPay);
// Rounds `amount` x percent / 100 to whole rials, halves up.
[[nodiscard]] int64_t PercentOf(int64_t amount, int percent);

// R1 to R4 over the workers that are not deleted, for the header fields the file has (the
// income and spouse sums only when both tables carry them). With `recomputeShares` the
// workers' shares are taken as R8 computes them, not as stored.
[[nodiscard]] std::vector<TListTotal> ComputeTotals(const TListPair& pair, bool recomputeShares = false);

// Writes the totals that differ into the header row of `files`, in one locked record write
// through the engine (shared access: "Record locked." when another program edits the row).
// With `recomputeShares` also each worker's DSW_BIME that R8 computes otherwise, one
// record write per such worker, before the header. Answers how many fields were written.
// A table of the pair cut short (its header counts rows the file lacks) is refused, EDbfError
// before anything is written, unless `repairCutShort`: then it first stores the count it holds.
int WriteTotals(const TListPairFiles& files, bool recomputeShares = false,
                bool repairCutShort = false);
