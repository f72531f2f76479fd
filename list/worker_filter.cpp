// Comparisons of the worker filter: text, numbers, dates and yes/no, and the range the
// "between" operator takes as two bounds.
#include "list/worker_filter.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "codec/win1256.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

namespace {

constexpr unsigned char kKeheh = 0x98;  // Windows-1256
constexpr unsigned char kKaf = 0xDF;

std::string W(const char* utf8) { return Utf8ToWin1256(utf8); }

// Operator indexes shared by the number and date lists.
enum { opEqual, opGreater, opLess, opGreaterEqual, opLessEqual, opNotEqual, opBetween };
// Indexes of the text list.
enum { opTextEqual, opStartsWith, opContains, opTextNotEqual };

// A whole number with leading blanks and a sign, as wide as the lists' amounts (twelve digits)
// and wider; an empty field counts as 0. Typed values reach here only when they are such a
// number (FilterNumberFits).
int64_t NumberOf(std::string_view text) {
  int64_t value = 0;
  return TryStrToInt64(TrimLeft(text), value) ? value : 0;
}

// Whether `text` is a whole number a column of `width` characters can store.
bool NumberFits(std::string_view text, int width) {
  int64_t value = 0;
  const std::string trimmed = Trim(text);
  return TryStrToInt64(trimmed, value) && std::to_string(value).size() <= static_cast<std::size_t>(width);
}

// A date in the short date format as a day count; anything else is day 0.
int64_t DateOf(std::string_view text) {
  TDateTime value = 0;
  return TryStrToDate(Trim(text), value) ? static_cast<int64_t>(value) : 0;
}

// The bounds of "between": two values separated by blanks or by a "-" that does not start the
// first of them; a single value is both bounds.
std::pair<std::string, std::string> BoundsOf(std::string_view value) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : std::string(value) + ' ') {
    if (static_cast<unsigned char>(c) > ' ') {
      token += c;
    } else if (!token.empty()) {
      if (token != "-") tokens.push_back(token);
      token.clear();
    }
  }
  if (tokens.empty()) return {};
  if (tokens.size() >= 2) return {tokens[0], tokens[1]};
  const std::size_t dash = tokens[0].find('-', 1);
  if (dash == std::string::npos) return {tokens[0], tokens[0]};
  return {tokens[0].substr(0, dash), tokens[0].substr(dash + 1)};
}

template <typename ValueOf>
bool CompareOrdered(int operatorIndex, std::string_view value, std::string_view recordText,
                    bool accept, ValueOf valueOf) {
  const int64_t r = valueOf(recordText);
  if (operatorIndex == opBetween) {
    auto [low, high] = BoundsOf(value);
    return valueOf(low) <= r && r <= valueOf(high);
  }
  const int64_t v = valueOf(value);
  switch (operatorIndex) {
    case opEqual: return r == v;
    case opGreater: return r > v;
    case opLess: return r < v;
    case opGreaterEqual: return r >= v;
    case opLessEqual: return r <= v;
    case opNotEqual: return r != v;
  }
  return accept;
}

bool CompareText(int operatorIndex, std::string_view value, std::string_view recordText,
                 bool accept) {
  const std::string v = FilterTextOf(value);
  switch (operatorIndex) {
    case opTextEqual: return recordText == v;
    case opStartsWith: return recordText.substr(0, v.size()) == v;
    case opContains: return recordText.find(v) != std::string_view::npos;
    case opTextNotEqual: return recordText != v;
  }
  return accept;
}

bool CompareYesNo(int operatorIndex, std::string_view value, std::string_view recordText,
                  bool accept) {
  static const std::string yes = W("بله");
  static const std::string no = W("خير");
  const int64_t r = NumberOf(recordText);
  std::optional<bool> wanted;
  if (value == yes) wanted = true;
  if (value == no) wanted = false;
  if (!wanted) return accept;
  const bool matches = *wanted ? r == 1 : r == 0;
  if (operatorIndex == 0) return matches;
  if (operatorIndex == 1) return !matches;
  return accept;
}

}  // namespace

const std::vector<std::string>& FilterOperators(TFilterClass filterClass) {
  static const std::vector<std::string> text = {"=", W("شروع شود با"), W("حاوي"), "<>"};
  static const std::vector<std::string> ordered = {"=", ">", "<", ">=", "<=", "<>", W("بين")};
  static const std::vector<std::string> yesNo = {"=", "<>"};
  static const std::vector<std::string> none;
  switch (filterClass) {
    case fcText: return text;
    case fcNumber:
    case fcDate: return ordered;
    case fcYesNo: return yesNo;
    case fcNone: return none;
  }
  return none;
}

std::string FilterValueOf(std::string_view typed) {
  std::string value = Trim(typed);
  for (char& c : value)
    if (static_cast<unsigned char>(c) == kKeheh) c = static_cast<char>(kKaf);
  return value;
}

std::string FilterTextOf(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

bool FilterTextContains(std::string_view value, std::string_view recordText) {
  return CompareText(opContains, value, recordText, false);
}

bool FilterNumberFits(int operatorIndex, std::string_view value, int width) {
  if (value == "~") return true;
  if (operatorIndex != opBetween) return NumberFits(value, width);
  auto [low, high] = BoundsOf(value);
  return NumberFits(low, width) && NumberFits(high, width);
}

bool FilterAccepts(TFilterClass filterClass, int operatorIndex, std::string_view operatorText,
                   std::string_view value, std::string_view recordText, bool accept) {
  if (value == "~") {
    if (operatorText == "=") return recordText.empty();
    if (operatorText == "<>") return !recordText.empty();
    return accept;
  }
  switch (filterClass) {
    case fcText: return CompareText(operatorIndex, value, recordText, accept);
    case fcNumber: return CompareOrdered(operatorIndex, value, recordText, accept, NumberOf);
    case fcDate: return CompareOrdered(operatorIndex, value, recordText, accept, DateOf);
    case fcYesNo: return CompareYesNo(operatorIndex, value, recordText, accept);
    case fcNone: return accept;
  }
  return accept;
}
