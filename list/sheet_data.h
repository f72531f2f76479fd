// A spreadsheet read into memory, whatever file it came from: named sheets of rows of cells,
// each cell empty, text, a number or a date the sheet stores as a day number. The readers of
// .xlsx and CSV files fill it; the import reads nothing else.
#pragma once

#include <string>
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

// Reads every sheet of an Excel workbook (.xlsx): shared and inline strings, numbers, and
// numbers whose cell format shows them as dates. Raises std::runtime_error (English) for a
// file that is not such a workbook.
[[nodiscard]] TWorkbook ReadXlsx(const std::string& fileName);

// Reads a CSV file (RFC 4180; comma-separated, UTF-8 with or without a byte-order mark) as one
// sheet named after the file; every cell is text. Raises std::runtime_error (English) when the
// file cannot be read.
[[nodiscard]] TSheet ReadCsv(const std::string& fileName);
