// The printed list's columns, cells, heading and summary figures.
#include "list/list_paper.h"

#include <cstdio>
#include <numeric>

#include "codec/win1256.h"
#include "list/sheet_fields.h"
#include "platform/os/osservices.h"

namespace {

// The widths are relative parts of the page width, 115 in all; the column without a field holds
// the row number.
constexpr TPaperColumn kColumns[] = {
    {"ردیف", nullptr, 4, false},
    {"شماره بیمه", "DSW_ID1", 7, false},
    {"کد ملی", "PER_NATCOD", 8, false},
    {"نام", "DSW_FNAME", 9, false},
    {"نام خانوادگی", "DSW_LNAME", 11, false},
    {"شغل", "DSW_OCP", 10, false},
    {"کارکرد", "DSW_DD", 4, true},
    {"دستمزد روزانه", "DSW_ROOZ", 10, true},
    {"دستمزد ماهانه", "DSW_MAH", 10, true},
    {"مزایای مشمول", "DSW_MAZ", 10, true},
    {"دستمزد و مزایای مشمول", "DSW_MASH", 11, true},
    {"جمع کل", "DSW_TOTL", 11, true},
    {"سهم بیمه شده", "DSW_BIME", 10, true},
};

// The number as its column prints it: days plain, amounts grouped.
std::string NumberText(const char* field, int64_t number) {
  // Amount-kind fields print grouped, for example 1234567 as "1,234,567"; other numbers such as
  // days print plain.
  return SheetFieldOf(TListTable::Worker, field, 'N').Kind == TSheetKind::Amount ? GroupedDigits(number)
                                                                                  : std::to_string(number);
}

std::string HeaderText(const TListTableData& header, int recNo, const char* field) {
  const int column = header.ColumnOf(field);
  // With no header row (0) or no such column the cell stays empty.
  if (recNo == 0 || column < 0) return {};
  return SheetValueOf(header, recNo, column, SheetFieldOf(TListTable::Header, field, 'C').Kind).Text;
}

std::optional<int64_t> HeaderNumber(const TListTableData& header, int recNo, const char* field) {
  if (recNo == 0) return std::nullopt;
  return header.Number(recNo, header.ColumnOf(field));
}

}  // namespace

std::span<const TPaperColumn> PaperColumns() { return kColumns; }

int PaperWidthParts() {
  return std::accumulate(std::begin(kColumns), std::end(kColumns), 0,
                         [](int parts, const TPaperColumn& column) { return parts + column.Width; });
}

int PaperWorkerPages(int64_t workers) {
  // This is a ceiling division, so for example 2·kPaperRowsPerPage+1 workers take 3 pages; an
  // empty list still gets one page.
  return workers == 0 ? 1 : static_cast<int>((workers + kPaperRowsPerPage - 1) / kPaperRowsPerPage);
}

// There is always one page beyond the worker pages.
int PaperPageCount(int64_t workers) { return 1 + PaperWorkerPages(workers); }

std::string PaperPageText(int page, int pages) {
  return "صفحه " + std::to_string(page) + " از " + std::to_string(pages);
}

