// The national code (کد ملی) check: ten digits whose last is a check digit over the first nine.
// Pure functions.
#pragma once

#include <string_view>

enum class TNationalCode {
  Valid,
  Empty,
  Padded,       // 8 or 9 digits that are valid once left-padded with zeros, as many programs do
  Placeholder,  // ten equal digits: the arithmetic holds, but no one has such a code
  Malformed,    // not 8 to 10 ASCII digits
  WrongCheckDigit,
};

// Blanks and NULs around the code are padding and ignored.
[[nodiscard]] TNationalCode CheckNationalCode(std::string_view code);
