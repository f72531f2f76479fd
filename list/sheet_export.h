// A list pair as spreadsheets: an Excel workbook (.xlsx) of two right-to-left sheets, header
// and workers, or CSV files. Every sheet starts with two title rows, the Persian titles and the
// field names, so that the import reads it back without guessing; rows deleted in the tables
// are left out. The tables' field layout goes along (list/sheet_layout.h), so that the import
// makes the same tables again. No Qt; the editor and dbftool both call these.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "list/list_pair_data.h"

// Told the rows written so far and the rows in all, now and then during a long export.
using TSheetProgress = std::function<void(int done, int total)>;

// Writes (replacing) the workbook. Text is Unicode with keheh and Farsi yeh, numbers are
// numbers (amounts with thousands separators as a cell format), dates 1403/07/01 text; the
// title rows are frozen and the columns fitted to their values; a hidden third sheet holds the
// layout. A failure leaves no file behind and raises std::runtime_error (English).
void ExportListXlsx(const TListPair& pair, const std::string& fileName,
                    const TSheetProgress& progress = {});

struct TCsvOptions {
  bool WorkersOnly = false;  // else the header table too, in a file of its own
  bool TitleRows = true;     // the two title rows first
};

// The CSV file names an export to `fileName` writes: the workers' file, then the header's
// ("list.csv" gives "list_workers.csv" and "list_header.csv"); `fileName` itself for the
// workers only.
[[nodiscard]] std::vector<std::string> CsvFileNames(const std::string& fileName,
                                                    const TCsvOptions& options);

// Writes (replacing) the files CsvFileNames names: UTF-8 with a byte-order mark so that Excel
// takes the text as Unicode, fields quoted as RFC 4180 says, lines ending in CR LF. Numbers are
// plain digits. Each file's layout goes into a .csvt file beside it (CsvtFileName). Raises std::runtime_error (English) when a file cannot be written.
void ExportListCsv(const TListPair& pair, const std::string& fileName, const TCsvOptions& options,
                   const TSheetProgress& progress = {});
