// Layouts read from and written for sheets, and what the list writer can honour of them.
#include "list/sheet_layout.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <set>
#include <tuple>

#include "list/sheet_fields.h"

namespace {

// What dBase allows a field of each type the list writer writes.
constexpr int kMaxTextWidth = 254;
// FieldFault uses this limit for N fields and kMaxTextWidth for C fields; a width outside 1 to the
// limit is refused, so N(20) passes and N(21) does not.
constexpr int kMaxNumberWidth = 20;
// Counted in bytes, so IsFieldName refuses an 11-character name such as EMPLOYEE_ID.
constexpr std::size_t kMaxNameLength = 10;

// Only ASCII a to z change; bytes of UTF-8 Persian text are at or above 0x80 and pass through
// unchanged, so "dskkar" matches "DSKKAR" without breaking multibyte characters.
std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Case-sensitive: lower-case letters fail, which is why the sheet readers upper-case names first;
// "EMP_1" passes, while "1EMP", "EMP-1" and "_EMP" fail.
bool IsFieldName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength || name[0] < 'A' || name[0] > 'Z') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// "C(10)", "N(12,2)": a field as people write its layout.
std::string Described(const TListColumn& column) {
  // Example: N, width 12, decimals 2 gives "N(12,2)"; zero decimals are left out, so C, width 10
  // gives "C(10)".
  std::string text = std::string(1, column.Type) + "(" + std::to_string(column.Width);
  if (column.Decimals != 0) text += "," + std::to_string(column.Decimals);
  return text + ")";
}

// The whole text must parse: "12" gives 12, while "", " 12", "+12", "12a" or a value beyond int's
// range give nothing; from_chars does accept a leading minus, and FieldFault later refuses a
// negative width.
std::optional<int> Whole(std::string_view text) {
  int value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
  return value;
}

// A whole number the sheet gives as a number or as digits; nothing for anything else.
std::optional<int> WholeNumber(const TSheetCell& cell) {
  // A number cell can carry its text as "12.0", so that suffix is cut to read 12; "12.5" still
  // fails, and ".0" alone is not cut and fails too.
  if (cell.Type != TSheetCell::TType::Number && cell.Type != TSheetCell::TType::Text) return std::nullopt;
  std::string_view text = cell.Text;
  if (text.size() > 2 && text.substr(text.size() - 2) == ".0") text.remove_suffix(2);
  return Whole(text);
}

TLayoutFault Fault(TLayoutPlace place, const std::string& field, const std::string& value, std::string fa,
                   std::string en) {
  return {place, field, value, std::move(fa), std::move(en)};
}

// The fault of one field, if the writer cannot honour it; every list field's text and dates
// need a text field, its numbers may be either.
std::optional<TLayoutFault> FieldFault(TListTable table, const TLayoutField& field) {
  const TListColumn& c = field.Column;
  const std::string value = Described(c);
  auto fault = [&](const std::string& fa, const std::string& en) {
    return Fault(field.Place, c.Name, value, c.Name + ": " + fa, c.Name + ": " + en);
  };
  // Checks run name, type, width, decimals, then kind, and the first failure is returned, so a
  // field reports at most one fault of its own; a bad name quotes the name as the value instead of
  // Described.
  if (!IsFieldName(c.Name))
    return Fault(field.Place, c.Name, c.Name,
                 "«" + c.Name + "» نام ستون dBase نیست: تا 10 حرف لاتین، رقم یا _ "
                 "که با حرف آغاز شود.",
                 "\"" + c.Name + "\" is not a dBase field name: up to 10 letters, digits or _, "
                 "beginning with a letter.");
  const std::string type(1, c.Type);
  if (c.Type != 'C' && c.Type != 'N')
    return fault("نوع «" + type + "» در فایل لیست نوشته نمی‌شود؛ ستون‌های لیست متن (C) یا عدد (N) هستند.",
                 "the type \"" + type + "\" cannot be written; list fields are text (C) or numbers (N).");
  // Examples: C(300) is refused because text fields stop at 254, N(0) is refused, and C(254)
  // passes.
  const int limit = c.Type == 'C' ? kMaxTextWidth : kMaxNumberWidth;
  const std::string most = std::to_string(limit), width = std::to_string(c.Width);
  if (c.Width < 1 || c.Width > limit)
    return fault("ستون " + type + " از 1 تا " + most + " نویسه پهنا دارد، نه " + width + ".",
                 "a " + type + " field is 1 to " + most + " characters wide, not " + width + ".");
  // Decimals are checked after the width, so N(12,2) gets this message rather than a width
  // message.
  if (c.Decimals != 0)
    return fault("مبلغ‌های لیست ریال درست‌اند؛ ستون اعشاردار نوشته نمی‌شود.",
                 "the list's amounts are whole rials; a field with decimals cannot be written.");
  // A field declared N passes only when the sheet field of that name is a Count or an Amount; a
  // number field declared C is not refused here.
  const TSheetKind kind = SheetFieldOf(table, c.Name, c.Type).Kind;
  if (c.Type == 'N' && kind != TSheetKind::Count && kind != TSheetKind::Amount)
    return fault("این ستون متن دارد و ستون عددی (N) آن را نگه نمی‌دارد.",
                 "the field holds text, which a number field (N) cannot hold.");
  return std::nullopt;
}

