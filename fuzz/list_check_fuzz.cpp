// Fuzz target for the list checker's input: any bytes as a list pair (a header table and a
// worker table), read as the checker and dbftool read them, then checked and totalled.
// Acceptable outcomes: the engine's error for a file that is not a table, or findings; never a
// crash, a hang or an access outside a buffer.
//
// Input: two bytes (little-endian) giving the header table's length, the header table's bytes,
// then the worker table's bytes. The tables are written to files because the list room reads
// pairs from disk, as the editor and dbftool do.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "list/checker.h"
#include "list/list_pair_data.h"
#include "list/totals.h"
#include "platform/rtl/sysutils.h"

namespace {

namespace fs = std::filesystem;

// One folder per process, in memory where the system has it: the fuzzer writes thousands of
// pairs a second.
const fs::path& PairFolder() {
  static const fs::path folder = [] {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir = base / ("list_check_fuzz." + std::to_string(getpid()));
    fs::create_directories(dir);
    std::atexit([] { std::error_code ignored; fs::remove_all(PairFolder(), ignored); });
    return dir;
  }();
  return folder;
}

void WriteFile(const fs::path& name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t headerSize = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  const TListPairFiles files{(PairFolder() / "DSKKAR00.DBF").string(),
                             (PairFolder() / "DSKWOR00.DBF").string()};
  WriteFile(files.HeaderFile, data + 2, headerSize);
  WriteFile(files.WorkerFile, data + 2 + headerSize, size - 2 - headerSize);

  TListPair pair;
  try {
    pair = ReadListPair(files);
  } catch (const Exception&) {
    return 0;  // not a table: the engine's message, which the user sees
  }
  for (const TFinding& finding : CheckList(pair)) {
    // Every finding points at a record the table has (0: the table as a whole).
    const TListTableData& table = finding.Table == TListTable::Header ? pair.Header : pair.Worker;
    if (finding.RecNo < 0 || finding.RecNo > table.RecordCount()) std::abort();
  }
  (void)ComputeTotals(pair, false);
  (void)ComputeTotals(pair, true);
  return 0;
}
