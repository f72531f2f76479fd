// Typing rules of numeric cells.
#include "platform/ui/numeric_input.h"

#include "platform/db/dataset.h"

namespace {

// Only these four types take a decimal point. Integer, word, large-integer and auto-increment
// fields refuse it.
bool HasDecimals(const TField& field) {
  switch (field.DataType()) {
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: return true;
    default: return false;
  }
}

// Digits after the point the table keeps; 0 when it does not say.
int Decimals(const TField& field) {
  // The precision comes from the table's field definition, found by field name. A field with no
  // dataset, or one missing from the definitions, gives 0, which FitsNumberField reads as no limit
  // on digits.
  if (TDataSet* dataSet = field.DataSet())
    if (const TFieldDef* def = dataSet->FieldDefs().FindDef(field.FieldName()))
      return def->Precision;
  return 0;
}

}  // namespace

bool IsNumericType(TFieldType type) {
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc: case ftLargeint: case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

QString WithAsciiDigits(QString text) {
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    // Each digit maps by its offset from its script's zero. For example, U+06F5 becomes '5'.
    if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u'0' + (u - 0x06F0));
    else if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
  }
  return text;
}

bool FitsNumberField(const TField& field, const QString& text) {
  // The display width counts the sign and the point too.
  if (text.size() > field.DisplayWidth()) return false;
  const bool decimals = HasDecimals(field);
  const int kept = Decimals(field);
  int point = -1;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= '0' && c <= '9') continue;
    if ((c == '-' || c == '+') && i == 0) continue;
    if (c == '.' && decimals && point < 0) {
      point = i;
      continue;
    }
    return false;
  }
  // For example, with 2 decimals kept, "12.345" has its point at 2 and 6-2-1 = 3 digits after it,
  // so it is refused; "12.3" leaves 1 and fits.
  return point < 0 || kept == 0 || text.size() - point - 1 <= kept;
}

QValidator::State TNumberValidator::validate(QString& input, int&) const {
  const TField* field = FField();
  // The input is rewritten in place, so the editor shows ASCII digits. Empty text, a lone sign or
  // a trailing point counts as Acceptable, since a number's start fits.
  if (!field || !IsNumericType(field->DataType())) return Acceptable;
  input = WithAsciiDigits(input);
  return FitsNumberField(*field, input) ? Acceptable : Invalid;
}
