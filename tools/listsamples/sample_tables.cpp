// The fields of the two list tables as the organisation's program writes them (names, types,
// widths), the value of each field for a sample list, and the table writing through the engine.
#include "tools/listsamples/sample_tables.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <variant>
#include <vector>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "list/list_schema.h"
#include "list/list_table_writer.h"
#include "platform/os/osservices.h"

namespace {

// The contribution rate of the list: employer share and unemployment insurance, in percent.
constexpr int kListRate = kEmployerRate + kUnemploymentRate;

using TValue = std::variant<std::string, int64_t>;
using TRow = std::map<std::string, TValue>;

// Builds the header row keyed by field name, with the keys of both schema versions; SchemaColumns
// later decides which ones are written. DSK_YY keeps the last two digits of the Persian year, so
// 1393 gives 93. DSK_RATE is kListRate, 20 + 3 = 23.
TRow HeaderRow(const TSampleList& list) {
  const TListSettings& s = list.Settings;
  const TListTotals& t = list.Totals;
  return {
      {"DSK_ID", s.WorkshopId},
      {"DSK_NAME", s.WorkshopName},
      {"DSK_FARM", s.Employer},
      {"DSK_ADRS", s.Address},
      {"DSK_KIND", int64_t{0}},
      {"DSK_YY", int64_t{s.Year % 100}},
      {"DSK_MM", int64_t{s.Month}},
      {"DSK_LISTNO", s.ListNo},
      {"DSK_DISC", s.Description},
      {"DSK_NUM", int64_t{t.Count}},
      {"DSK_TDD", t.Days},
      {"DSK_TROOZ", t.Daily},
      {"DSK_TMAH", t.Monthly},
      {"DSK_TMAZ", t.Benefits},
      {"DSK_TMASH", t.Covered},
      {"DSK_TTOTL", t.Total},
      {"DSK_TBIME", t.Share},
      {"DSK_TKOSO", t.EmployerShare},
      {"DSK_BIC", t.UnemploymentShare},
      {"DSK_RATE", int64_t{kListRate}},
      {"DSK_PRATE", int64_t{0}},
      {"DSK_BIMH", int64_t{0}},
      {"MON_PYM", std::string("000")},
  };
}

// Builds one row per worker, keyed like HeaderRow. Year, month, list number and workshop id repeat
// the header's, and DSW_EDATE stays empty for a worker who did not leave during the month.
TRow WorkerRow(const TSampleList& list, const TSampleWorker& w) {
  const TListSettings& s = list.Settings;
  return {
      {"DSW_ID", s.WorkshopId},
      {"DSW_YY", int64_t{s.Year % 100}},
      {"DSW_MM", int64_t{s.Month}},
      {"DSW_LISTNO", s.ListNo},
      {"DSW_ID1", w.InsuranceNo},
      {"DSW_FNAME", w.FirstName},
      {"DSW_LNAME", w.LastName},
      {"DSW_DNAME", w.FatherName},
      {"DSW_IDNO", w.IdNo},
      {"DSW_IDPLC", w.IdPlace},
      {"DSW_IDATE", w.IssueDate},
      {"DSW_BDATE", w.BirthDate},
      {"DSW_SEX", w.Sex},
      {"DSW_NAT", w.Nationality},
      {"DSW_OCP", w.Occupation},
      {"DSW_SDATE", w.StartDate},
      {"DSW_EDATE", w.EndDate},
      {"DSW_DD", int64_t{w.Days}},
      {"DSW_ROOZ", w.Daily},
      {"DSW_MAH", w.Monthly},
      {"DSW_MAZ", w.Benefits},
      {"DSW_MASH", w.Covered},
      {"DSW_TOTL", w.Total},
      {"DSW_BIME", w.Share},
      {"DSW_PRATE", int64_t{0}},
      {"DSW_JOB", w.JobCode},
      {"PER_NATCOD", w.NationalCode},
  };
}

// Keeps ListFields' order, which becomes the table's column order. The older schema drops every
// field marked NewerOnly, and the newer one keeps all of them.
std::vector<TListField> SchemaColumns(TListTable table, TListSchema schema) {
  std::vector<TListField> columns;
  for (const TListField& column : ListFields(table))
    if (schema == TListSchema::Newer || !column.NewerOnly) columns.push_back(column);
  return columns;
}

// Also raised for negative numbers, which StoredValue refuses.
[[noreturn]] void RaiseTooWide(const TListField& column) {
  throw std::runtime_error(std::string("value too wide for field ") + column.Name);
}

// The field's bytes: stored text, or the number's digits.
std::string StoredValue(const TListField& column, const TValue& value) {
  // An 'N' column must hold the int64_t alternative, otherwise std::get throws
  // std::bad_variant_access; a daily wage of 202999 is stored as "202999".
  if (column.Type == 'N') {
    const int64_t number = std::get<int64_t>(value);
    if (number < 0) RaiseTooWide(column);
    return std::to_string(number);
  }
  const std::string& text = std::get<std::string>(value);
  // Persian columns go UTF-8 to Windows-1256 through Utf8ToWin1256, then through
  // DisplayToIranSystem; other text is stored byte for byte.
  return column.Persian ? DisplayToIranSystem(Utf8ToWin1256(text)) : text;
}

void WriteTable(const std::string& fileName, const std::vector<TListField>& columns,
                const std::vector<TRow>& rows) {
  std::vector<TListColumn> tableColumns;
  for (const TListField& column : columns) tableColumns.push_back({column.Name, column.Type, column.Width});
  TListTableWriter table(fileName, tableColumns);
  // Sized once and reused, so each row overwrites every slot before Append.
  std::vector<std::string> values(columns.size());
  for (const TRow& row : rows) {
    // row.at throws std::out_of_range when a row lacks a column the schema writes; keys the schema
    // leaves out are ignored.
    for (std::size_t i = 0; i < columns.size(); ++i) values[i] = StoredValue(columns[i], row.at(columns[i].Name));
    table.Append(values);
  }
  // Close comes only after every row has been appended.
  table.Close();
}

// The engine dates a header from the clock; this clock always tells the list's own day.
class TFixedClock : public TOsServicesWrapper {
 public:
  TFixedClock(TOsServices& inner, TStampDate date) : TOsServicesWrapper(inner), FDate(date) {}
  // The time of day is fixed at 09:00:00, so the date alone is taken from the stamp.
  TOsLocalTime LocalTime() override { return {FDate.Year, FDate.Month, FDate.Day, 9, 0, 0, 0}; }

 private:
  TStampDate FDate;
};

}  // namespace

void WriteListPair(const TSampleList& list, TListSchema schema, TStampDate stamp,
                   const std::string& headerFile, const std::string& workerFile) {
  TFixedClock clock(OsServices(), stamp);
  // The override must be in place before either table is written and lasts until this function
  // returns, so both files carry the same last-update date.
  TOsServicesOverride useClock(clock);

  // The header table gets exactly one row.
  WriteTable(headerFile, SchemaColumns(TListTable::Header, schema), {HeaderRow(list)});
  std::vector<TRow> workers;
  for (const TSampleWorker& worker : list.Workers) workers.push_back(WorkerRow(list, worker));
  WriteTable(workerFile, SchemaColumns(TListTable::Worker, schema), workers);
}
