// Column titles and kinds of the list fields in a sheet, and stored values as cells.
#include "list/sheet_fields.h"

#include <algorithm>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "list/jalali.h"

namespace {

bool IsDateField(std::string_view name) {
  return std::find(std::begin(kWorkerDateFields), std::end(kWorkerDateFields), name) !=
         std::end(kWorkerDateFields);
}

// Replaces every `from` in `text` by `to`.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

const TListField* FindSheetField(TListTable table, std::string_view name) {
  if (const TListField* field = FindListField(table, name)) return field;
  for (const TListField& field : ListExtraFields(table))
    if (name == field.Name) return &field;
  return nullptr;
}

TSheetField SheetFieldOf(TListTable table, std::string_view name, char fileType) {
  const TListField* field = FindSheetField(table, name);
  TSheetField sheet{std::string(name), std::string(name), TSheetKind::Text};
  const char type = field ? field->Type : fileType;
  if (field) sheet.Title = Win1256ToPersianUtf8(Utf8ToWin1256(field->Title));
  if (field && field->Persian)
    sheet.Kind = TSheetKind::Persian;
  else if (IsDateField(name))
    sheet.Kind = TSheetKind::Date;
  else if (type == 'N')
    sheet.Kind = (field ? field->Width : 12) >= 12 ? TSheetKind::Amount : TSheetKind::Count;
  return sheet;
}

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

std::optional<std::string> SheetDateText(std::string_view stored) {
  if (!ParseJalaliDate(stored)) return std::nullopt;
  return std::string(stored.substr(0, 4)) + '/' + std::string(stored.substr(4, 2)) + '/' +
         std::string(stored.substr(6, 2));
}

TSheetValue SheetValueOf(const TListTableData& table, int recNo, int column, TSheetKind kind) {
  const std::string_view stored = table.Text(recNo, column);
  switch (kind) {
    case TSheetKind::Persian:
      return {std::nullopt, Win1256ToPersianUtf8(IranSystemToDisplay(std::string(stored)))};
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
