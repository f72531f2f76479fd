// The parts every spreadsheet reader shares, and CSV reading.
#include "list/sheet_data.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

const TSheetCell& TSheet::Cell(std::size_t row, std::size_t column) const {
  static const TSheetCell kEmpty;
  if (row >= Rows.size() || column >= Rows[row].size()) return kEmpty;
  return Rows[row][column];
}

std::string ColumnLetters(int column) {
  std::string letters;
  for (int n = column + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

TSheet ReadCsv(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read \"" + fileName + "\".");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  TSheet sheet{std::filesystem::path(fileName).stem().string(), {}};
  std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::vector<TSheetCell> row;
  std::string field;
  bool quoted = false;  // the field began with a quote
  auto endField = [&] {
    TSheetCell cell;
    if (!field.empty() || quoted) cell = {TSheetCell::TType::Text, std::move(field)};
    if (cell.Text.empty()) cell.Type = TSheetCell::TType::Empty;
    row.push_back(std::move(cell));
    field.clear();
    quoted = false;
  };
  // Empty cells at the end of a row take no room (a sheet saved with a million rows of commas
  // is a million empty rows); the row keeps its place.
  auto endRow = [&] {
    endField();
    while (!row.empty() && row.back().Type == TSheetCell::TType::Empty) row.pop_back();
    sheet.Rows.emplace_back(std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
    row.clear();
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' && field.empty() && !quoted) {
      quoted = true;
      for (++i; i < text.size(); ++i) {
        if (text[i] != '"') {
          field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      continue;
    }
    if (c == ',') {
      endField();
    } else if (c == '\r' || c == '\n') {
      endRow();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      field += c;
    }
    ++i;
  }
  if (!field.empty() || quoted || !row.empty()) endRow();
  while (!sheet.Rows.empty() && sheet.Rows.back().empty()) sheet.Rows.pop_back();
  return sheet;
}
