// Month lengths from ICU's Persian calendar, asked once per year and remembered: the checker
// asks for every date of every worker.
#include "list/jalali.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

// Only years 1000 to 1999 are remembered, in a fixed array of 1000 slots; any other year goes to
// ICU on every call.
constexpr int kFirstCachedYear = 1000;
constexpr int kLastCachedYear = 1999;

// The twelfth month's length straight from ICU.
int LastMonthDaysFromIcu(int year) {
  UErrorCode status = U_ZERO_ERROR;
  // One calendar per thread, built on that thread's first call, so no two threads ever share an
  // ICU calendar; if building it failed, the pointer stays null for that thread and every call
  // answers 29.
  thread_local std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(icu::Locale("fa_IR@calendar=persian"), status));
  if (!calendar) return 29;
  // Clearing drops the fields left by the previous year asked, and month 11 is the twelfth month
  // because ICU counts months from 0.
  calendar->clear();
  calendar->set(year, 11, 1);
  // The status is reset so that only this query decides between ICU's answer and the fallback of
  // 29.
  status = U_ZERO_ERROR;
  const int32_t days = calendar->getActualMaximum(UCAL_DAY_OF_MONTH, status);
  return U_SUCCESS(status) ? days : 29;
}

int LastMonthDays(int year) {
  if (year < kFirstCachedYear || year > kLastCachedYear) return LastMonthDaysFromIcu(year);
  // 0: not asked yet. Racing threads store the same answer.
  static std::array<std::atomic<int8_t>, kLastCachedYear - kFirstCachedYear + 1> cache{};
  std::atomic<int8_t>& slot = cache[year - kFirstCachedYear];
  // Relaxed order is enough because each slot is a single value on its own, and a stored answer
  // (29 or 30) is never 0, so once stored it is never asked for again.
  int8_t days = slot.load(std::memory_order_relaxed);
  if (days == 0) {
    days = static_cast<int8_t>(LastMonthDaysFromIcu(year));
    slot.store(days, std::memory_order_relaxed);
  }
  return days;
}

}  // namespace

// Only the twelfth month depends on the year: months 1 to 6 have 31 days and months 7 to 11 have
// 30, so JalaliMonthDays(y, 7) is 30 for any year.
int JalaliMonthDays(int year, int month) {
  if (month < 1 || month > 12) return 0;
  if (month <= 6) return 31;
  if (month <= 11) return 30;
  return LastMonthDays(year);
}

// If ICU fails, the fallback of 29 days makes the year count as not leap.
bool IsJalaliLeapYear(int year) { return LastMonthDays(year) == 30; }

// The text must be exactly eight ASCII digits: "14040631" gives 1404/6/31, but "14040731" fails
// because month 7 has 30 days; a month of 00 or 13 gets 0 days, so every day fails, and year 0000
// is refused.
std::optional<TJalaliDate> ParseJalaliDate(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  int digits[8];
  for (int i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    digits[i] = text[i] - '0';
  }
  const TJalaliDate date{digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                         digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]};
  if (date.Year < 1 || date.Day < 1 || date.Day > JalaliMonthDays(date.Year, date.Month))
    return std::nullopt;
  return date;
}

const char* JalaliMonthName(int month) {
  static constexpr const char* kNames[] = {"فروردین", "اردیبهشت", "خرداد", "تیر",
                                           "مرداد",   "شهریور",   "مهر",   "آبان",
                                           "آذر",     "دی",       "بهمن",  "اسفند"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

// For example 4 gives 1404, 49 gives 1449, 50 gives 1350 and 99 gives 1399.
int ListYear(int twoDigitYear) { return twoDigitYear < 50 ? 1400 + twoDigitYear : 1300 + twoDigitYear; }

std::optional<TJalaliDate> JalaliOfSheetDay(double dayNumber) {
  // Day 25569 is 1970-01-01, where ICU counts from; days 1..2958465 are 1900 to 9999.
  if (!(dayNumber >= 1 && dayNumber < 2958466)) return std::nullopt;
  // The floor drops the time of day, and subtracting 25569 gives days since 1970-01-01, ICU's
  // zero; for example 25569.75 becomes 0, which is 1970-01-01. The negated test above also refuses
  // NaN.
  const double days = std::floor(dayNumber) - 25569;
  UErrorCode status = U_ZERO_ERROR;
  // The calendar runs in GMT, so no local zone offset can move a midnight onto the previous day.
  thread_local std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(
      icu::TimeZone::getGMT()->clone(), icu::Locale("fa_IR@calendar=persian"), status));
  if (!calendar) return std::nullopt;
  status = U_ZERO_ERROR;
  calendar->setTime(days * U_MILLIS_PER_DAY, status);
  // The extended year is the year as one signed number, and the month gets +1 because ICU counts
  // from 0; status collects errors across the three gets, so any single failure answers nothing.
  const TJalaliDate date{calendar->get(UCAL_EXTENDED_YEAR, status), calendar->get(UCAL_MONTH, status) + 1,
                         calendar->get(UCAL_DATE, status)};
  if (U_FAILURE(status)) return std::nullopt;
  return date;
}
