// A new worker's record built through the table file's field encoding and judged by the
// checker as one row under the list's header; removal and its undo as one flag byte written
// under the record's lock.
#include "list/worker_edit.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "codec/win1256.h"
#include "engine/dbf_dbffile.h"
#include "list/jalali.h"
#include "list/sheet_fields.h"
#include "list/totals.h"

namespace {

// Worker fields the header fills in when the values leave them out.
const std::pair<const char*, const char*> kFromHeader[] = {
    {"DSW_ID", "DSK_ID"}, {"DSW_YY", "DSK_YY"}, {"DSW_MM", "DSK_MM"}, {"DSW_LISTNO", "DSK_LISTNO"}};

// from_chars leaves the value untouched when it cannot read from the first character. So an empty
// or non-numeric text counts as 0.
int64_t StoredNumber(const std::string& digits) {
  int64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// This is an error finding on the worker table at record number 0, the number every finding on a
// not-yet-stored worker carries.
TFinding Fault(const std::string& field, const std::string& value, std::string fa, std::string en) {
  return {TSeverity::Error, "", TListTable::Worker, 0, field, value, "", std::move(fa), std::move(en)};
}

std::string Title(const std::string& field) { return SheetFieldOf(TListTable::Worker, field, 'C').Title; }

TDbfFile& OpenShared(TDbfFile& table, const std::string& fileName) {
  table.SetFileName(fileName);
  table.SetMode(amSharedOpen);
  table.OpenTable();
  return table;
}

// The table lives in its own block so it is closed before WriteTotals opens the pair again for the
// header write.
TWorkerMention SetDeleted(const TListPairFiles& files, int recNo, bool deleted, bool writeTotals) {
  TWorkerMention worker;
  {
    TDbfFile table;
    OpenShared(table, files.WorkerFile);
    const int count = table.CountRecords();
    // Record numbers start at 1. Both 0 and one past the end are refused before any lock is taken.
    if (recNo < 1 || recNo > count)
      throw std::runtime_error("Record " + std::to_string(recNo) + " does not exist; the worker table has " +
                               std::to_string(count) + " records.");
    std::string record(static_cast<size_t>(table.RecordSize()), '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(record.data());
    table.LockForEdit(recNo, bytes);
    // The mention is read before the flag changes, so it shows the worker as it was. It comes from
    // a one-row table over the locked bytes: row 1, with the real record number.
    worker = WorkerMentionOf(TListTableReader(files.WorkerFile).Read(1, 0).WithRecords(record), 1, recNo);
    // Byte 0 is the record's deletion flag, '*' for deleted and a blank for live. The other bytes
    // are written back as they were read.
    bytes[0] = deleted ? '*' : ' ';
    table.CommitEdit(recNo, bytes);
    table.CloseTable();
  }
  if (writeTotals) WriteTotals(files);
  return worker;
}

}  // namespace

bool TNewWorkerCheck::HasError() const {
  return std::any_of(Findings.begin(), Findings.end(),
                     [](const TFinding& f) { return f.Severity == TSeverity::Error; });
}

TNewWorker::TNewWorker(const TListPairFiles& files, const TWageTable& wages)
    : FFiles(files), FWages(wages), FTable(std::make_unique<TDbfFile>()) {
  // The header is read whole. The worker table is read only for its fields (Read(1, 0)), so no
  // worker rows are loaded.
  FLayout.Header = TListTableData::Read(files.HeaderFile);
  if (FLayout.HeaderRecNo() == 0) throw std::runtime_error("The header table has no row.");
  FLayout.Worker = TListTableReader(files.WorkerFile).Read(1, 0);
  // This handle supplies the record size, the blank record and the field encoding. Appends open
  // their own shared handle.
  FTable->SetFileName(files.WorkerFile);
  FTable->SetMode(amReadOnly);
  FTable->OpenTable();
}

TNewWorker::~TNewWorker() = default;

std::string TNewWorker::Record(const TWorkerValues& values, TNewWorkerCheck& check) const {
  const TListTableData& layout = FLayout.Worker;
  const TListTableData& header = FLayout.Header;
  std::map<std::string, std::string> stored;  // field -> stored bytes
  // Unknown names and values StoredCellOf refuses each become a finding and are left out. The
  // record is still built from the rest.
  for (const auto& [name, text] : values) {
    const int column = layout.ColumnOf(name);
    if (column < 0) {
      check.Findings.push_back(Fault(name, text, "جدول کارگران ستون «" + name + "» ندارد.",
                                     "The worker table has no field " + name + "."));
      continue;
    }
    const TListTableData::TColumn& c = layout.Columns()[column];
    const TStoredCell cell = StoredCellOf({TSheetCell::TType::Text, text}, SheetFieldOf(TListTable::Worker, name, c.Type).Kind,
                                          c.Width, name == "DSW_YY");
    if (!cell.Ok()) {
      check.Findings.push_back(Fault(name, text, Title(name) + ": " + cell.FaultFa, name + ": " + cell.FaultEn));
      continue;
    }
    stored[name] = cell.Bytes;
  }
  // Header values fill these only when not typed, so a typed DSW_YY wins over DSK_YY.
  for (const auto& [worker, field] : kFromHeader)
    if (!values.count(worker)) stored[worker] = header.Text(FLayout.HeaderRecNo(), header.ColumnOf(field));

  // The amounts that follow from the others, unless given.
  const auto amount = [&](const char* field) { return StoredNumber(stored[field]); };
  const auto computed = [&](const char* field, int64_t value) {
    if (!values.count(field)) stored[field] = std::to_string(value);
  };
  const std::optional<int64_t> yy = header.Number(FLayout.HeaderRecNo(), header.ColumnOf("DSK_YY"));
  // When DSK_YY has no number or the table lacks its year, wages is nullptr and the benefits stay
  // uncut.
  const TYearWages* wages = yy ? FWages.Of(ListYear(static_cast<int>(*yy))) : nullptr;
  computed("DSW_MAH", amount("DSW_ROOZ") * amount("DSW_DD"));
  const int64_t benefits = amount("DSW_MAZ");
  // A computed DSW_MASH overwrites DSW_MAZ, even a typed one. With ceiling 100, DSW_MAH 80 and
  // DSW_MAZ 30, DSW_MAZ becomes 20 and DSW_MASH 100. DSW_TOTL is 110, from the uncut benefits, and
  // DSW_BIME is 7.
  if (!values.count("DSW_MASH")) {
    // Benefits beyond what the ceiling leaves are not insurable; the total keeps them.
    const TInsuredPay pay = InsuredPayOf(amount("DSW_MAH"), benefits, wages);
    stored["DSW_MAZ"] = std::to_string(pay.Benefits);
    stored["DSW_MASH"] = std::to_string(pay.Covered);
  }
  computed("DSW_TOTL", amount("DSW_MAH") + benefits);
  computed("DSW_BIME", WorkerShareOf(amount("DSW_MASH")));

  std::string record(static_cast<size_t>(FTable->RecordSize()), '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(record.data());
  FTable->BlankRecord(bytes);
  for (int i = 0; i < static_cast<int>(layout.Columns().size()); ++i) {
    const TListTableData::TColumn& c = layout.Columns()[i];
    const auto found = stored.find(c.Name);
    if (found == stored.end() || found->second.empty()) continue;
    // The check is on the stored text's length. In a 12-digit column a 13-character amount is
    // reported, and that field stays blank.
    if (static_cast<int>(found->second.size()) > c.Width) {
      check.Findings.push_back(Fault(c.Name, found->second,
                                     Title(c.Name) + ": «" + found->second + "» در " + std::to_string(c.Width) +
                                         " رقم جا نمی‌گیرد.",
                                     c.Name + ": " + found->second + " does not fit its " +
                                         std::to_string(c.Width) + " digits."));
      continue;
    }
    // N columns are encoded from the parsed number, the rest as text, both by the layout's column
    // index i.
    if (c.Type == 'N') {
      const int64_t number = StoredNumber(found->second);
      FTable->EncodeField(i, ftLargeint, &number, bytes, false);
    } else {
      FTable->EncodeField(i, ftString, found->second.c_str(), bytes, false);
    }
  }
  return record;
}

TNewWorkerCheck TNewWorker::Check(const TWorkerValues& values) const {
  TNewWorkerCheck check;
  const std::string record = Record(values, check);
  // The checker sees this record as the only worker under the real header. Only worker findings
  // are kept, each with record number 0.
  const TListPair pair{FLayout.Header, FLayout.Worker.WithRecords(record)};
  for (TFinding& f : CheckList(pair, FWages)) {
    if (f.Table != TListTable::Worker) continue;
    f.RecNo = 0;
    check.Findings.push_back(std::move(f));
  }
  for (int i = 0; i < static_cast<int>(pair.Worker.Columns().size()); ++i) {
    const std::string& name = pair.Worker.Columns()[i].Name;
    const TSheetField field = SheetFieldOf(TListTable::Worker, name, pair.Worker.Columns()[i].Type);
    const TSheetValue value = SheetValueOf(pair.Worker, 1, i, field.Kind);
    // Each field is read back from the encoded row, so Values shows what the file would hold:
    // numbers as plain digits, the rest as text.
    check.Values[name] = value.Number ? std::to_string(*value.Number) : value.Text;
  }
  return check;
}

int TNewWorker::Append(const TWorkerValues& values, TNewWorkerCheck& check) const {
  check = Check(values);
  if (check.HasError()) return 0;
  // Check does not return its record, so the record is built again. Its findings are already in
  // `check`, so this second set is dropped.
  TNewWorkerCheck ignored;
  std::string record = Record(values, ignored);
  TDbfFile table;
  // A fresh shared handle does the append, and AppendRecord answers the new record's number.
  OpenShared(table, FFiles.WorkerFile);
  const int recNo = table.AppendRecord(reinterpret_cast<uint8_t*>(record.data()));
  table.CloseTable();
  return recNo;
}

TAddedWorker AddWorker(const TListPairFiles& files, const TWorkerValues& values, bool writeTotals,
                       const TWageTable& wages) {
  TAddedWorker added;
  added.RecNo = TNewWorker(files, wages).Append(values, added.Check);
  if (added.RecNo > 0 && writeTotals) WriteTotals(files);
  return added;
}

TWorkerMention RemoveWorker(const TListPairFiles& files, int recNo, bool writeTotals) {
  return SetDeleted(files, recNo, true, writeTotals);
}

TWorkerMention RestoreWorker(const TListPairFiles& files, int recNo, bool writeTotals) {
  return SetDeleted(files, recNo, false, writeTotals);
}

int PackWorkers(const TListPairFiles& files) {
  TDbfFile table;
  table.SetFileName(files.WorkerFile);
  table.SetMode(amExclusiveOpen);
  table.OpenTable();
  if (table.ForceClose()) throw std::runtime_error("\"" + files.WorkerFile + "\" is not a table the engine can use.");
  const int before = table.CountRecords();
  table.PackFile();
  // The result is the record count before the pack minus the count after: 40 before and 37 after
  // gives 3.
  const int removed = before - table.CountRecords();
  table.CloseTable();
  return removed;
}
