// The content of one sample monthly list: a workshop and its workers with their pay, made up
// from a fixed seed so that the same settings always give the same list. No files here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What one list is made from.
struct TListSettings {
  uint64_t Seed;
  int Year;   // Persian year, e.g. 1393
  int Month;  // 1..12
  int WorkerCount;
  int64_t MinimumDailyWage;  // rials, the legal minimum of that year
  int64_t MonthlyBenefits;   // rials, covered allowances for a full month (housing, food)
  int64_t ChildAllowance;    // rials, not covered, for a full month
  std::string WorkshopId;    // ten digits
  std::string ListNo;
  std::string WorkshopName;  // Persian texts are UTF-8
  std::string Employer;
  std::string Address;
  std::string Description;
};

// One worker row. Texts are UTF-8; dates are eight digits (yyyymmdd) or empty; amounts in rials.
struct TSampleWorker {
  std::string InsuranceNo;  // eight digits
  std::string FirstName, LastName, FatherName;
  std::string IdNo, IdPlace, IssueDate, BirthDate;
  std::string Sex, Nationality, Occupation, JobCode, NationalCode;
  std::string StartDate, EndDate;
  int Days = 0;
  int64_t Daily = 0;     // DSW_ROOZ
  int64_t Monthly = 0;   // DSW_MAH = Daily x Days
  int64_t Benefits = 0;  // DSW_MAZ
  int64_t Covered = 0;   // DSW_MASH = Monthly + Benefits
  int64_t Total = 0;     // DSW_TOTL = Covered + what is not covered
  int64_t Share = 0;     // DSW_BIME = 7% of Covered
};

// The header row's totals, all derived from the workers.
struct TListTotals {
  int Count = 0;
  int64_t Days = 0, Daily = 0, Monthly = 0, Benefits = 0, Covered = 0, Total = 0, Share = 0;
  int64_t EmployerShare = 0;      // 20% of Covered
  int64_t UnemploymentShare = 0;  // 3% of Covered
};

struct TSampleList {
  TListSettings Settings;
  std::vector<TSampleWorker> Workers;
  TListTotals Totals;
};

// Percentages of the covered pay: worker, employer, unemployment insurance.
inline constexpr int kWorkerRate = 7;
inline constexpr int kEmployerRate = 20;
inline constexpr int kUnemploymentRate = 3;

[[nodiscard]] TSampleList MakeSampleList(const TListSettings& settings);

// Days of a month of the Persian calendar in a common year.
[[nodiscard]] int PersianMonthDays(int month);
