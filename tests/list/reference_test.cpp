// The national code check digit and the Jalali month lengths against independent
// implementations (persian-tools, jalaali-js), through the reference file their generator
// wrote (tools/listrefs/make_reference.js).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "list/jalali.h"
#include "list/national_code.h"

namespace {

// A text file of lines "month year month days" and "code digits 0-or-1", read by both tests.
const char* kReference = LB_SOURCE_DIR "/tests/fixtures/list/reference.txt";

// Lines of another kind, or lines that fail to parse, are skipped; the final count of 201 years of
// 12 months shows none was lost. A year is leap exactly when its twelfth month has 30 days.
TEST(ReferenceTest, MonthLengthsAndLeapYearsAgreeWithJalaaliJs) {
  std::ifstream in(kReference);
  ASSERT_TRUE(in) << kReference;
  int months = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind;
    int year = 0, month = 0, days = 0;
    if (!(fields >> kind >> year >> month >> days) || kind != "month") continue;
    ++months;
    EXPECT_EQ(JalaliMonthDays(year, month), days) << year << "/" << month;
    if (month == 12) EXPECT_EQ(IsJalaliLeapYear(year), days == 30) << year;
  }
  EXPECT_EQ(months, 201 * 12);
}

TEST(ReferenceTest, CheckDigitAgreesWithPersianTools) {
  std::ifstream in(kReference);
  ASSERT_TRUE(in) << kReference;
  int codes = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind, code;
    int valid = 0;
    if (!(fields >> kind >> code >> valid) || kind != "code") continue;
    ++codes;
    // Only Valid counts as valid, so Padded, Placeholder and the other outcomes must all match a
    // reference 0.
    EXPECT_EQ(CheckNationalCode(code) == TNationalCode::Valid, valid == 1) << code;
  }
  EXPECT_EQ(codes, 4000);
}

// Eight digits count as a wrong check digit, while seven or eleven are malformed; 1111111111 and
// 0000000000 are placeholders.
TEST(NationalCodeTest, FormsOtherThanTenDigits) {
  const struct {
    const char* Code;
    TNationalCode Expected;
  } cases[] = {
      {"", TNationalCode::Empty},
      {"   ", TNationalCode::Empty},
      {"0499370899", TNationalCode::Valid},
      {"499370899 ", TNationalCode::Padded},  // zero-padded: 0499370899
      {"49937089", TNationalCode::WrongCheckDigit},
      {"1111111111", TNationalCode::Placeholder},
      {"0000000000", TNationalCode::Placeholder},
      {"0499370898", TNationalCode::WrongCheckDigit},
      {"04993708x9", TNationalCode::Malformed},
      {"1234567", TNationalCode::Malformed},
      {"04993708991", TNationalCode::Malformed},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckNationalCode(c.Code), c.Expected) << '"' << c.Code << '"';
}

// Dates are eight digits (year, month and day) with no separators. Day 0, month 13 and seven
// digits are refused, and the two-digit list years 4 and 93 read as 1404 and 1393.
TEST(JalaliTest, DatesOfTheLists) {
  EXPECT_TRUE(ParseJalaliDate("14030701"));
  EXPECT_TRUE(ParseJalaliDate("14031230"));   // 1403 is a leap year
  EXPECT_FALSE(ParseJalaliDate("14041230"));  // 1404 is not
  EXPECT_FALSE(ParseJalaliDate("14030731"));  // months 7-11 have 30 days
  EXPECT_FALSE(ParseJalaliDate("14031301"));
  EXPECT_FALSE(ParseJalaliDate("14030700"));
  EXPECT_FALSE(ParseJalaliDate("1403/7/1"));
  EXPECT_FALSE(ParseJalaliDate("1403070"));
  EXPECT_EQ(ListYear(4), 1404);
  EXPECT_EQ(ListYear(93), 1393);
}

}  // namespace