// Decimals is always 0, which matches FieldFault's refusal of any field with decimals.
TListColumn ColumnOfField(const TListField& field) {
  return {field.Name, field.Type, field.Width, 0};
}

}  // namespace

// Also the word ReadLayoutSheet expects in a layout row's first cell; any table other than Header
// maps to DSKWOR.
std::string LayoutTableWord(TListTable table) { return table == TListTable::Header ? "DSKKAR" : "DSKWOR"; }

std::vector<TListColumn> ColumnsOf(const TListTableData& table) {
  std::vector<TListColumn> columns;
  for (const TListTableData::TColumn& column : table.Columns())
    columns.push_back({column.Name, column.Type, column.Width, column.Decimals});
  return columns;
}

// Base fields come first, then the extra fields, each in ListFields' own order; NewerOnly fields
// are not filtered out.
std::vector<TListColumn> NewestLayout(TListTable table) {
  std::vector<TListColumn> columns;
  for (const TListField& field : ListFields(table)) columns.push_back(ColumnOfField(field));
  for (const TListField& field : ListExtraFields(table)) columns.push_back(ColumnOfField(field));
  return columns;
}

// Example: "out/list.csv" gives "out/list.csvt"; a name without an extension gets ".csvt"
// appended.
std::string CsvtFileName(const std::string& csvFileName) {
  return std::filesystem::path(csvFileName).replace_extension(".csvt").string();
}

// Example: C(10), N(12) and N(6) give "String(10)","Integer64(12)","Integer(6)" with a CRLF at the
// end; N(12,2) gives "Real(12.2)", with a dot where Described uses a comma.
std::string CsvtLine(const std::vector<TListColumn>& columns) {
  std::string line;
  for (const TListColumn& c : columns) {
    if (!line.empty()) line += ',';
    const std::string width = std::to_string(c.Width);
    if (c.Type == 'C')
      line += "\"String(" + width + ")\"";
    else if (c.Type == 'N' && c.Decimals != 0)
      line += "\"Real(" + width + "." + std::to_string(c.Decimals) + ")\"";
    else if (c.Type == 'N')
      // GDAL's Integer is 32 bits: ten digits and more need its 64-bit kind.
      line += std::string(c.Width >= 10 ? "\"Integer64(" : "\"Integer(") + width + ")\"";
    else
      line += c.Type == 'D' ? "\"Date\"" : "\"String\"";
  }
  return line + "\r\n";
}

// Row 0 is passed over as headings; each later row gives one field from columns A to E: table
// word, name, type, width and decimals. A row with a bad table word, type or number is reported
// and skipped, so one sheet can yield both fields and faults.
TLayoutRead ReadLayoutSheet(const TSheet& sheet) {
  TLayoutRead read;
  for (std::size_t r = 1; r < sheet.Rows.size(); ++r) {
    const std::vector<TSheetCell>& cells = sheet.Rows[r];
    const auto empty = [](const TSheetCell& c) { return c.Type == TSheetCell::TType::Empty; };
    // Rows whose cells are all Empty are skipped without a fault, and so is a row with no cells.
    if (std::all_of(cells.begin(), cells.end(), empty)) continue;
    // r counts from 0, while a place's row counts from 1 as sheets show it.
    const TLayoutPlace place{static_cast<int>(r) + 1, -1};
    // Cut as findings quote them: none is any longer when it is right.
    const std::string word = AsciiUpper(Excerpt(sheet.Cell(r, 0).Text));
    const std::string name = AsciiUpper(Excerpt(sheet.Cell(r, 1).Text));
    const std::string type = AsciiUpper(Excerpt(sheet.Cell(r, 2).Text));
    const std::optional<int> width = WholeNumber(sheet.Cell(r, 3));
    const std::optional<int> decimals =
        sheet.Cell(r, 4).Type == TSheetCell::TType::Empty ? 0 : WholeNumber(sheet.Cell(r, 4));
    // This text keeps the user's casing for the message, while word is upper-cased only for the
    // comparison.
    const std::string given = Excerpt(sheet.Cell(r, 0).Text);
    if (word != LayoutTableWord(TListTable::Header) && word != LayoutTableWord(TListTable::Worker)) {
      read.Faults.push_back(Fault({place.Row, 0}, name, given, "جدول «" + given + "» نه DSKKAR است نه DSKWOR.",
                                  "The table \"" + given + "\" is neither DSKKAR nor DSKWOR."));
      continue;
    }
    // Only the type's length is checked here; whether the letter is C or N is left to FieldFault
    // through LayoutFaults.
    if (type.size() != 1 || !width || !decimals) {
      const std::string value = type + " " + Excerpt(sheet.Cell(r, 3).Text) + " " + Excerpt(sheet.Cell(r, 4).Text);
      read.Faults.push_back(Fault(place, name, value,
                                  name + ": نوع یک حرف و طول و اعشار عدد درست است.",
                                  name + ": the type is one letter, the width and decimals whole numbers."));
      continue;
    }
    const bool header = word == LayoutTableWord(TListTable::Header);
    read.Of(header ? TListTable::Header : TListTable::Worker).push_back({{name, type[0], *width, *decimals}, place});
  }
  return read;
}

