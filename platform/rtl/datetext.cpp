// Date text: FormatDateTime, DateToStr and StrToDate with the process's short date format and
// separators.
#include <cctype>
#include <ctime>
#include <vector>

#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

namespace {

std::string GShortDateFormat = "yyyy/mm/dd";
char GDateSeparator = '/';
char GTimeSeparator = ':';

std::string Padded(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
  return text;
}

// Read from the C library: the run-time library sits below the OS services and cannot reach
// them, and a year-less date text is the only use.
int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

}  // namespace

std::string ShortDateFormat() { return GShortDateFormat; }
void SetShortDateFormat(std::string_view format) { GShortDateFormat = format; }
char DateSeparator() { return GDateSeparator; }
void SetDateSeparator(char separator) { GDateSeparator = separator; }
char TimeSeparator() { return GTimeSeparator; }
void SetTimeSeparator(char separator) { GTimeSeparator = separator; }

std::string FormatDateTime(std::string_view format, TDateTime value) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
  std::string out;
  bool afterHour = false;  // "m" right after an hour means minutes, as in "hh:mm"
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    while (i + run < format.size() &&
           std::tolower(static_cast<unsigned char>(format[i + run])) == lower)
      ++run;
    switch (lower) {
      case 'y':
        out += run <= 2 ? Padded(year % 100, 2) : Padded(year, 4);
        break;
      case 'm':
        out += afterHour ? Padded(minute, run >= 2 ? 2 : 1) : Padded(month, run >= 2 ? 2 : 1);
        break;
      case 'd':
        out += Padded(day, run >= 2 ? 2 : 1);
        break;
      case 'h':
        out += Padded(hour, run >= 2 ? 2 : 1);
        break;
      case 'n':
        out += Padded(minute, run >= 2 ? 2 : 1);
        break;
      case 's':
        out += Padded(second, run >= 2 ? 2 : 1);
        break;
      case 'z':
        out += Padded(msec, run >= 3 ? 3 : 1);
        break;
      case '\'':
      case '"': {
        const size_t close = format.find(c, i + 1);
        const size_t end = close == std::string_view::npos ? format.size() : close;
        out.append(format.substr(i + 1, end - i - 1));
        i = close == std::string_view::npos ? format.size() : close + 1;
        continue;
      }
      case '/':
        out.append(run, GDateSeparator);
        break;
      case ':':
        out.append(run, GTimeSeparator);
        break;
      default:
        out.append(format.substr(i, run));
        break;
    }
    if (std::isalpha(static_cast<unsigned char>(lower))) afterHour = lower == 'h';
    i += run;
  }
  return out;
}

std::string DateToStr(TDateTime value) { return FormatDateTime(GShortDateFormat, value); }

bool TryStrToDate(std::string_view text, TDateTime& value) {
  // The order of year, month and day as the short date format writes them.
  std::string order;
  for (char c : GShortDateFormat) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((lower == 'y' || lower == 'm' || lower == 'd') && order.find(lower) == std::string::npos)
      order += lower;
  }
  if (order.size() != 3) order = "ymd";

  // Two or three runs of digits separated by the date separator.
  const std::string trimmed = Trim(text);
  std::vector<std::string> parts(1);
  for (char c : trimmed) {
    if (c == GDateSeparator) {
      parts.emplace_back();
    } else if (std::isdigit(static_cast<unsigned char>(c)) && parts.back().size() < 5) {
      parts.back() += c;
    } else {
      return false;
    }
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  for (const std::string& part : parts)
    if (part.empty()) return false;

  // Without a year the numbers are the month and day in the format's order.
  if (parts.size() == 2) order.erase(order.find('y'), 1);
  const int currentYear = CurrentYear();
  int year = currentYear, month = 0, day = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    const int number = std::stoi(parts[k]);
    if (order[k] == 'm') {
      month = number;
    } else if (order[k] == 'd') {
      day = number;
    } else {
      year = number;
      if (parts[k].size() <= 2) {  // two-digit year: the century within 50 years of now
        const int cutoff = currentYear - 50;
        year += cutoff / 100 * 100;
        if (year < cutoff) year += 100;
      }
    }
  }
  return TryEncodeDate(year, month, day, value);
}

TDateTime StrToDate(std::string_view text) {
  TDateTime value;
  if (!TryStrToDate(text, value))
    throw EConvertError(Format("'%s' is not a valid date", text));
  return value;
}