std::string GroupedDigits(int64_t number) {
  const std::string digits = std::to_string(number);
  const std::size_t sign = number < 0;
  std::string grouped = digits.substr(0, sign);
  for (std::size_t i = sign; i < digits.size(); ++i) {
    // A comma goes before each digit whose count of remaining digits is a multiple of three, but
    // never before the first digit: -1234567 gives "-1,234,567" and 123456 gives "123,456".
    if (i > sign && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::vector<std::string> PaperRow(const TListTableData& workers, int recNo, int64_t rowNumber) {
  std::vector<std::string> cells;
  for (const TPaperColumn& column : kColumns) {
    // A column with no field takes the given row number, a field missing from the table gives an
    // empty cell, and a present field is read by the kind of its stored type.
    const int index = column.Field ? workers.ColumnOf(column.Field) : -1;
    if (!column.Field) {
      cells.push_back(std::to_string(rowNumber));
    } else if (index < 0) {
      cells.emplace_back();
    } else {
      const TListTableData::TColumn& stored = workers.Columns()[index];
      const TSheetValue value =
          SheetValueOf(workers, recNo, index, SheetFieldOf(TListTable::Worker, column.Field, stored.Type).Kind);
      cells.push_back(value.Number ? NumberText(column.Field, *value.Number) : value.Text);
    }
  }
  return cells;
}

std::vector<std::string> PaperTotalsRow(const TWorkerSums& sums) {
  std::vector<std::string> cells;
  // Unsummed columns get empty cells, so the totals row keeps one cell per column and lines up
  // under the rows.
  for (const TPaperColumn& column : kColumns)
    cells.push_back(column.Summed ? NumberText(column.Field, sums.Of(column.Field)) : std::string());
  return cells;
}

std::vector<std::string> TPaperHeading::Lines() const {
  return {"کد کارگاه: " + WorkshopCode, "نام کارگاه: " + WorkshopName, "کارفرما: " + Employer,
          "سال: " + (Year ? std::to_string(*Year) : std::string()) +
              "    ماه: " + (Month ? JalaliMonthName(*Month) : std::string())};
}

TPaperHeading PaperHeadingOf(const TListTableData& header, int headerRecNo) {
  TPaperHeading heading{HeaderText(header, headerRecNo, "DSK_ID"), HeaderText(header, headerRecNo, "DSK_NAME"),
                        HeaderText(header, headerRecNo, "DSK_FARM"), std::nullopt, std::nullopt};
  // A year below 100 is a two-digit list year (4 becomes 1404), a larger year is kept as it is,
  // and a negative or missing year leaves the heading without one; likewise for a month outside
  // 1..12.
  if (const std::optional<int64_t> year = HeaderNumber(header, headerRecNo, "DSK_YY"); year && *year >= 0)
    heading.Year = *year < 100 ? ListYear(static_cast<int>(*year)) : static_cast<int>(*year);
  if (const std::optional<int64_t> month = HeaderNumber(header, headerRecNo, "DSK_MM");
      month && *month >= 1 && *month <= 12)
    heading.Month = static_cast<int>(*month);
  return heading;
}

std::string TSummaryLine::StatedText() const { return Stated ? GroupedDigits(*Stated) : std::string(); }

// The figure from the rows is printed only when Differs() holds, and is blank otherwise.
std::string TSummaryLine::FromRowsText() const { return Differs() ? GroupedDigits(FromRows) : std::string(); }

std::vector<TSummaryLine> SummaryLines(const TListTableData& header, int headerRecNo, const TWorkerSums& sums) {
  auto stated = [&](const char* field) { return HeaderNumber(header, headerRecNo, field); };
  std::vector<TSummaryLine> lines = {
      {"تعداد کارگران", stated("DSK_NUM"), sums.Count()},
      {"جمع روزهای کارکرد", stated("DSK_TDD"), sums.Of("DSW_DD")},
      {"جمع دستمزد روزانه", stated("DSK_TROOZ"), sums.Of("DSW_ROOZ")},
      {"جمع دستمزد ماهانه", stated("DSK_TMAH"), sums.Of("DSW_MAH")},
      {"جمع مزایای ماهانه مشمول", stated("DSK_TMAZ"), sums.Of("DSW_MAZ")},
      {"جمع دستمزد و مزایای ماهانه مشمول", stated("DSK_TMASH"), sums.Of("DSW_MASH")},
      {"جمع دستمزد و مزایای مشمول و غیرمشمول", stated("DSK_TTOTL"), sums.Of("DSW_TOTL")},
      {"سهم بیمه شده (۷٪)", stated("DSK_TBIME"), sums.Of("DSW_BIME")},
      {"سهم کارفرما (۲۰٪)", stated("DSK_TKOSO"), sums.EmployerShares()},
      {"بیمه بیکاری (۳٪)", stated("DSK_BIC"), UnemploymentOf(sums.Of("DSW_MASH"))},
  };
  // Copies: the push below may move the lines.
  const TSummaryLine worker = lines[7], employer = lines[8], unemployment = lines[9];
  // The due shares start from 0 and any missing stated share makes the whole total absent; with no
  // share fields the total is 0.
  std::optional<int64_t> due = 0;
  for (const char* share : kDueShareFields) {
    const std::optional<int64_t> amount = stated(share);
    due = amount && due ? std::optional<int64_t>(*due + *amount) : std::nullopt;
  }
  lines.push_back({"جمع حق بیمه", due, worker.FromRows + employer.FromRows + unemployment.FromRows});
  return lines;
}

std::string PaperDateText(const TJalaliDate& date) {
  char text[16];
  // The fields are zero-padded, for example 1404/1/5 gives "1404/01/05".
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", date.Year, date.Month, date.Day);
  return text;
}

TJalaliDate PaperToday() {
  // The local clock names a day ICU's calendar always has.
  return JalaliOfSheetDay(Now()).value();
}
