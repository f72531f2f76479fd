// Makes up the workers of a sample list: names, identity data, dates and pay that follow the
// rules of a contribution list, and the header totals summed from them.
#include "tools/listsamples/sample_list.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string_view>

#include "tools/listsamples/sample_words.h"

namespace {

// splitmix64: the same numbers on every compiler and library, unlike the standard
// distributions, so the generated files never change.
class TSampleRandom {
 public:
  explicit TSampleRandom(uint64_t seed) : FState(seed) {}

  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [low, high].
  int Between(int low, int high) {
    return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1));
  }
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  template <class List>
  const auto& Pick(const List& list) {
    return list[Next() % std::size(list)];
  }

 private:
  uint64_t FState;
};

std::string DateText(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
  return text;
}

std::string Digits(TSampleRandom& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random.Between(0, 9));
  return text;
}

// A national code: nine digits and the check digit the registry computes from them.
std::string NationalCode(TSampleRandom& random) {
  static constexpr std::string_view kCityPrefixes[] = {"001", "002", "003", "004", "005",
                                                       "006", "007", "127", "128", "228",
                                                       "229", "136", "137", "421"};
  std::string code(random.Pick(kCityPrefixes));
  code += Digits(random, 6);
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += (code[i] - '0') * (10 - i);
  int remainder = sum % 11;
  code += static_cast<char>('0' + (remainder < 2 ? remainder : 11 - remainder));
  return code;
}

// Draws until `make` gives a value not used before in this list.
template <class Make>
std::string Unique(std::set<std::string>& used, Make make) {
  for (;;) {
    std::string value = make();
    if (used.insert(value).second) return value;
  }
}

int64_t Percent(int64_t amount, int percent) { return (amount * percent + 50) / 100; }

TSampleWorker MakeWorker(TSampleRandom& random, const TListSettings& settings, int index,
                         std::set<std::string>& usedNumbers) {
  using namespace sample_words;
  TSampleWorker w;
  const bool female = random.Chance(20);
  w.InsuranceNo =
      Unique(usedNumbers, [&] { return std::to_string(random.Between(10000000, 99999999)); });
  w.NationalCode = Unique(usedNumbers, [&] { return NationalCode(random); });
  w.FirstName = female ? random.Pick(kFemaleNames) : random.Pick(kMaleNames);
  w.LastName = random.Pick(kSurnames);
  w.FatherName = random.Pick(kFatherNames);
  w.Sex = female ? kFemale : kMale;
  w.Nationality = kIranian;
  w.IdPlace = random.Pick(kPlaces);

  const int birthYear = random.Between(settings.Year - 52, settings.Year - 20);
  const int birthMonth = random.Between(1, 12);
  const int birthDay = random.Between(1, 29);
  w.BirthDate = DateText(birthYear, birthMonth, birthDay);
  const int issueMonth = std::min(12, birthMonth + random.Between(0, 2));
  const int issueDay =
      issueMonth == birthMonth ? random.Between(birthDay, 29) : random.Between(1, 29);
  w.IssueDate = DateText(birthYear, issueMonth, issueDay);
  // Booklets issued since 1368 carry the national code as their number.
  w.IdNo = birthYear >= 1368 ? w.NationalCode : std::to_string(random.Between(1, 9999));

  const TOccupation& job = random.Pick(kOccupations);
  w.Occupation = job.Title;
  w.JobCode = job.JobCode;

  // Most worked the whole month; a few joined or left during it.
  const int monthDays = PersianMonthDays(settings.Month);
  w.StartDate = DateText(random.Between(settings.Year - 12, settings.Year - 1),
                         random.Between(1, 12), random.Between(1, 29));
  w.Days = monthDays;
  if (index % 9 == 4) {
    const int day = random.Between(2, 25);
    w.StartDate = DateText(settings.Year, settings.Month, day);
    w.Days = monthDays - day + 1;
  } else if (index % 11 == 7) {
    const int day = random.Between(5, monthDays - 2);
    w.EndDate = DateText(settings.Year, settings.Month, day);
    w.Days = day;
  }

  // Daily wages are paid in whole hundreds of rials.
  const int64_t daily =
      settings.MinimumDailyWage * job.WageFactor / 100 + random.Between(0, 40) * 1000;
  w.Daily = (daily + 99) / 100 * 100;
  w.Monthly = w.Daily * w.Days;
  w.Benefits = settings.MonthlyBenefits * w.Days / monthDays;
  w.Covered = w.Monthly + w.Benefits;
  const int64_t children = random.Chance(40) ? random.Between(1, 3) : 0;
  w.Total = w.Covered + children * settings.ChildAllowance * w.Days / monthDays;
  w.Share = Percent(w.Covered, kWorkerRate);
  return w;
}

TListTotals SumUp(const std::vector<TSampleWorker>& workers) {
  TListTotals t;
  t.Count = static_cast<int>(workers.size());
  for (const TSampleWorker& w : workers) {
    t.Days += w.Days;
    t.Daily += w.Daily;
    t.Monthly += w.Monthly;
    t.Benefits += w.Benefits;
    t.Covered += w.Covered;
    t.Total += w.Total;
    t.Share += w.Share;
  }
  t.EmployerShare = Percent(t.Covered, kEmployerRate);
  t.UnemploymentShare = Percent(t.Covered, kUnemploymentRate);
  return t;
}

}  // namespace

int PersianMonthDays(int month) { return month <= 6 ? 31 : month <= 11 ? 30 : 29; }

TSampleList MakeSampleList(const TListSettings& settings) {
  TSampleList list{settings, {}, {}};
  TSampleRandom random(settings.Seed);
  std::set<std::string> usedNumbers;
  for (int i = 0; i < settings.WorkerCount; ++i)
    list.Workers.push_back(MakeWorker(random, settings, i, usedNumbers));
  list.Totals = SumUp(list.Workers);
  return list;
}
