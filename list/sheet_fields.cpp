// Column titles and kinds of the list fields in a sheet, and stored values as cells.
#include "list/sheet_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "list/jalali.h"
#include "list/persian_field.h"

namespace {

// Decides by the name alone, compared exactly, whichever table asks.
bool IsDateField(std::string_view name) {
  return std::find(std::begin(kWorkerDateFields), std::end(kWorkerDateFields), name) !=
         std::end(kWorkerDateFields);
}

// Replaces every `from` in `text` by `to`.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again. ReplaceAll("1,,2", ",", "") gives "12".
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The cell's text as the user sees it: numbers in their shortest exact form.
std::string CellText(const TSheetCell& cell) {
  // Only Number and Date cells are rewritten, and text that does not parse completely as a number
  // is returned as it is. A whole value below 1e15 prints as an integer (14030701.0 gives
  // "14030701"); anything else prints with %.15g (0.1 gives "0.1").
  if (cell.Type != TSheetCell::TType::Number && cell.Type != TSheetCell::TType::Date) return cell.Text;
  double number = 0;
  const auto [end, error] = std::from_chars(cell.Text.data(), cell.Text.data() + cell.Text.size(), number);
  if (error != std::errc() || end != cell.Text.data() + cell.Text.size()) return cell.Text;
  if (number == std::floor(number) && std::fabs(number) < 1e15) return std::to_string(static_cast<int64_t>(number));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", number);
  return buffer;
}

// Persian (U+06F0..) and Arabic-Indic (U+0660..) digits as ASCII digits.
std::string WithAsciiDigits(const std::string& text) {
  std::string ascii;
  // Works on UTF-8 byte pairs: U+06F0..U+06F9 encode as DB B0..DB B9 and U+0660..U+0669 as D9
  // A0..D9 A9, so the second byte minus its base is the digit. U+06F5, that is DB B5, becomes '5'.
  // Every other byte is copied.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char d = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == 0xDB && d >= 0xB0 && d <= 0xB9) {
      ascii += static_cast<char>('0' + d - 0xB0);
      ++i;
    } else if (c == 0xD9 && d >= 0xA0 && d <= 0xA9) {
      ascii += static_cast<char>('0' + d - 0xA0);
      ++i;
    } else {
      ascii += static_cast<char>(c);
    }
  }
  return ascii;
}

