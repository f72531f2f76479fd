// listsamples: writes the two sample list-file pairs the editor opens out of the box, one of
// each schema version, into <folder>/newer and <folder>/older. Same files on every run.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tools/listsamples/sample_list.h"
#include "tools/listsamples/sample_tables.h"

namespace {

struct TSamplePair {
  const char* Folder;
  const char* Suffix;  // month and year as in the file names the organisation's program uses
  TListSchema Schema;
  TStampDate Written;  // the fifth of the following month
  TListSettings Settings;
};

const TSamplePair kPairs[] = {
    {"newer",
     "0593",
     TListSchema::Newer,
     {2014, 8, 27},
     {.Seed = 0x0593,
      .Year = 1393,
      .Month = 5,
      .WorkerCount = 36,
      .MinimumDailyWage = 202999,
      .MonthlyBenefits = 550000,
      .ChildAllowance = 608997,
      .WorkshopId = "2100234512",
      .ListNo = "000000000001",
      .WorkshopName = "شركت ساختماني البرز",
      .Employer = "محمدرضا كريمي",
      .Address = "تهران خيابان وليعصر كوچه بهار پلاك 12",
      .Description = "ليست حقوق مرداد ماه"}},
    {"older",
     "0592",
     TListSchema::Older,
     {2013, 8, 27},
     {.Seed = 0x0592,
      .Year = 1392,
      .Month = 5,
      .WorkerCount = 24,
      .MinimumDailyWage = 162442,
      .MonthlyBenefits = 450000,
      .ChildAllowance = 487326,
      .WorkshopId = "1400567823",
      .ListNo = "000000000001",
      .WorkshopName = "توليدي پوشاك نگين",
      .Employer = "زهرا موسوي",
      .Address = "اصفهان خيابان چهارباغ بالا پلاك 48",
      .Description = "ليست حقوق مرداد ماه"}},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: listsamples FOLDER\n"
                 "Writes FOLDER/newer/DSKKAR0593.DBF, DSKWOR0593.DBF and "
                 "FOLDER/older/DSKKAR0592.DBF, DSKWOR0592.DBF.\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  try {
    for (const TSamplePair& pair : kPairs) {
      const std::filesystem::path folder = root / pair.Folder;
      std::filesystem::create_directories(folder);
      const std::string suffix = std::string(pair.Suffix) + ".DBF";
      WriteListPair(MakeSampleList(pair.Settings), pair.Schema, pair.Written,
                    (folder / ("DSKKAR" + suffix)).string(),
                    (folder / ("DSKWOR" + suffix)).string());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "listsamples: %s\n", error.what());
    return 1;
  }
  return 0;
}
