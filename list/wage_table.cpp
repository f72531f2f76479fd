// The built-in wage years and the user's wage file.
#include "list/wage_table.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Minimum daily wages in rials of the years two sources agree on; the ceilings follow.
constexpr std::pair<int, int64_t> kBuiltInMinimums[] = {
    {1401, 1'393'250}, {1402, 1'769'428}, {1403, 2'388'728}, {1404, 3'463'656}};

// Digits with thousands commas as a positive amount; nothing otherwise.
bool ParseAmount(const std::string& text, int64_t& value) {
  // Commas are dropped wherever they stand, so "1,393,250" reads as 1393250. Any other character
  // refuses the text, a sign or a blank included.
  std::string digits;
  for (const char c : text) {
    if (c == ',') continue;
    if (c < '0' || c > '9') return false;
    digits += c;
  }
  // At most 15 digits keep std::stoll inside int64_t, so it cannot throw on overflow. The value
  // must also be above zero, so "0" is refused.
  if (digits.empty() || digits.size() > 15) return false;
  value = std::stoll(digits);
  return value > 0;
}

}  // namespace

// Seven months of 30 days is 210 days: 1,393,250 x 210 = 292,582,500 rials.
int64_t CeilingOfMinimum(int64_t minimumDaily) { return minimumDaily * 30 * 7; }

// Take a ceiling of 100. A wage of 80 with benefits 30 gives {20, 100}. A wage of 120 with
// benefits 10 gives {0, 100}, because the max keeps the cut benefits from going negative.
TInsuredPay InsuredPayOf(int64_t monthlyWage, int64_t benefits, const TYearWages* wages) {
  if (!wages || monthlyWage + benefits <= wages->Ceiling) return {benefits, monthlyWage + benefits};
  return {std::max<int64_t>(0, std::min(benefits, wages->Ceiling - monthlyWage)), wages->Ceiling};
}

EWageFileError::EWageFileError(const std::string& fileName, int line, const std::string& en,
                               const std::string& fa)
    : std::runtime_error(fileName + " line " + std::to_string(line) + ": " + en),
      FLine(line),
      FMessageFa("فایل " + fileName + " سطر " + std::to_string(line) + ": " + fa) {}

TWageTable TWageTable::BuiltIn() {
  TWageTable table;
  for (const auto& [year, minimum] : kBuiltInMinimums) table.Set(year, {minimum, CeilingOfMinimum(minimum)});
  return table;
}

const TYearWages* TWageTable::Of(int year) const {
  const auto found = FYears.find(year);
  return found == FYears.end() ? nullptr : &found->second;
}

void TWageTable::ReadFile(const std::string& fileName) {
  std::ifstream in(fileName);
  if (!in) return;
  // Years gather in a local map and join FYears only after every line has passed. A throw
  // therefore leaves the table as it was.
  std::map<int, TYearWages> read;
  std::string line;
  // Every line read is counted, blank and comment lines included, so an error names the line an
  // editor shows.
  for (int number = 1; std::getline(in, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::vector<std::string> parts;
    for (std::string word; words >> word;) parts.push_back(word);
    if (parts.empty()) continue;
    auto fault = [&](const std::string& en, const std::string& fa) {
      return EWageFileError(fileName, number, en, fa);
    };
    if (parts.size() > 3)
      throw fault("expected YEAR MINIMUM_DAILY [CEILING], not " + std::to_string(parts.size()) + " values.",
                  "باید «سال حداقل‌دستمزدروزانه [سقف]» باشد، نه " + std::to_string(parts.size()) + " مقدار.");
    int64_t year = 0;
    if (parts[0].size() != 4 || !ParseAmount(parts[0], year))
      throw fault("\"" + parts[0] + "\" is not a four-digit year.",
                  "«" + parts[0] + "» سال چهاررقمی نیست.");
    int64_t minimum = 0;
    if (parts.size() < 2 || !ParseAmount(parts[1], minimum))
      throw fault("the minimum daily wage is missing or not an amount of rials.",
                  "حداقل دستمزد روزانه نیامده یا مبلغ درستی به ریال نیست.");
    int64_t ceiling = CeilingOfMinimum(minimum);
    if (parts.size() == 3 && !ParseAmount(parts[2], ceiling))
      throw fault("\"" + parts[2] + "\" is not an amount of rials for the ceiling.",
                  "«" + parts[2] + "» مبلغ درستی به ریال برای سقف نیست.");
    // A year given twice in the file is an error. A year the table already holds, such as a
    // built-in one, is simply replaced at the merge.
    if (read.count(static_cast<int>(year)))
      throw fault("the year " + parts[0] + " is given twice.", "سال " + parts[0] + " دو بار آمده است.");
    read[static_cast<int>(year)] = {minimum, ceiling};
  }
  for (const auto& [year, wages] : read) FYears[year] = wages;
}

std::string WageFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME wins only when it is set and non-empty. An empty result makes LoadWageTable
  // skip the file.
  if (config && *config) return std::string(config) + "/listeditor/wages.txt";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/listeditor/wages.txt";
  return {};
}

TWageTable LoadWageTable() {
  // The built-in years go in first, so the user's file overrides any year it repeats.
  TWageTable table = TWageTable::BuiltIn();
  const std::string path = WageFilePath();
  if (!path.empty()) table.ReadFile(path);
  return table;
}