// A whole number as ASCII digits with an optional leading minus, thousands separators (comma,
// Arabic comma U+060C and separator U+066C) and blanks dropped; nothing when anything else is
// in the text.
std::optional<std::string> Digits(const std::string& text) {
  // "1,000" gives "1000" and "-12" stays "-12", while "-", "12a", "1.5" and an empty text give
  // nothing, because only digits may follow the optional minus.
  std::string digits = WithAsciiDigits(text);
  ReplaceAll(digits, "\u060C", "");
  ReplaceAll(digits, "\u066C", "");
  std::erase_if(digits, [](char c) { return c == ',' || c == ' '; });
  // sign is 0 or 1 and serves as the offset of the first digit.
  const std::size_t sign = !digits.empty() && digits.front() == '-';
  if (digits.size() == sign ||
      !std::all_of(digits.begin() + sign, digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return digits;
}

// A fault has empty Bytes and both messages set. The value is shortened by Excerpt and quoted in
// the messages.
TStoredCell Fault(const std::string& value, const std::string& en, const std::string& fa) {
  const std::string quoted = Excerpt(value);
  return {{}, "\"" + quoted + "\" " + en, "«" + quoted + "» " + fa};
}

TStoredCell TooLong(const std::string& value, int width) {
  return Fault(value, "is too long: the field holds " + std::to_string(width) + " characters.",
               "برای این ستون بلند است: " + std::to_string(width) + " نویسه جا دارد.");
}

TStoredCell NotADate(const std::string& value) {
  return Fault(value, "is not a Jalali date such as 1403/07/01.",
               "تاریخ شمسی درستی مانند 1403/07/01 نیست.");
}

// A four-digit value in a year column keeps its last two digits ("1399" gives "99"). Leading zeros
// are then dropped ("007" gives "7", "-007" gives "-7", "000" and "-0" give "0"). The width is
// checked after that, and a minus sign counts toward it.
TStoredCell StoredNumber(const TSheetCell& cell, int width, bool yearColumn) {
  const std::string text = CellText(cell);
  std::optional<std::string> digits = Digits(text);
  if (!digits)
    return Fault(text, "is not a whole number.", "عدد درستی نیست.");
  if (yearColumn && digits->size() == 4) digits = digits->substr(2);
  // Leading zeros say nothing about the number.
  const std::size_t sign = digits->front() == '-';
  const std::size_t first = digits->find_first_not_of('0', sign);
  *digits = first == std::string::npos ? "0" : digits->substr(0, sign) + digits->substr(first);
  if (static_cast<int>(digits->size()) > width) return TooLong(text, width);
  return {*digits, {}, {}};
}

// Zero-padded YYYYMMDD: {1403, 7, 1} gives "14030701".
std::string DateKey(const TJalaliDate& date) {
  char key[16];
  std::snprintf(key, sizeof key, "%04d%02d%02d", date.Year, date.Month, date.Day);
  return key;
}

// There are three paths. A date-typed cell holds a serial day number, which JalaliOfSheetDay turns
// into a Jalali day. Eight ASCII digits must name a valid day and are kept as they are. Y/M/D or
// Y-M-D with a four-digit year is checked and rewritten, so "1403-7-1" gives "14030701". Any other
// text comes back unchanged and without a fault.
TStoredCell StoredDate(const TSheetCell& cell) {
  const std::string text = CellText(cell);
  if (cell.Type == TSheetCell::TType::Date) {
    double day = 0;
    std::from_chars(cell.Text.data(), cell.Text.data() + cell.Text.size(), day);
    const std::optional<TJalaliDate> date = JalaliOfSheetDay(day);
    if (!date) return NotADate(text);
    return {DateKey(*date), {}, {}};
  }
  // Y/M/D with a four-digit year, or eight digits: the sheet means a Jalali day.
  std::string ascii = WithAsciiDigits(text);
  std::replace(ascii.begin(), ascii.end(), '-', '/');
  int year = 0, month = 0, day = 0, used = 0;
  if (ascii.size() == 8 && std::all_of(ascii.begin(), ascii.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (!ParseJalaliDate(ascii)) return NotADate(text);
    return {ascii, {}, {}};
  }
  // %n records how many characters were used, and used must equal the length, so no trailing text
  // is accepted. find('/') == 4 rejects "14/7/1", which %4d alone would read as year 14.
  if (std::sscanf(ascii.c_str(), "%4d/%2d/%2d%n", &year, &month, &day, &used) == 3 &&
      used == static_cast<int>(ascii.size()) && ascii.find('/') == 4) {
    const TJalaliDate date{year, month, day};
    if (!ParseJalaliDate(DateKey(date))) return NotADate(text);
    return {DateKey(date), {}, {}};
  }
  return {text, {}, {}};
}

}  // namespace

// The schema is searched first, so a name it knows is never taken from the extra columns.
const TListField* FindSheetField(TListTable table, std::string_view name) {
  if (const TListField* field = FindListField(table, name)) return field;
  for (const TListField& field : ListExtraFields(table))
    if (name == field.Name) return &field;
  return nullptr;
}

// Name and Title both start as the column name. The kind is decided in this order: the schema's
// Persian flag, a date field name, then type 'N' or the schema's TextNumber flag. A numeric field
// at least 10 wide is an Amount (width 12 is an Amount, width 8 a Count), and a numeric column the
// schema lacks is taken as width 12, so it is an Amount. Everything else is Text.
TSheetField SheetFieldOf(TListTable table, std::string_view name, char fileType) {
  const TListField* field = FindSheetField(table, name);
  TSheetField sheet{std::string(name), std::string(name), TSheetKind::Text};
  // When the schema knows the field, its type letter wins over the one the file gives.
  const char type = field ? field->Type : fileType;
  if (field) sheet.Title = Win1256ToPersianUtf8(Utf8ToWin1256(field->Title));
  if (field && field->Persian)
    sheet.Kind = TSheetKind::Persian;
  else if (IsDateField(name))
    sheet.Kind = TSheetKind::Date;
  else if (type == 'N' || (field && field->TextNumber))
    // Ten digits and more are rials; counts, days and rates are narrower.
    sheet.Kind = (field ? field->Width : 12) >= 10 ? TSheetKind::Amount : TSheetKind::Count;
  return sheet;
}

// The character replacements happen first, so a zero-width non-joiner joins the run of blanks
// around it. Spaces, tabs, CR and LF then collapse to one space, and blanks at either end are
// dropped: "  a \t b " gives "a b". Each of these is a single ASCII byte, so the byte loop leaves
// multibyte characters whole.
std::string NormalizedTitle(std::string_view title) {
  std::string text(title);
  ReplaceAll(text, "\u0643", "\u06A9");  // kaf -> keheh
  ReplaceAll(text, "\u064A", "\u06CC");  // yeh -> Farsi yeh
  ReplaceAll(text, "\u0649", "\u06CC");  // alef maksura -> Farsi yeh
  ReplaceAll(text, "\u200C", " ");       // zero-width non-joiner
  std::string normal;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (blank && (normal.empty() || normal.back() == ' ')) continue;
    normal += blank ? ' ' : c;
  }
  if (!normal.empty() && normal.back() == ' ') normal.pop_back();
  return normal;
}

// "14030701" gives "1403/07/01".
std::optional<std::string> SheetDateText(std::string_view stored) {
  if (!ParseJalaliDate(stored)) return std::nullopt;
  return std::string(stored.substr(0, 4)) + '/' + std::string(stored.substr(4, 2)) + '/' +
         std::string(stored.substr(6, 2));
}

// Each kind that cannot take the stored value falls through to the last line. A date that names no
// day, or an amount that Number cannot read, comes back as its code-page text converted to UTF-8.
// Persian fields are always shown as text.
TSheetValue SheetValueOf(const TListTableData& table, int recNo, int column, TSheetKind kind) {
  const std::string_view stored = table.Text(recNo, column);
  switch (kind) {
    case TSheetKind::Persian:
      return {std::nullopt, PersianFieldUtf8(stored)};
    case TSheetKind::Date:
      if (std::optional<std::string> date = SheetDateText(stored)) return {std::nullopt, *date};
      break;
    case TSheetKind::Count:
    case TSheetKind::Amount:
      if (std::optional<int64_t> number = table.Number(recNo, column)) return {number, {}};
      break;
    case TSheetKind::Text:
      break;
  }
  return {std::nullopt, Win1256ToUtf8(stored)};
}

// An empty cell stores nothing and is not a fault. Numbers skip the code-page conversion, since
// StoredNumber yields ASCII digits. Date bytes are converted after StoredDate, which matters for
// the text it keeps as it is. Persian text goes to the code page and then through
// DisplayToIranSystem. The width is checked against the converted bytes.
TStoredCell StoredCellOf(const TSheetCell& cell, TSheetKind kind, int width, bool yearColumn) {
  if (cell.Type == TSheetCell::TType::Empty) return {};
  TStoredCell stored;
  const std::string text = CellText(cell);
  try {
    switch (kind) {
      case TSheetKind::Count:
      case TSheetKind::Amount:
        return StoredNumber(cell, width, yearColumn);
      case TSheetKind::Date:
        stored = StoredDate(cell);
        if (!stored.Ok()) return stored;
        stored.Bytes = Utf8ToWin1256(stored.Bytes);
        break;
      case TSheetKind::Persian:
        stored.Bytes = DisplayToIranSystem(Utf8ToWin1256(text));
        break;
      case TSheetKind::Text:
        stored.Bytes = Utf8ToWin1256(text);
        break;
    }
  } catch (const EWin1256Error& error) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(error.CodePoint()));
    return Fault(text, std::string("has a character the list files cannot hold (") + code + ").",
                 std::string("نویسه‌ای دارد که در فایل لیست جا نمی‌گیرد (") + code + ").");
  }
  if (static_cast<int>(stored.Bytes.size()) > width) return TooLong(text, width);
  return stored;
}
