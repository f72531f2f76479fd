// What a list field looks like in a spreadsheet, both ways: its column titles, the kind of cell
// it takes, a stored value as a cell and a cell as the stored value. Export and import share
// these, so that whatever one writes the other reads back to the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "list/list_schema.h"
#include "list/list_table.h"
#include "list/sheet_data.h"

// The sheets of an exported workbook.
inline constexpr const char* kHeaderSheetName = "سربرگ";
inline constexpr const char* kWorkerSheetName = "کارگران";

enum class TSheetKind {
  Text,     // code-page text kept as it is (codes, numbers with leading zeros)
  Persian,  // Iran System text, Unicode in the sheet
  Date,     // YYYYMMDD stored, 1403/07/01 in the sheet
  Count,    // a whole number shown without grouping (days, year, month)
  Amount,   // a whole number of rials shown with thousands separators
};

struct TSheetField {
  std::string Name;
  std::string Title;  // Persian, with keheh and Farsi yeh; the name when the field has none
  TSheetKind Kind;
};

// The field of a list table by name, the schema's or an extra column's; nullptr when neither.
[[nodiscard]] const TListField* FindSheetField(TListTable table, std::string_view name);
// How a column of a list table appears in a sheet; a column the schema does not know keeps the
// kind its type letter gives.
[[nodiscard]] TSheetField SheetFieldOf(TListTable table, std::string_view name, char fileType);

// A title as a person may type it, made comparable: Arabic kaf and yeh as keheh and Farsi yeh,
// runs of blanks and zero-width non-joiners as one blank, no blank at either end.
[[nodiscard]] std::string NormalizedTitle(std::string_view title);

// A cell's value: a number, or UTF-8 text (empty text for an empty cell).
struct TSheetValue {
  std::optional<int64_t> Number;
  std::string Text;
};

// The value of a stored field as the sheet shows it. A value the kind cannot take (letters in
// a number column, a date that names no day) comes out as the text it is, so nothing is lost.
[[nodiscard]] TSheetValue SheetValueOf(const TListTableData& table, int recNo, int column,
                                       TSheetKind kind);

// "1403/07/01" of a valid YYYYMMDD; nothing otherwise.
[[nodiscard]] std::optional<std::string> SheetDateText(std::string_view stored);

// A cell turned into the bytes a field stores, or the reason it cannot be (in English and
// Persian, naming the value).
struct TStoredCell {
  std::string Bytes;
  std::string FaultEn, FaultFa;
  bool Ok() const { return FaultEn.empty(); }
};

// The stored bytes of a cell for a field of that kind and width. Numbers may be typed with
// thousands separators and Persian digits; a year column takes a four-digit year by its last
// two digits; a date cell, a number 14030701, or text 1403/7/1 must name a Jalali day. Other
// text in a date column is kept as it is, for the checker to judge.
[[nodiscard]] TStoredCell StoredCellOf(const TSheetCell& cell, TSheetKind kind, int width,
                                       bool yearColumn = false);
