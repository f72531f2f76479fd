// The parts every spreadsheet reader shares, and CSV reading.
#include "list/sheet_data.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "codec/utf8.h"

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

void TSheetMemory::CheckColumn(int column) {
  if (column >= kSheetMaxColumns)
    throw ESheetTooLarge("a value lies in column " + ColumnLetters(column) + ", past column " +
                         ColumnLetters(kSheetMaxColumns - 1) + ": a list's sheet is at most " +
                         std::to_string(kSheetMaxColumns) + " columns wide");
}

void TSheetMemory::Add(std::size_t bytes) {
  FUsed += bytes;
  if (FUsed > kSheetMaxMemory)
    throw ESheetTooLarge("its values would take more than " + std::to_string(kSheetMaxMemory >> 20) +
                         " MiB of memory, more than a list of 99,999 workers needs");
}

bool IsUtf8Text(std::string_view text) {
  char32_t cp = 0;
  for (std::size_t i = 0; i < text.size();) {
    // ASCII, the bulk of any sheet, needs no decoding.
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte != 0 && byte < 0x80) {
      ++i;
      continue;
    }
    if (byte == 0 || !NextUtf8(text, i, cp)) return false;
  }
  return true;
}

std::string Excerpt(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t chars = 0; end < text.size() && chars < kExcerptChars; ++chars) {
    // A character is its lead byte and the continuation bytes after it.
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  if (end == text.size()) return std::string(text);
  return std::string(text.substr(0, end)) + "\u2026";
}

// The file is read a byte at a time through the stream's buffer, never whole: its cells are
// all that is kept, counted against the sheet's limits.
TSheet ReadCsv(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read \"" + fileName + "\".");
  std::streambuf& text = *in.rdbuf();
  constexpr int kEnd = std::char_traits<char>::eof();
  TSheet sheet{std::filesystem::path(fileName).stem().string(), {}};
  TSheetMemory memory;
  int line = 1;
  auto refuse = [&](const std::string& why) {
    throw std::runtime_error("\"" + fileName + "\" " + why);
  };
  std::vector<TSheetCell> row;
  std::string field;
  // A byte-order mark; three other bytes begin the first cell.
  if (text.sgetc() == 0xEF) {
    for (int i = 0; i < 3 && text.sgetc() != kEnd; ++i) field += static_cast<char>(text.sbumpc());
    if (field == "\xEF\xBB\xBF") field.clear();
  }
  bool quoted = false;  // the field began with a quote
  auto endField = [&] {
    if (!IsUtf8Text(field))
      refuse("is not UTF-8 text (line " + std::to_string(line) +
             "): save it from the spreadsheet as CSV UTF-8.");
    TSheetCell cell;
    if (!field.empty()) {
      try {
        TSheetMemory::CheckColumn(static_cast<int>(row.size()));
      } catch (const ESheetTooLarge& e) {
        refuse("is too large (line " + std::to_string(line) + "): " + e.what() + ".");
      }
      cell = {TSheetCell::TType::Text, std::move(field)};
    }
    row.push_back(std::move(cell));
    field.clear();
    quoted = false;
  };
  // Empty cells at the end of a row take no room (a sheet saved with a million rows of commas
  // is a million empty rows); the row keeps its place.
  auto endRow = [&] {
    endField();
    while (!row.empty() && row.back().Type == TSheetCell::TType::Empty) row.pop_back();
    std::size_t bytes = sizeof(std::vector<TSheetCell>) + row.size() * sizeof(TSheetCell);
    for (const TSheetCell& cell : row) bytes += cell.Text.size();
    try {
      memory.Add(bytes);
    } catch (const ESheetTooLarge& e) {
      refuse("is too large (line " + std::to_string(line) + "): " + e.what() + ".");
    }
    sheet.Rows.emplace_back(std::make_move_iterator(row.begin()), std::make_move_iterator(row.end()));
    row.clear();
  };
  for (int c = text.sbumpc(); c != kEnd; c = text.sbumpc()) {
    if (c == '"' && field.empty() && !quoted) {
      quoted = true;
      for (int q = text.sbumpc(); q != kEnd; q = text.sbumpc()) {
        if (q == '\n') ++line;
        if (q != '"') {
          field += static_cast<char>(q);
        } else if (text.sgetc() == '"') {
          field += '"';
          text.sbumpc();
        } else {
          break;
        }
      }
      continue;
    }
    if (c == ',') {
      endField();
    } else if (c == '\r' || c == '\n') {
      endRow();
      if (c == '\r' && text.sgetc() == '\n') text.sbumpc();
      ++line;
    } else {
      field += static_cast<char>(c);
    }
  }
  if (!field.empty() || quoted || !row.empty()) endRow();
  while (!sheet.Rows.empty() && sheet.Rows.back().empty()) sheet.Rows.pop_back();
  return sheet;
}
