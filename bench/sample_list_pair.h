// A list-file pair of any size for the benchmarks: the bundled newer sample's 36 workers
// repeated, with header totals that match the rows where the header's widths allow, so every
// rule and every column does its full work. Written once per size into the run's scratch folder.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "engine/dbf_dbffile.h"
#include "list/checker.h"
#include "list/totals.h"

namespace bench {

inline TListPairFiles SampleListPair(int workers) {
  namespace fs = std::filesystem;
  static std::map<int, TListPairFiles> made;
  if (auto found = made.find(workers); found != made.end()) return found->second;
  const fs::path samples = fs::path(LB_SOURCE_DIR) / "samples/newer";
  const fs::path folder = fs::path(ScratchFolder()) / ("list" + std::to_string(workers));
  fs::create_directories(folder);
  const TListPairFiles files{(folder / "DSKKAR0593.DBF").string(), (folder / "DSKWOR0593.DBF").string()};
  fs::copy_file(samples / "DSKKAR0593.DBF", files.HeaderFile);

  TDbfFile source;
  source.SetFileName((samples / "DSKWOR0593.DBF").string());
  source.SetMode(amReadOnly);
  source.OpenTable();
  TDbfFile copy;
  copy.SetFileName(files.WorkerFile);
  copy.SetMode(amExclusiveCreate);
  copy.SetTableLevel(source.TableLevel());
  copy.SetLanguageId(source.LanguageId());
  copy.OpenTable();
  copy.WriteNewHeader(source.FieldDefs(), 0);
  std::vector<std::vector<uint8_t>> records;
  for (int32_t recNo = 1; source.RecordExists(recNo); ++recNo) {
    records.emplace_back(static_cast<size_t>(source.RecordSize()));
    source.ReadRecordAt(recNo, records.back().data());
  }
  for (int i = 0; i < workers; ++i) copy.AppendRecord(records[i % records.size()].data());
  copy.CloseTable();
  source.CloseTable();
  try {
    WriteTotals(files);
  } catch (const std::exception&) {
    // 100,000 workers do not fit DSK_NUM's five digits: that header keeps the sample's totals,
    // and the checker reports the sums (which it computes in full either way).
  }
  made.emplace(workers, files);
  return files;
}

}  // namespace bench
