// The year's legal wages: each Jalali year's minimum daily wage and insurable ceiling, the
// years where published figures and real lists agree built in, more added by the user in a
// file of the configuration folder without a new build. No Qt: the caller finds the file
// (WageFilePath) and reads it at start.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

struct TYearWages {
  int64_t MinimumDaily;  // rials
  int64_t Ceiling;       // the most a month's insured wage (DSW_MASH) counts, rials
};

// The ceiling the law derives from the minimum: seven minimum monthly wages of 30 days.
[[nodiscard]] int64_t CeilingOfMinimum(int64_t minimumDaily);

// A month's insurable benefits and insured wage (DSW_MAZ, DSW_MASH) under the year's ceiling,
// as payrolls cut them: the benefits only up to what the ceiling leaves above the monthly wage,
// the insured wage their sum but at most the ceiling. Without the year's wages, no cut.
struct TInsuredPay {
  int64_t Benefits;
  int64_t Covered;
};
[[nodiscard]] TInsuredPay InsuredPayOf(int64_t monthlyWage, int64_t benefits, const TYearWages* wages);

// A line of the user's file that cannot be read: where, in English and in Persian.
class EWageFileError : public std::runtime_error {
public:
  EWageFileError(const std::string& fileName, int line, const std::string& en, const std::string& fa);
  int Line() const { return FLine; }
  const std::string& MessageFa() const { return FMessageFa; }

private:
  int FLine;
  std::string FMessageFa;
};

class TWageTable {
public:
  // The built-in years, 1401 to 1404.
  static TWageTable BuiltIn();

  // The year's wages (four-digit Jalali year), or nullptr when the table lacks it.
  [[nodiscard]] const TYearWages* Of(int year) const;
  void Set(int year, TYearWages wages) { FYears[year] = wages; }

  // Adds the years of a user's file, over the built-in ones of the same year; a missing file
  // adds nothing. The file is plain text, one year a line:
  //   YEAR MINIMUM_DAILY [CEILING]
  // the year in four digits, amounts in whole rials (thousands commas allowed); without a
  // ceiling the law's (CeilingOfMinimum). Blank lines and text from '#' on are ignored.
  // EWageFileError names the first line that is not so; nothing is added then.
  void ReadFile(const std::string& fileName);

private:
  std::map<int, TYearWages> FYears;
};

// Where the user's file is: $XDG_CONFIG_HOME/listeditor/wages.txt, else
// $HOME/.config/listeditor/wages.txt; empty when neither variable is set.
[[nodiscard]] std::string WageFilePath();

// The built-in years and the user's file (WageFilePath): what the editor and dbftool read at
// start. EWageFileError passes.
[[nodiscard]] TWageTable LoadWageTable();
