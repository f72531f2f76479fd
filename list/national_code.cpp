// d1..d10: s = sum of di * (11 - i) over i = 1..9, r = s mod 11; valid when d10 = r for r < 2
// and d10 = 11 - r otherwise.
#include "list/national_code.h"

#include <algorithm>
#include <string>

namespace {

bool CheckDigitHolds(const std::string& code) {
  int sum = 0;
  // Weights run 10 down to 2: 123456789 sums to 210, r = 1, so 1234567891 passes.
  for (int i = 0; i < 9; ++i) sum += (code[i] - '0') * (10 - i);
  const int r = sum % 11;
  return code[9] - '0' == (r < 2 ? r : 11 - r);
}

}  // namespace

TNationalCode CheckNationalCode(std::string_view code) {
  // A two-character view keeps the NUL in the set; the bare literal would end before it.
  const std::size_t first = code.find_first_not_of(std::string_view(" \0", 2));
  if (first == std::string_view::npos) return TNationalCode::Empty;
  code = code.substr(first, code.find_last_not_of(std::string_view(" \0", 2)) - first + 1);
  if (code.size() < 8 || code.size() > 10 ||
      !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return TNationalCode::Malformed;
  // Eight or nine digits are checked as ten: 12345678 as 0012345678.
  const std::string padded = std::string(10 - code.size(), '0') + std::string(code);
  if (!CheckDigitHolds(padded)) return TNationalCode::WrongCheckDigit;
  // A short code must pass the check first, so one that fails is WrongCheckDigit, not Padded.
  if (code.size() < 10) return TNationalCode::Padded;
  if (std::all_of(padded.begin(), padded.end(), [&](char c) { return c == padded[0]; }))
    return TNationalCode::Placeholder;
  return TNationalCode::Valid;
}
