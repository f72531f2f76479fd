// Sums over the worker rows and the one record write that stores them.
#include "list/totals.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/dbf_dbffile.h"
#include "list/checker.h"
#include "list/list_schema.h"

namespace {

struct TSumRule {
  const char* Rule;
  const char* HeaderField;
  const char* WorkerField;
};

constexpr TSumRule kSums[] = {
    {"R2", "DSK_TDD", "DSW_DD"},         {"R3", "DSK_TROOZ", "DSW_ROOZ"},
    {"R4", "DSK_TMAH", "DSW_MAH"},       {"R4", "DSK_TMAZ", "DSW_MAZ"},
    {"R4", "DSK_TMASH", "DSW_MASH"},     {"R4", "DSK_TTOTL", "DSW_TOTL"},
    {"R4", "DSK_TBIME", "DSW_BIME"},     {"R4", kHeaderIncomeField, kWorkerIncomeField},
    {"R4", kHeaderSpouseField, kWorkerSpouseField},
};

// Stores a whole number in a field of the record: N columns through the engine's number
// encoding (which refuses a number too wide), C columns as left-aligned digits.
void PutNumber(TDbfFile& file, int field, int64_t value, uint8_t* record) {
  const TDbfFieldDef& def = file.FieldDefs().Items(field);
  if (def.NativeFieldType() == 'N') {
    file.EncodeField(field, ftLargeint, &value, record, false);
    return;
  }
  const std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) > def.Size())
    throw std::runtime_error("The number " + digits + " does not fit in " + def.FieldName() + ".");
  file.EncodeField(field, ftString, digits.c_str(), record, false);
}

int FieldIndex(const TDbfFile& file, const std::string& name) {
  for (int i = 0; i < file.FieldDefs().Count(); ++i)
    if (file.FieldDefs().Items(i).FieldName() == name) return i;
  throw std::runtime_error("The table has no field " + name + ".");
}

}  // namespace

int64_t PercentOf(int64_t amount, int percent) {
  const int64_t scaled = amount * percent;
  return scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100);
}

int64_t WorkerShareOf(int64_t coveredPay) { return PercentOf(coveredPay, 7); }
int64_t EmployerShareOf(int64_t coveredPay) { return PercentOf(coveredPay, 20); }
int64_t UnemploymentOf(int64_t coveredPay) { return PercentOf(coveredPay, 3); }

TWorkerSums::TWorkerSums(const TListTableData& workers, bool recomputeShares)
    : FSums(std::size(kSums)), FCovered(workers.ColumnOf("DSW_MASH")), FRecomputeShares(recomputeShares) {
  for (const TSumRule& sum : kSums) FColumns.push_back(workers.ColumnOf(sum.WorkerField));
}

void TWorkerSums::Add(const TListTableData& workers, int recNo) {
  if (workers.Deleted(recNo)) return;
  ++FCount;
  const int64_t covered = workers.Number(recNo, FCovered).value_or(0);
  FEmployerShares += EmployerShareOf(covered);
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    const bool shares = std::string_view(kSums[i].WorkerField) == "DSW_BIME";
    FSums[i] += shares && FRecomputeShares ? WorkerShareOf(covered)
                                           : workers.Number(recNo, FColumns[i]).value_or(0);
  }
}

int64_t TWorkerSums::Of(std::string_view workerField) const {
  for (std::size_t i = 0; i < FColumns.size(); ++i)
    if (workerField == kSums[i].WorkerField) return FSums[i];
  return 0;
}

std::vector<TListTotal> TWorkerSums::Totals(const TListTableData& header, int headerRecNo) const {
  auto current = [&](const char* field) -> std::optional<int64_t> {
    if (headerRecNo == 0) return std::nullopt;
    return header.Number(headerRecNo, header.ColumnOf(field));
  };
  std::vector<TListTotal> totals;
  if (header.ColumnOf("DSK_NUM") >= 0) totals.push_back({"R1", "DSK_NUM", "", current("DSK_NUM"), FCount});
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    const TSumRule& sum = kSums[i];
    if (header.ColumnOf(sum.HeaderField) < 0 || FColumns[i] < 0) continue;
    totals.push_back({sum.Rule, sum.HeaderField, sum.WorkerField, current(sum.HeaderField), FSums[i]});
  }
  return totals;
}

std::vector<TListTotal> ComputeTotals(const TListPair& pair, bool recomputeShares) {
  TWorkerSums sums(pair.Worker, recomputeShares);
  for (int recNo = 1; recNo <= pair.Worker.RecordCount(); ++recNo) sums.Add(pair.Worker, recNo);
  return sums.Totals(pair.Header, pair.HeaderRecNo());
}

int WriteTotals(const TListPairFiles& files, bool recomputeShares, bool repairCutShort) {
  const TListPair pair = ReadListPair(files);
  // Totals over a pair without its header row or the columns every list has would be written
  // over what is missing; a table cut short the engine refuses below, or repairs when asked.
  for (const TFinding& f : CheckListShape(pair))
    if (f.Rule != "R1") throw std::runtime_error(f.MessageEn + " Nothing was written.");
  const int headerRecNo = pair.HeaderRecNo();
  int written = 0;

  TDbfFile workers;
  TDbfFile header;
  for (auto [table, fileName] :
       {std::pair{&workers, files.WorkerFile}, std::pair{&header, files.HeaderFile}}) {
    table->SetFileName(fileName);
    table->SetMode(amSharedOpen);
    table->SetRepairCutShort(repairCutShort);
    table->OpenTable();
  }
  // Totals of the rows a table cut short still holds would overwrite the header's count of the
  // rows it lacks: without a repair the engine refuses here, before anything is written; as a
  // repair the table first stores the count it holds, the worker table's only write unless the
  // shares are recomputed.
  for (TDbfFile* table : {&workers, &header})
    if (table->CutShort()) table->MendHeaderBeforeWrite();

  if (recomputeShares) {
    const int share = FieldIndex(workers, "DSW_BIME");
    const int covered = pair.Worker.ColumnOf("DSW_MASH");
    std::vector<uint8_t> record(static_cast<size_t>(workers.RecordSize()));
    for (int recNo = 1; recNo <= pair.Worker.RecordCount(); ++recNo) {
      if (pair.Worker.Deleted(recNo)) continue;
      const int64_t wanted = WorkerShareOf(pair.Worker.Number(recNo, covered).value_or(0));
      if (pair.Worker.Number(recNo, pair.Worker.ColumnOf("DSW_BIME")) == wanted) continue;
      workers.LockForEdit(recNo, record.data());
      PutNumber(workers, share, wanted, record.data());
      workers.CommitEdit(recNo, record.data());
      ++written;
    }
  }
  workers.CloseTable();

  std::vector<uint8_t> record(static_cast<size_t>(header.RecordSize()));
  bool locked = false;
  for (const TListTotal& total : ComputeTotals(pair, recomputeShares)) {
    if (!total.Differs()) continue;
    if (!locked) {
      header.LockForEdit(headerRecNo, record.data());
      locked = true;
    }
    PutNumber(header, FieldIndex(header, total.HeaderField), total.Computed, record.data());
    ++written;
  }
  if (locked) header.CommitEdit(headerRecNo, record.data());
  header.CloseTable();
  return written;
}