// Field names come from the sheet's second row (index 1). The layout file must be a single row
// with as many tokens as that row has cells; otherwise one fault about the whole file is returned
// and no field is read.
TLayoutRead ReadCsvt(const TSheet& csvt, const TSheet& sheet, TListTable table) {
  TLayoutRead read;
  const std::size_t count = csvt.Rows.empty() ? 0 : csvt.Rows[0].size();
  const std::size_t columns = sheet.Rows.size() > 1 ? sheet.Rows[1].size() : 0;
  if (csvt.Rows.size() != 1 || count != columns) {
    const std::string types = std::to_string(count), names = std::to_string(columns);
    read.Faults.push_back(Fault({0, -1}, "", types,
                                "فایل ساختار " + types + " ستون دارد و ردیف نام‌های CSV " + names + " ستون.",
                                "The layout file gives " + types + " column types; the CSV's row of field names has " +
                                    names + " columns."));
    return read;
  }
  for (std::size_t c = 0; c < count; ++c) {
    const TLayoutPlace place{1, static_cast<int>(c)};
    const std::string name = AsciiUpper(Excerpt(sheet.Cell(1, c).Text));
    const std::string token = Excerpt(csvt.Cell(0, c).Text);
    // Type(width) or Type(width.decimals); a type without a width gives width 0, refused later.
    const std::size_t open = token.find('(');
    const std::string kind = token.substr(0, open);
    int width = 0, decimals = 0;
    // The size test requires at least one character inside the parentheses. "String(10)" gives
    // width 10; "Real(12.2)" gives 12 and 2; "Integer()" or "Integer(1x)" leave width 0.
    if (open != std::string::npos && token.size() > open + 2 && token.back() == ')') {
      const std::string_view inside(token.data() + open + 1, token.size() - open - 2);
      const std::size_t dot = inside.find('.');
      const std::optional<int> w = Whole(inside.substr(0, dot));
      const std::optional<int> d = dot == std::string_view::npos ? 0 : Whole(inside.substr(dot + 1));
      if (w && d) std::tie(width, decimals) = std::pair(*w, *d);
    }
    char type = '?';
    if (kind == "String") type = 'C';
    // A type that is neither String nor one of these three, such as Date, is refused here. Real
    // keeps its decimals, so Real(12.2) is later refused for them, while Real(12.0) passes.
    if (kind == "Integer" || kind == "Integer64" || kind == "Real") type = 'N';
    if (type == '?') {
      read.Faults.push_back(
          Fault(place, name, token,
                name + ": نوع «" + token + "» در فایل لیست نوشته نمی‌شود؛ ستون‌های لیست متن یا عدد هستند.",
                name + ": the type \"" + token +
                    "\" cannot be written; list fields are text (String) or numbers (Integer)."));
      continue;
    }
    read.Of(table).push_back({{name, type, width, decimals}, place});
  }
  return read;
}

// Each place's row is the column's 1-based position in its table. Names are not upper-cased here,
// unlike the sheet readers.
TLayoutRead ReadListLayout(const TListPair& pair) {
  TLayoutRead read;
  for (const TListTable table : {TListTable::Header, TListTable::Worker}) {
    const std::vector<TListColumn> columns =
        ColumnsOf(table == TListTable::Header ? pair.Header : pair.Worker);
    for (std::size_t i = 0; i < columns.size(); ++i)
      read.Of(table).push_back({columns[i], {static_cast<int>(i) + 1, -1}});
  }
  return read;
}

// Every field is checked even after a fault, so one field can yield both its own fault and a
// repeat fault. The name comparison is exact. A final single fault lists every field that all
// lists need and the layout lacks; fields marked NewerOnly may be absent.
std::vector<TLayoutFault> LayoutFaults(TListTable table, const std::vector<TLayoutField>& fields) {
  std::vector<TLayoutFault> faults;
  std::set<std::string> names;
  for (const TLayoutField& field : fields) {
    if (std::optional<TLayoutFault> fault = FieldFault(table, field)) faults.push_back(std::move(*fault));
    // The first occurrence counts; each later repeat is reported at its own place.
    if (!names.insert(field.Column.Name).second)
      faults.push_back(Fault(field.Place, field.Column.Name, field.Column.Name,
                             field.Column.Name + ": این ستون دو بار در ساختار آمده است.",
                             field.Column.Name + ": the field comes twice in the layout."));
  }
  std::string missing;
  for (const TListField& field : ListFields(table))
    if (!field.NewerOnly && !names.count(field.Name))
      missing += std::string(missing.empty() ? "" : ", ") + field.Name;
  // Row 0 places this fault on the layout as a whole, not on any one row.
  if (!missing.empty())
    faults.push_back(Fault({0, -1}, "", missing, "ساختار ستون‌هایی را که هر لیست دارد ندارد: " + missing + ".",
                           "The layout lacks fields every list has: " + missing + "."));
  return faults;
}
