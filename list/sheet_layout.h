// The field layout of a list pair (each table's fields with type, width and decimals, in order)
// as spreadsheets carry it, so that an import gives back the tables an export started from: a
// hidden sheet of the workbook, or a .csvt file beside each CSV file as GDAL reads them. Also
// the layout of a list's files, the newest official layout for a list made from scratch, and
// the checks that refuse a layout the list writer cannot honour. No Qt.
#pragma once

#include <string>
#include <vector>

#include "list/list_pair_data.h"
#include "list/list_schema.h"
#include "list/list_table_writer.h"
#include "list/sheet_data.h"

// A layout sheet: a title row, then one row per field, the header's then the workers', each
// table in file order. Hidden in the workbook, so people working in the sheets never see it.
//   column | holds
//   A      | the table: "DSKKAR" or "DSKWOR"
//   B      | the field name
//   C      | the dBase type letter
//   D      | the width in characters
//   E      | the decimals
inline constexpr const char* kLayoutSheetName = "ساختار جدول‌ها";
inline constexpr const char* kLayoutTitles[] = {"Table", "Field", "Type", "Width", "Decimals"};
[[nodiscard]] std::string LayoutTableWord(TListTable table);

// The fields of a table file as it has them.
[[nodiscard]] std::vector<TListColumn> ColumnsOf(const TListTableData& table);
// The newer schema's fields and the newest layout's added amounts, at the organisation's widths.
[[nodiscard]] std::vector<TListColumn> NewestLayout(TListTable table);

// The .csvt file beside a CSV file ("list.csv" -> "list.csvt"): one line of quoted column
// types in the CSV's column order, "String(10)", "Integer(2)", "Integer64(12)", "Real(12.2)";
// "Date" and "String" for the types a list cannot hold. The names are the CSV's field-name
// row (its second title row).
[[nodiscard]] std::string CsvtFileName(const std::string& csvFileName);
[[nodiscard]] std::string CsvtLine(const std::vector<TListColumn>& columns);

// Where a layout field was read: the 1-based row of the layout sheet or .csvt file, or the
// field's number in a table file; the 0-based column, -1 for the whole row; row 0 for the
// layout as a whole.
struct TLayoutPlace {
  int Row;
  int Column;
};

struct TLayoutField {
  TListColumn Column;
  TLayoutPlace Place;
};

// A fault of a layout: where, the field, what was read (UTF-8) and why it cannot be honoured.
struct TLayoutFault {
  TLayoutPlace Place;
  std::string Field;
  std::string Value;
  std::string MessageFa, MessageEn;
};

// A layout read from a layout sheet, a .csvt file or a list's files, with what could not be
// read at all.
struct TLayoutRead {
  std::vector<TLayoutField> Header, Worker;
  std::vector<TLayoutFault> Faults;
  std::vector<TLayoutField>& Of(TListTable table) { return table == TListTable::Header ? Header : Worker; }
  const std::vector<TLayoutField>& Of(TListTable table) const {
    return table == TListTable::Header ? Header : Worker;
  }
};

[[nodiscard]] TLayoutRead ReadLayoutSheet(const TSheet& sheet);
// One table's layout: the .csvt file read as a sheet, the CSV sheet for the names.
[[nodiscard]] TLayoutRead ReadCsvt(const TSheet& csvt, const TSheet& sheet, TListTable table);
[[nodiscard]] TLayoutRead ReadListLayout(const TListPair& pair);

// Every reason the list writer cannot honour a table's layout: a type other than C and N, a
// width the type does not allow, decimals, a name dBase does not take or that comes twice, a
// field every list has (the older schema's) missing.
[[nodiscard]] std::vector<TLayoutFault> LayoutFaults(TListTable table,
                                                     const std::vector<TLayoutField>& fields);
