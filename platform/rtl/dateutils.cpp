// The proleptic Gregorian calendar behind date-time numbers and time stamps.
#include "platform/rtl/dateutils.h"

#include <cmath>

#include "platform/rtl/sysutils.h"

namespace {

constexpr int32_t MaxDayNumber = 3652059;  // 31 December 9999

const int MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                              {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Day number (1 January 0001 = 1) of a valid date.
int32_t DayNumber(int year, int month, int day) {
  int dayOfYear = day;
  for (int m = 1; m < month; ++m) dayOfYear += MonthDays[IsLeapYear(year)][m - 1];
  const int32_t y = year - 1;
  return y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear;
}

bool DayNumberToDate(int32_t dayNumber, int& year, int& month, int& day) {
  if (dayNumber < 1 || dayNumber > MaxDayNumber) {
    year = month = day = 0;
    return false;
  }
  constexpr int32_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
  int32_t t = dayNumber - 1;
  int y = 1 + 400 * (t / D400);
  t %= D400;
  int32_t i = t / D100;
  t %= D100;
  if (i == 4) {  // the last day of a 400-year cycle
    i = 3;
    t += D100;
  }
  y += i * 100 + 4 * (t / D4);
  t %= D4;
  i = t / D1;
  t %= D1;
  if (i == 4) {  // the last day of a leap cycle
    i = 3;
    t += D1;
  }
  y += i;
  int m = 1;
  while (t >= MonthDays[IsLeapYear(y)][m - 1]) t -= MonthDays[IsLeapYear(y)][m++ - 1];
  year = y;
  month = m;
  day = t + 1;
  return true;
}

// Values read from files can be anything; those that do not give a 32-bit day number become
// day 0 rather than an undefined conversion.
bool FitsDayNumber(double days) {
  return std::isfinite(days) && days >= INT32_MIN && days <= INT32_MAX;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  return month >= 1 && month <= 12 ? MonthDays[IsLeapYear(year)][month - 1] : 0;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  value = DayNumber(year, month, day) - DateDelta;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value;
  if (!TryEncodeDate(year, month, day, value))
    throw EConvertError("Invalid argument to date encode");
  return value;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999)
    return false;
  value = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime value;
  if (!TryEncodeTime(hour, minute, second, msec, value))
    throw EConvertError("Invalid argument to time encode");
  return value;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  DayNumberToDate(DateTimeToTimeStamp(value).Date, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  int32_t ms = DateTimeToTimeStamp(value).Time;
  hour = ms / 3600000;
  ms %= 3600000;
  minute = ms / 60000;
  ms %= 60000;
  second = ms / 1000;
  msec = ms % 1000;
}

int DayOfWeek(TDateTime value) {
  const int32_t date = DateTimeToTimeStamp(value).Date;
  return ((date % 7) + 7) % 7 + 1;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  // The day is the integer part towards zero; the time counts forward from that midnight even
  // for dates before day 0, so both parts come from the absolute milliseconds.
  const double ms = std::round(value * MSecsPerDay);
  const double days = std::trunc(ms / MSecsPerDay);
  if (!FitsDayNumber(DateDelta + days)) return TTimeStamp{0, 0};
  TTimeStamp stamp;
  stamp.Date = static_cast<int32_t>(DateDelta + days);
  stamp.Time = static_cast<int32_t>(std::fabs(ms - days * MSecsPerDay));
  return stamp;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  const double date = static_cast<double>(stamp.Date) - DateDelta;
  const double time = static_cast<double>(stamp.Time) / MSecsPerDay;
  return date < 0 ? date - time : date + time;
}

double TimeStampToMSecs(const TTimeStamp& stamp) {
  return static_cast<double>(stamp.Date) * MSecsPerDay + stamp.Time;
}

TTimeStamp MSecsToTimeStamp(double msecs) {
  const double ms = std::round(msecs);
  const double days = std::floor(ms / MSecsPerDay);
  if (!FitsDayNumber(days)) return TTimeStamp{0, 0};
  TTimeStamp stamp;
  stamp.Date = static_cast<int32_t>(days);
  stamp.Time = static_cast<int32_t>(ms - days * MSecsPerDay);
  return stamp;
}
