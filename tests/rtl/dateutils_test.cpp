// The calendar: date-time numbers, time stamps and date text.
#include "platform/rtl/dateutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "platform/rtl/sysutils.h"

namespace {

// Restores the date text settings a test changes.
struct TDateFormatScope {
  // Sets both the short date format and the separator for the length of the scope. The destructor
  // puts back "yyyy/mm/dd" and '/', which the other date text tests expect.
  TDateFormatScope(const char* format, char separator) {
    SetShortDateFormat(format);
    SetDateSeparator(separator);
  }
  ~TDateFormatScope() {
    SetShortDateFormat("yyyy/mm/dd");
    SetDateSeparator('/');
  }
};

TEST(Calendar, Boundaries) {
  // Date-time numbers count days from 30 December 1899 as day 0. Time stamps count 1 January 0001
  // as day 1, so day 0 becomes DateDelta.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1, 1, 1), 1 - DateDelta);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
  EXPECT_EQ(EncodeDate(2024, 1, 1), 45292);
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1, 1, 1)).Date, 1);
  EXPECT_EQ(DateTimeToTimeStamp(0).Date, DateDelta);
}

TEST(Calendar, LeapYears) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
  TDateTime value;
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, value));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, value));
}

TEST(Calendar, EveryDayRoundTrips) {
  int previousWeekDay = DayOfWeek(EncodeDate(1, 1, 1)) - 1;
  EXPECT_EQ(previousWeekDay + 1, 2);  // 1 January 0001 was a Monday
  // 3652059 is the number of days from 1 January 0001 through 31 December 9999. The loop encodes
  // and decodes every day of the calendar and compares the results.
  for (int32_t day = 1; day <= 3652059; ++day) {
    const TDateTime value = TimeStampToDateTime({0, day});
    int y, m, d;
    DecodeDate(value, y, m, d);
    TDateTime again;
    ASSERT_TRUE(TryEncodeDate(y, m, d, again)) << day;
    ASSERT_EQ(again, value) << day;
  }
  int y, m, d;
  DecodeDate(EncodeDate(9999, 12, 31) + 1, y, m, d);
  EXPECT_EQ(y + m + d, 0);  // beyond the calendar every part is 0
}

TEST(Calendar, InvalidPartsRaise) {
  try {
    // 2023 is not a leap year, so 29 February does not exist.
    EncodeDate(2023, 2, 29);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to date encode");
  }
  try {
    // Hours run from 0 to 23, so 24:00 is rejected rather than rolled into the next day.
    EncodeTime(24, 0, 0, 0);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid argument to time encode");
  }
}

TEST(Calendar, TimeOfDay) {
  const TDateTime value = EncodeDate(2024, 3, 1) + EncodeTime(13, 45, 30, 250);
  int h, n, s, z;
  DecodeTime(value, h, n, s, z);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + z, 134530250);
  // DayOfWeek counts Sunday as 1, so Monday is 2.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);  // Monday
  // A time a hair before midnight rounds into the next day, not to 24:00.
  const TTimeStamp stamp = DateTimeToTimeStamp(0.99999999999);
  // 0.99999999999 of a day falls short of midnight by about 0.0009 ms. Rounding to whole
  // milliseconds gives 86400000, which carries into the date and leaves the time at 0.
  EXPECT_EQ(stamp.Date, DateDelta + 1);
  EXPECT_EQ(stamp.Time, 0);
}

TEST(Calendar, DatesBeforeDayZeroCountTheTimeForward) {
  int y, m, d, h, n, s, z;
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, z);
  // The integer part -1 is 29 December 1899. The fraction .25 counts forward from that day's
  // midnight, so the time is 06:00, not 18:00.
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(TimeStampToDateTime(DateTimeToTimeStamp(-1.25)), -1.25);
}

TEST(TimeStamps, MillisecondsRoundTrip) {
  const TTimeStamp stamp = DateTimeToTimeStamp(EncodeDate(2024, 1, 1) + EncodeTime(12, 0, 0, 1));
  const double msecs = TimeStampToMSecs(stamp);
  // 738886 is 45292 + DateDelta, the stamp day of 1 January 2024. 43200001 is twelve hours plus
  // one millisecond.
  EXPECT_EQ(msecs, 738886.0 * MSecsPerDay + 43200001);
  // The extra 0.4 ms rounds away, so the stamp comes back unchanged.
  const TTimeStamp back = MSecsToTimeStamp(msecs + 0.4);
  EXPECT_EQ(back.Date, stamp.Date);
  EXPECT_EQ(back.Time, stamp.Time);
  // Garbage from a file neither overflows nor traps.
  EXPECT_EQ(MSecsToTimeStamp(1e300).Date, 0);
  EXPECT_EQ(DateTimeToTimeStamp(std::nan("")).Date, 0);
}

TEST(DateText, FormatTokens) {
  const TDateTime value = EncodeDate(2024, 1, 5) + EncodeTime(9, 7, 3, 45);
  EXPECT_EQ(FormatDateTime("yyyymmdd", 0), "18991230");
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", value), "2024/01/05 09:07:03.045");
  // Single letters drop leading zeros. "mm" right after an hour token is read as minutes, not the
  // month, which gives 9:07.
  EXPECT_EQ(FormatDateTime("d/m/yy h:mm", value), "5/1/24 9:07");
  // Quoted text is copied as it stands, without its quotes.
  EXPECT_EQ(FormatDateTime("'at' hh", value), "at 09");
  EXPECT_EQ(DateToStr(value), "2024/01/05");
}

TEST(DateText, ReadsInTheShortDateFormat) {
  EXPECT_EQ(StrToDate("2024/01/05"), EncodeDate(2024, 1, 5));
  // Blanks around the text are trimmed, one-digit parts are accepted, and a year such as 1402 is
  // taken as written.
  EXPECT_EQ(StrToDate(" 1402/5/1 "), EncodeDate(1402, 5, 1));
  // These texts are rejected in turn for: month 13, 30 February, empty text, the wrong separator,
  // a fourth part, letters, and an empty part. Each message quotes the text.
  for (const char* text : {"2024/13/01", "2024/02/30", "", "2024-01-05", "2024/01/05/1", "a/b/c",
                           "2024//05"}) {
    try {
      StrToDate(text);
      ADD_FAILURE() << text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid date");
    }
  }
  // Until the end of the test, dates are read and written as day.month.year with '.'.
  TDateFormatScope german("dd.mm.yyyy", '.');
  EXPECT_EQ(StrToDate("05.01.2024"), EncodeDate(2024, 1, 5));
  EXPECT_EQ(DateToStr(EncodeDate(2024, 1, 5)), "05.01.2024");
}

TEST(DateText, ShortFormsUseTheCurrentYear) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int currentYear = local.tm_year + 1900;
  int y, m, d;
  // With two parts the year is left out, so "3/4" reads as month 3, day 4 of the current year, and
  // is compared as 0304.
  DecodeDate(StrToDate("3/4"), y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, currentYear * 10000 + 304);
  // A two-digit year is widened to the year ending in 24 that lies within 50 years of the current
  // one.
  DecodeDate(StrToDate("24/3/4"), y, m, d);
  EXPECT_GT(y, currentYear - 50);
  EXPECT_LE(y, currentYear + 50);
  EXPECT_EQ(y % 100, 24);
}

}  // namespace
