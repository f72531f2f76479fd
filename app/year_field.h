// The list's year column (DSK_YY, DSW_YY) as a clerk reads it: the file keeps the year's last
// two digits (4 for 1404), the grid shows and takes the four digits they mean. GUI thread only.
#pragma once

#include <string>

class TField;

// Shows the field's two stored digits as the four-digit year and stores a typed four-digit
// year (or its two last digits) as those two digits; refuses any other year with a message.
void BindListYear(TField& field);

// Whether the list field of that name is a year column.
bool IsListYearField(const std::string& fieldName);
// The characters a year is typed in.
inline constexpr int kListYearWidth = 4;
