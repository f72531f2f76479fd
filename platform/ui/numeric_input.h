// What a grid cell of a numeric field takes while the user types: digits (Persian and
// Arabic-Indic digits as ASCII ones), one sign in front, a decimal point only in a field that
// has decimals, and no more characters than the field's display width. Refusing a key at once
// tells the user where the mistake is; a refusal when the row is left does not.
#pragma once

#include <QString>
#include <QValidator>
#include <functional>

#include "platform/db/fields.h"

// Whether fields of the type hold numbers (and show them at the trailing edge).
bool IsNumericType(TFieldType type);

// Persian (U+06F0-U+06F9) and Arabic-Indic (U+0660-U+0669) digits become ASCII digits.
QString WithAsciiDigits(QString text);

// Whether `text` (ASCII digits) is a number, or the start of one, that `field` can hold.
bool FitsNumberField(const TField& field, const QString& text);

// The cell editor's validator: the field is asked for each time, as the current column moves.
class TNumberValidator : public QValidator {
public:
  explicit TNumberValidator(std::function<const TField*()> field, QObject* parent = nullptr)
      : QValidator(parent), FField(std::move(field)) {}
  State validate(QString& input, int& pos) const override;

private:
  std::function<const TField*()> FField;
};
