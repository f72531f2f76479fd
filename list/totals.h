// The header totals a list's worker rows give (rules R1 to R4), and writing them into the
// header row. Only these: DSK_TKOSO, DSK_BIC, DSK_BIMH and DSK_RATE change legitimately with
// exemptions and are never rewritten.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
// The employer's share of one worker, 20 % of the covered pay (rule R9 sums these).
[[nodiscard]] int64_t EmployerShareOf(int64_t coveredPay);
// Unemployment insurance, 3 % of the list's covered pay (rule R10).
[[nodiscard]] int64_t UnemploymentOf(int64_t coveredPay);
// What a list owes the organisation: the sum of these header shares, the workers' (7 %), the
// employer's (20 %) and unemployment insurance (3 %). The printed summary and the folder scan
// both state it.
inline constexpr const char* kDueShareFields[] = {"DSK_TBIME", "DSK_TKOSO", "DSK_BIC"};

// The sums over the worker rows that R1 to R4 and R9 compare with the header, gathered a row
// at a time, so that a list too large to hold can be summed a batch of rows at a time.
class TWorkerSums {
public:
  // `workers`: the worker table, or any batch of it, for its columns. With `recomputeShares`
  // the workers' shares are taken as R8 computes them, not as stored.
  explicit TWorkerSums(const TListTableData& workers, bool recomputeShares = false);

  // Adds the row unless it is deleted. REQUIRES: `workers` has the columns of the construction.
  void Add(const TListTableData& workers, int recNo);
  // The rows added.
  int64_t Count() const { return FCount; }
  // The sum of a column R2 to R4 sum (DSW_DD, DSW_MASH ...); 0 when the table lacks it.
  [[nodiscard]] int64_t Of(std::string_view workerField) const;
  // The employers' shares of the rows, each rounded (R9).
  int64_t EmployerShares() const { return FEmployerShares; }
  // R1 to R4 against the header's row `headerRecNo` (0: the header has none), for the header
  // fields the file has (the income and spouse sums only when both tables carry them).
  [[nodiscard]] std::vector<TListTotal> Totals(const TListTableData& header, int headerRecNo) const;

private:
  std::vector<int> FColumns;  // per summed column, its index in the worker table or -1
  std::vector<int64_t> FSums;
  int FCovered;  // DSW_MASH
  bool FRecomputeShares;
  int64_t FCount = 0;
  int64_t FEmployerShares = 0;
};

// R1 to R4 over the workers that are not deleted, as TWorkerSums::Totals gives them.
[[nodiscard]] std::vector<TListTotal> ComputeTotals(const TListPair& pair, bool recomputeShares = false);

// Writes the totals that differ into the header row of `files`, in one locked record write
// through the engine (shared access: "Record locked." when another program edits the row).
// With `recomputeShares` also each worker's DSW_BIME that R8 computes otherwise, one
// record write per such worker, before the header. Answers how many fields were written.
// A table of the pair cut short (its header counts rows the file lacks) is refused, EDbfError
// before anything is written, unless `repairCutShort`: then it first stores the count it holds.
// A pair of another shape (CheckListShape: no header row, columns every list has missing) is
// refused, std::runtime_error, whatever `repairCutShort` says.
int WriteTotals(const TListPairFiles& files, bool recomputeShares = false,
                bool repairCutShort = false);
