// Jalali (Persian solar hijri) calendar facts the list rules need, from ICU's Persian
// calendar rather than arithmetic of our own. Any thread.
#pragma once

#include <optional>
#include <string_view>

struct TJalaliDate {
  int Year, Month, Day;
  int Key() const { return Year * 10000 + Month * 100 + Day; }  // orders dates as YYYYMMDD
};

// Days of a month (1..12) of a Jalali year; 0 for a month outside 1..12.
[[nodiscard]] int JalaliMonthDays(int year, int month);
// Whether the twelfth month of the year has 30 days.
[[nodiscard]] bool IsJalaliLeapYear(int year);
// Eight ASCII digits YYYYMMDD naming a day that exists; nothing otherwise.
[[nodiscard]] std::optional<TJalaliDate> ParseJalaliDate(std::string_view text);
// The Jalali day of a spreadsheet's day number (days since 1899-12-30, the time of day ignored),
// through ICU; nothing for a number outside the years 1..9999.
[[nodiscard]] std::optional<TJalaliDate> JalaliOfSheetDay(double dayNumber);
// The month's Persian name (1 -> «فروردین»), UTF-8 with the Persian keheh and yeh; empty for a
// month outside 1..12.
[[nodiscard]] const char* JalaliMonthName(int month);
// The four-digit year a list's two-digit year means (1404 -> 4): 1400 and later below 50.
[[nodiscard]] int ListYear(int twoDigitYear);
