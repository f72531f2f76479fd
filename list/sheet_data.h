// A spreadsheet read into memory, whatever file it came from: named sheets of rows of cells,
// each cell empty, text, a number or a date the sheet stores as a day number. The readers of
// .xlsx and CSV files fill it; the import reads nothing else.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct TSheetCell {
  enum class TType : unsigned char { Empty, Text, Number, Date };
  TType Type = TType::Empty;
  // Text: UTF-8. Number: the number as the file writes it ("1250000", "1.5E3"). Date: the day
  // number counted from 1899-12-30 as the file writes it, the fraction being the time of day.
  std::string Text;
};

struct TSheet {
  std::string Name;
  std::vector<std::vector<TSheetCell>> Rows;  // Rows[0] is the sheet's row 1; rows may be short
  const TSheetCell& Cell(std::size_t row, std::size_t column) const;
};

struct TWorkbook {
  std::vector<TSheet> Sheets;  // in the workbook's order
};

// "A" for column 0, "AB" for column 27: how sheets name their columns.
[[nodiscard]] std::string ColumnLetters(int column);

// What a sheet read into memory may take, whatever its file claims, so that memory stays bounded
// by what a list can hold. A list's tables have fewer than 40 fields; a payroll sheet carries
// other columns beside them, but none past column IV (256 columns, the width of sheets before
// Excel 2007). A list holds at most 99,999 workers (DSK_NUM has five digits): their cells and
// text take well under 512 MiB.
inline constexpr int kSheetMaxColumns = 256;
inline constexpr std::size_t kSheetMaxMemory = std::size_t{512} << 20;

// A sheet beyond those limits; the message says which, the reader adds the file.
class ESheetTooLarge : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Counts what a reader stores of a workbook (its cells, their text, the shared strings).
class TSheetMemory {
public:
  // Raises ESheetTooLarge for a value in a column past kSheetMaxColumns (0-based `column`).
  static void CheckColumn(int column);
  // Counts `bytes` more; raises ESheetTooLarge once the count passes kSheetMaxMemory.
  void Add(std::size_t bytes);

private:
  std::size_t FUsed = 0;
};

// Whether `text` is UTF-8 without NULs: what a sheet's text must be.
[[nodiscard]] bool IsUtf8Text(std::string_view text);

// At most kExcerptChars characters of a cell's text, "…" standing for the rest: what findings
// quote, so that a cell of megabytes is not echoed whole.
inline constexpr std::size_t kExcerptChars = 200;
[[nodiscard]] std::string Excerpt(std::string_view text);

// The most a part of a workbook may unpack to: the parts read whole (the workbook, its
// relationships and styles, a few kilobytes in real workbooks) 64 MiB; the sheets and the
// string table, read a row or string at a time, 1 GiB, some times what 99,999 workers take.
inline constexpr std::size_t kXlsxMaxWholePart = std::size_t{64} << 20;
inline constexpr std::size_t kXlsxMaxStreamedPart = std::size_t{1} << 30;

// Reads every sheet of an Excel workbook (.xlsx): shared and inline strings, numbers, and
// numbers whose cell format shows them as dates. Raises std::runtime_error (English) for a
// file that is not such a workbook, and for one past the limits above.
[[nodiscard]] TWorkbook ReadXlsx(const std::string& fileName);

// Reads a CSV file (RFC 4180; comma-separated, UTF-8 with or without a byte-order mark) as one
// sheet named after the file; every cell is text. Raises std::runtime_error (English) when the
// file cannot be read, is not UTF-8 text or passes the limits above.
[[nodiscard]] TSheet ReadCsv(const std::string& fileName);
