// The test the worker filter applies to one record: a filter class, an operator and the typed
// value against the record's text. Pure functions on Windows-1256 bytes, so the window's
// filter event stays a thin reader of its controls.
#pragma once

#include <string>
#include <vector>
#include <string_view>

enum TFilterClass { fcText, fcNumber, fcYesNo, fcDate, fcNone };

// The operator captions of a class, in order (Windows-1256 bytes); empty for fcNone.
const std::vector<std::string>& FilterOperators(TFilterClass filterClass);

// The typed value as the filter compares it: trimmed of blanks and control characters, keheh
// replaced by the kaf the decoder produces.
std::string FilterValueOf(std::string_view typed);

// A record's text as the filter compares it: ASCII letters upper-cased.
std::string FilterTextOf(std::string_view text);

// Whether `value` (as FilterValueOf gives it) occurs in a record's text (as FilterTextOf gives
// it): the "contains" condition of the text operators.
bool FilterTextContains(std::string_view value, std::string_view recordText);

// Whether a value typed for a number column of `width` characters is one the column can hold
// (for "between" each bound): a whole number, a sign allowed, of at most that many characters,
// or "~". A value that fails would otherwise compare as some other number, so the filter refuses
// it.
bool FilterNumberFits(int operatorIndex, std::string_view value, int width);

// Whether the record passes. `operatorIndex` is the selected entry of the operator list and
// `operatorText` its trimmed text; `accept` is the answer when the condition does not decide
// (it arrives true from the dataset).
bool FilterAccepts(TFilterClass filterClass, int operatorIndex, std::string_view operatorText,
                   std::string_view value, std::string_view recordText, bool accept);
