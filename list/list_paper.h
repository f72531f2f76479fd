// The list on paper as plain data: which worker columns a printed page shows and how each
// value reads there, the heading every page carries, how many rows a page holds, and the lines
// of the summary page. Drawing them is the print room's work; no Qt here. Any thread.
//
// Text is UTF-8; Persian fields are decoded from Iran System with the Persian keheh and yeh;
// amounts carry thousands separators (1,234,567), days and codes none.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "list/jalali.h"
#include "list/list_table.h"
#include "list/totals.h"

struct TPaperColumn {
  const char* Title;  // Persian
  const char* Field;  // the worker field; nullptr for the row number
  int Width;          // share of the page's width, in parts of PaperWidthParts()
  bool Summed;        // the page totals sum it
};

// The columns a clerk checks, in reading order (the row number first, at the right edge).
[[nodiscard]] std::span<const TPaperColumn> PaperColumns();
// The sum of the columns' widths.
[[nodiscard]] int PaperWidthParts();

// Worker rows on one page (A4 landscape).
inline constexpr int kPaperRowsPerPage = 25;

// Pages of a list of `workers` rows: the summary page, then the workers' pages (one, with no
// rows, for a list of none).
[[nodiscard]] int PaperWorkerPages(int64_t workers);
[[nodiscard]] int PaperPageCount(int64_t workers);
// «صفحه 3 از 12».
[[nodiscard]] std::string PaperPageText(int page, int pages);

// 1234567 -> "1,234,567"; -1234 -> "-1,234".
[[nodiscard]] std::string GroupedDigits(int64_t number);

// The cells of one worker row as printed, one per column of PaperColumns(); `rowNumber` is the
// row's place among the list's workers (deleted rows not counted). A column the table lacks
// (the older schema's national code) prints empty.
[[nodiscard]] std::vector<std::string> PaperRow(const TListTableData& workers, int recNo, int64_t rowNumber);
// The totals of `sums` under the summed columns; the other cells empty.
[[nodiscard]] std::vector<std::string> PaperTotalsRow(const TWorkerSums& sums);

// What heads every page: the workshop and the list's month.
struct TPaperHeading {
  std::string WorkshopCode;
  std::string WorkshopName;
  std::string Employer;
  std::optional<int> Year;   // four digits (1404)
  std::optional<int> Month;  // 1..12
  // "کد کارگاه: ..." and the like, as they are printed, in reading order.
  [[nodiscard]] std::vector<std::string> Lines() const;
};
// The heading of the header's row `headerRecNo` (0: all empty).
[[nodiscard]] TPaperHeading PaperHeadingOf(const TListTableData& header, int headerRecNo);

// One line of the summary page: what the header states and, where it differs, what the rows give.
struct TSummaryLine {
  std::string Label;  // Persian
  std::optional<int64_t> Stated;  // as the header holds it; nothing when empty or no number
  int64_t FromRows;
  bool Differs() const { return !Stated || *Stated != FromRows; }
  // Both figures as printed: the stated amount (empty when none), and the rows' amount only
  // when it differs.
  [[nodiscard]] std::string StatedText() const;
  [[nodiscard]] std::string FromRowsText() const;
};

// The summary page's figures: workers, days, the sums of wages, benefits and insured wages,
// the worker's, employer's and unemployment shares and the total due. The total due is the sum
// of the three shares, of the header's own figures and of the rows' figures.
[[nodiscard]] std::vector<TSummaryLine> SummaryLines(const TListTableData& header, int headerRecNo,
                                                     const TWorkerSums& sums);

// "1404/07/20".
[[nodiscard]] std::string PaperDateText(const TJalaliDate& date);
// Today's Jalali date, by the local clock; the print date of a list printed now.
[[nodiscard]] TJalaliDate PaperToday();
