// The run-time library's calendar: date-time numbers, their encoding and decoding, time stamps,
// and date text in the process's short date format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Days since 30 December 1899 (day 0); the fraction is the time of day. Dates before day 0
// are negative with the time still counted forward from midnight (-1.25 = 29 Dec 1899 06:00).
using TDateTime = double;

// Day numbers count from 1 January 0001 = day 1; DateDelta is day 0 of TDateTime in them.
inline constexpr int32_t DateDelta = 693594;
inline constexpr int32_t MSecsPerDay = 86400000;

// Years 1..9999 of the proleptic Gregorian calendar.
bool IsLeapYear(int year);
// 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// Raise EConvertError "Invalid argument to date encode" / "Invalid argument to time encode".
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value);
// Outside 1 Jan 0001 .. 31 Dec 9999 every part is 0.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
// Milliseconds are rounded to the nearest one; a value that rounds to midnight gives 0:0:0.0.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

struct TTimeStamp {
  int32_t Time;  // milliseconds since midnight
  int32_t Date;  // day number, 1 January 0001 = 1
};
// Rounds to the nearest millisecond. A value whose day number does not fit 32 bits (or NaN)
// gives {0, 0}, as does such a millisecond count below.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);
// Time-stamp milliseconds: Date * MSecsPerDay + Time, as a double (level-7 time stamps).
double TimeStampToMSecs(const TTimeStamp& stamp);
// Rounds to the nearest millisecond first.
TTimeStamp MSecsToTimeStamp(double msecs);

// ---- Date text ------------------------------------------------------------------------------

// Process settings. ShortDateFormat default "yyyy/mm/dd" and DateSeparator default '/', as a
// Persian desktop uses; in a format '/' stands for DateSeparator(), ':' for TimeSeparator().
std::string ShortDateFormat();
void SetShortDateFormat(std::string_view format);
char DateSeparator();
void SetDateSeparator(char separator);
char TimeSeparator();  // default ':'
void SetTimeSeparator(char separator);

// Format tokens (case-insensitive): yyyy yy m mm d dd h hh n nn s ss z zzz, "/" ":",
// text in '...' or "..." kept literally, any other character copied.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string DateToStr(TDateTime value);  // FormatDateTime(ShortDateFormat(), value)

// Reads up to three numbers separated by DateSeparator() in the order of ShortDateFormat()'s
// y, m and d; surrounding blanks allowed. Two numbers mean the current year; a year below 100
// is put into the century window of 50 years around the current year. Failure:
// EConvertError "'<text>' is not a valid date".
TDateTime StrToDate(std::string_view text);
bool TryStrToDate(std::string_view text, TDateTime& value);
