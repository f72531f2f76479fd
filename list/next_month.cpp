// Next month's pair: the worker table streamed a batch of records at a time into a new table,
// summed back from what was written, then the header.
#include "list/next_month.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "engine/dbf_dbffile.h"
#include "list/jalali.h"
#include "list/list_pair.h"
#include "list/list_table_writer.h"
#include "list/sheet_layout.h"
#include "list/totals.h"

namespace fs = std::filesystem;

namespace {

// Records per read of the worker table, for the copy and for the sums alike: memory holds one
// batch, not the whole table.
constexpr int kBatch = 4096;

// Opens the source table read-only just for its header's language driver, so each new table is
// written with the same one as the table it follows.
uint8_t LanguageDriverOf(const std::string& fileName) {
  TDbfFile table;
  table.SetFileName(fileName);
  table.SetMode(amReadOnly);
  table.OpenTable();
  return table.LanguageId();
}

// A leaving date as YYYYMMDD, or as YY/MM/DD as some payroll programs write it (the checker
// calls that form wrong, but it says plainly when the worker left).
std::optional<TJalaliDate> LeavingDateOf(std::string_view text) {
  // The two digits become a year through ListYear, as DSK_YY does in ChooseMonth; month and day
  // are taken as written, and ParseJalaliDate judges them.
  if (text.size() == 8 && text[2] == '/' && text[5] == '/') {
    const std::string yy(text.substr(0, 2));
    // std::stoi would throw on letters and accept a sign or a leading blank; those give no date
    // instead.
    if (yy.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return ParseJalaliDate(std::to_string(ListYear(std::stoi(yy))) + std::string(text.substr(3, 2)) +
                           std::string(text.substr(6, 2)));
  }
  return ParseJalaliDate(text);
}

// Refuses a layout the list writer cannot honour, naming the first fault.
void RequireWritableLayout(const TListPair& layout) {
  // Both tables are checked before any file is written, so a refused layout leaves nothing behind.
  const TLayoutRead read = ReadListLayout(layout);
  for (TListTable table : {TListTable::Header, TListTable::Worker})
    for (const TLayoutFault& fault : LayoutFaults(table, read.Of(table)))
      throw std::runtime_error("The list cannot be carried over: " + fault.MessageEn);
}

// Removes the temporary tables a failure leaves behind.
struct TPartFiles {
  std::string Header, Worker;
  // After a successful run both parts were renamed away and these find nothing; after an exception
  // they delete what was written, without throwing.
  ~TPartFiles() {
    std::error_code ignored;
    fs::remove(Header, ignored);
    fs::remove(Worker, ignored);
  }
};

// Moves a finished table into place over a table of that name in any case.
void PutInPlace(const std::string& part, const std::string& fileName) {
  const fs::path path(fileName);
  const std::string folder = (path.parent_path() / "").string();
  const std::string existing = FindListFile(folder, path.filename().string());
  std::error_code error;
  // A file of that name in other letter case is removed first; the rename replaces only the exact
  // name, and on a case-sensitive file system both would stay.
  if (!existing.empty() && existing != path.filename().string()) fs::remove(folder + existing, error);
  fs::rename(part, fileName, error);
  if (error) throw std::runtime_error("Cannot write \"" + fileName + "\": " + error.message());
}

// One run's state: each step of Run uses fields the step before it set, so the order in Run
// matters.
class TNextMonth {
public:
  TNextMonth(const TListPairFiles& list, const TNextMonthOptions& options, const TWageTable& wages)
      : FList(list), FOptions(options), FWageTable(wages), FReader(list.WorkerFile) {}

  TNextMonthResult Run() {
    FHeader = TListTableData::Read(FList.HeaderFile);
    FHeaderRow = TListPair{FHeader, {}}.HeaderRecNo();
    if (FHeaderRow == 0) throw std::runtime_error("The header table has no row.");
    // Zero records: only the worker table's columns, which the writer and the sums use.
    FWorkerLayout = FReader.Read(1, 0);
    RequireWritableLayout({FHeader, FWorkerLayout});
    ChooseMonth();

    // The default folder is named after the new year and month, so ChooseMonth must run first.
    const fs::path folder(FOptions.Folder.empty() ? NextMonthFolder(FList, FResult.Year, FResult.Month)
                                                  : FOptions.Folder);
    FResult.Files = {(folder / kOfficialHeaderFileName).string(), (folder / kOfficialWorkerFileName).string()};
    const std::string inFolder = (folder / "").string();
    // Either table already present without Replace: nothing is written, and the result still says
    // where the pair would go.
    if (!FOptions.Replace &&
        (!FindListFile(inFolder, kOfficialHeaderFileName).empty() ||
         !FindListFile(inFolder, kOfficialWorkerFileName).empty()))
      return FResult;

    fs::create_directories(folder);
    const TPartFiles parts{FResult.Files.HeaderFile + ".part", FResult.Files.WorkerFile + ".part"};
    // Workers first, because the header's totals are read back from the worker table as stored.
    WriteWorkers(parts.Worker);
    WriteHeader(parts.Header, SumWorkers(parts.Worker));
    // The header goes in place last; Written is set only after both renames succeed.
    PutInPlace(parts.Worker, FResult.Files.WorkerFile);
    PutInPlace(parts.Header, FResult.Files.HeaderFile);
    FResult.Written = true;
    return FResult;
  }

private:
  std::optional<int64_t> HeaderNumber(const char* field) const {
    return FHeader.Number(FHeaderRow, FHeader.ColumnOf(field));
  }

  void ChooseMonth() {
    const std::optional<int64_t> yy = HeaderNumber("DSK_YY"), mm = HeaderNumber("DSK_MM");
    if (!yy || *yy < 0 || *yy > 99 || !mm || *mm < 1 || *mm > 12)
      throw std::runtime_error("The list's header names no year and month (DSK_YY, DSK_MM).");
    FOldYear = ListYear(static_cast<int>(*yy));
    FOldMonth = static_cast<int>(*mm);
    // By default the month after the old one: month 12 of 1403 gives month 1 of 1404, month 5
    // gives 6 (5 % 12 + 1).
    FResult.Year = FOptions.Year != 0 ? FOptions.Year : FOldMonth == 12 ? FOldYear + 1 : FOldYear;
    FResult.Month = FOptions.Month != 0 ? FOptions.Month : FOldMonth % 12 + 1;
    // A list stores two digits of the year: only the years they read back as can be named.
    if (ListYear(FResult.Year % 100) != FResult.Year || FResult.Month < 1 || FResult.Month > 12)
      throw std::runtime_error("A list cannot be of year " + std::to_string(FResult.Year) + ", month " +
                               std::to_string(FResult.Month) + ".");
    FMonthDays = JalaliMonthDays(FResult.Year, FResult.Month);
    // Null when the table has no wages for the new year; WagesKnown and Minimum tell the caller.
    FWages = FWageTable.Of(FResult.Year);
    FResult.WagesKnown = FWages != nullptr;
    if (FWages) FResult.Minimum = FWages->MinimumDaily;
  }

  // Whether the worker's leaving date lies in the old month or before it.
  bool HasLeft(const TListTableData& batch, int recNo) const {
    const int column = batch.ColumnOf("DSW_EDATE");
    if (column < 0) return false;
    const std::optional<TJalaliDate> leaving = LeavingDateOf(batch.Text(recNo, column));
    // The bound is the old month with day 99, 14030799 for month 7 of 1403, so any day of that
    // month or earlier counts as left.
    return leaving && leaving->Key() <= FOldYear * 10000 + FOldMonth * 100 + 99;
  }

  void WriteWorkers(const std::string& fileName) {
    // The new worker table takes the old one's columns and language driver.
    TListTableWriter writer(fileName, ColumnsOf(FWorkerLayout), LanguageDriverOf(FList.WorkerFile));
    const TListTableData& t = FWorkerLayout;
    const auto column = [&](const char* name) { return t.ColumnOf(name); };
    const int year = column("DSW_YY"), month = column("DSW_MM"), days = column("DSW_DD"),
              daily = column("DSW_ROOZ"), monthly = column("DSW_MAH"), benefits = column("DSW_MAZ"),
              covered = column("DSW_MASH"), total = column("DSW_TOTL"), share = column("DSW_BIME");
    const bool yearChanges = FResult.Year != FOldYear;
    std::vector<std::string> values(t.Columns().size());
    // oldRecNo counts every record read, deleted or left out, as LeftOut uses old numbers;
    // newRecNo counts only appended records, for BelowMinimum.
    int oldRecNo = 0, newRecNo = 0;
    // Each batch starts after the last record counted; an empty batch ends the table.
    for (TListTableData batch = FReader.Read(1, kBatch); batch.RecordCount() > 0;
         batch = FReader.Read(oldRecNo + 1, kBatch)) {
      for (int r = 1; r <= batch.RecordCount(); ++r) {
        ++oldRecNo;
        // Deleted records are dropped without a mention.
        if (batch.Deleted(r)) continue;
        if (HasLeft(batch, r)) {
          FResult.LeftOut.push_back(WorkerMentionOf(batch, r, oldRecNo));
          continue;
        }
        // Every field starts as its stored text, so fields not updated below, such as the daily
        // wage and codes, are copied byte for byte.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::string(batch.Text(r, static_cast<int>(i)));
        const auto number = [&](int c) { return batch.Number(r, c).value_or(0); };
        // Only a stored 0 stays 0; any other count, or an empty field, becomes the month's length:
        // 25 days in a 30-day month becomes 30.
        const int64_t newDays = batch.Number(r, days) == 0 ? 0 : FMonthDays;
        const int64_t newMonthly = number(daily) * newDays;
        const TInsuredPay pay = InsuredPayOf(newMonthly, number(benefits), FWages);
        // An empty total is taken as the old monthly wage plus benefits.
        const int64_t oldTotal = batch.Number(r, total).value_or(number(monthly) + number(benefits));
        // What the old total held beyond the monthly wage is kept: 35,000,000 - 31,000,000 +
        // 30,000,000 gives 34,000,000, raised to the insured wage if lower.
        const int64_t newTotal = std::max(oldTotal - number(monthly) + newMonthly, pay.Covered);
        const std::pair<int, int64_t> updates[] = {
            {year, FResult.Year % 100}, {month, FResult.Month},    {days, newDays},
            {monthly, newMonthly},      {benefits, pay.Benefits},  {covered, pay.Covered},
            {total, newTotal},          {share, WorkerShareOf(pay.Covered)}};
        for (const auto& [c, value] : updates)
          if (c >= 0) values[c] = std::to_string(value);
        // A value too wide for its field raises here, and TPartFiles removes the parts.
        writer.Append(values);
        ++newRecNo;
        // Checked only at a change of year, with the new year's wages known, for workers who have
        // days.
        if (yearChanges && FWages && newDays > 0 && number(daily) < FWages->MinimumDaily)
          FResult.BelowMinimum.push_back(WorkerMentionOf(batch, r, newRecNo));
      }
    }
    writer.Close();
  }

  TWorkerSums SumWorkers(const std::string& fileName) const {
    TListTableReader reader(fileName);
    TWorkerSums sums(FWorkerLayout);
    int done = 0;
    for (TListTableData batch = reader.Read(1, kBatch); batch.RecordCount() > 0;
         batch = reader.Read(done + 1, kBatch)) {
      for (int r = 1; r <= batch.RecordCount(); ++r) sums.Add(batch, r);
      done += batch.RecordCount();
    }
    return sums;
  }

  void WriteHeader(const std::string& fileName, const TWorkerSums& sums) {
    const std::vector<TListColumn> columns = ColumnsOf(FHeader);
    std::vector<std::string> values;
    for (std::size_t i = 0; i < columns.size(); ++i)
      values.emplace_back(FHeader.Text(FHeaderRow, static_cast<int>(i)));
    const auto put = [&](const std::string& field, int64_t value) {
      const int c = FHeader.ColumnOf(field);
      if (c < 0) return;
      values[c] = std::to_string(value);
      // A sum wider than its field (days of more than 32,258 full-month workers in six digits)
      // cannot be stored: left empty, for the checker to name.
      if (static_cast<int>(values[c].size()) > columns[c].Width) {
        values[c].clear();
        FResult.TotalsNotStored.push_back(field);
      }
    };
    put("DSK_YY", FResult.Year % 100);
    put("DSK_MM", FResult.Month);
    for (const TListTotal& total : sums.Totals(FHeader, FHeaderRow)) put(total.HeaderField, total.Computed);
    put("DSK_TKOSO", sums.EmployerShares());
    // Rewritten only when the old header held a nonzero amount; 0 or an empty field keeps the old
    // text.
    if (HeaderNumber("DSK_BIC").value_or(0) != 0) put("DSK_BIC", UnemploymentOf(sums.Of("DSW_MASH")));
    TListTableWriter writer(fileName, columns, LanguageDriverOf(FList.HeaderFile));
    writer.Append(values);
    writer.Close();
  }

  // References to the caller's objects, valid because WriteNextMonth's temporary TNextMonth ends
  // with the call.
  const TListPairFiles& FList;
  const TNextMonthOptions& FOptions;
  const TWageTable& FWageTable;
  TListTableReader FReader;
  TListTableData FHeader;
  TListTableData FWorkerLayout;  // the worker table's columns, no records
  int FHeaderRow = 0;
  int FOldYear = 0, FOldMonth = 0;
  int FMonthDays = 0;
  const TYearWages* FWages = nullptr;
  TNextMonthResult FResult;
};

}  // namespace

std::string NextMonthFolder(const TListPairFiles& list, int year, int month) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d-%02d", year, month);
  return (fs::path(list.HeaderFile).parent_path() / name).string();
}

TNextMonthResult WriteNextMonth(const TListPairFiles& list, const TNextMonthOptions& options,
                                const TWageTable& wages) {
  return TNextMonth(list, options, wages).Run();
}
