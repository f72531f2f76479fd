// A new list pair from a spreadsheet (.xlsx or CSV): columns found by field name or Persian
// title, each cell turned into the bytes its field stores, the header from a header sheet or
// from given values, the totals computed, the pair written and checked. The tables take the
// field layout of a list named in the options, else the one the sheets carry (the export's,
// list/sheet_layout.h), else the newest official layout; a layout the writer cannot honour is
// refused like a bad cell.
// Nothing is written while a cell cannot be stored, nor while the checker has errors or
// warnings, nor over an existing list, unless the caller goes on despite them (Force, Replace).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "list/checker.h"
#include "list/list_pair_data.h"
#include "list/sheet_export.h"

// A fault found in the sheet or, for the list made from it, by the checker; placed at the
// sheet's row and column where it has one.
struct TSheetFinding {
  TSeverity Severity;
  std::string Rule;   // the checker's rule; empty for a fault of the sheet itself
  std::string Sheet;  // the sheet's name; empty for a value given as an option
  int Row;            // 1-based; 0 when the finding is about the sheet as a whole
  std::string Column;  // "A", "AB"; empty when the sheet has no such column
  std::string Field;
  std::string Value;  // UTF-8
  std::string MessageFa;
  std::string MessageEn;
};

struct TImportOptions {
  // The header sheet's name (.xlsx), or a CSV file of the header (CSV); empty: a sheet named
  // as the export names it, if any.
  std::string HeaderSheet;
  // Header values by field name (UTF-8 as a person types them), over the header sheet's.
  std::map<std::string, std::string> HeaderValues;
  std::string HeaderFileName = "DSKKAR00.DBF";
  std::string WorkerFileName = "DSKWOR00.DBF";
  // Either table of a list, or its folder, whose field layout the new tables take; empty: the
  // layout the sheets carry, if any.
  std::string LayoutList;
  // Go on despite the checker's findings.
  bool Force = false;
  // Replace a list already in the folder.
  bool Replace = false;
};

enum class TImportOutcome {
  Written,      // the pair is in place
  SheetErrors,  // a cell, column or layout cannot be stored: nothing written, whatever Force says
  Findings,     // the checker found errors or warnings: nothing written without Force
  Exists,       // a table of that name is in the folder: nothing written without Replace
};

struct TImportResult {
  TImportOutcome Outcome;
  std::vector<TSheetFinding> Findings;  // the sheet's, then the checker's
  TListPairFiles Files;                 // where the pair is (or would be) written
};

// Reads `sheetFile` (by its extension: .csv is CSV, anything else a workbook) and writes the
// pair into `folder`. The tables are written under temporary names and renamed when both are
// complete and accepted. File errors raise std::runtime_error (English).
[[nodiscard]] TImportResult ImportList(const std::string& sheetFile, const std::string& folder,
                                       const TImportOptions& options,
                                       const TSheetProgress& progress = {});

// Whether any finding is an error or a warning (notes do not need a go-ahead).
[[nodiscard]] bool NeedsGoAhead(const std::vector<TSheetFinding>& findings);
