// Fuzz target for writes over damaged files: a table, its memo file and its production MDX from
// the input, then one of dbftool's writing commands (append, set, delete, pack) run through its
// own command-line code. Every live record readable before (its values and memo texts as dump
// reads them) must read the same afterwards, but the one record the command names; a pack keeps
// them in order. The command may refuse or fail; it may never lose or change another record.
//
// Input: one byte choosing the command, one the record it names, then the table, memo and index
// files, each as a 2-byte little-endian length and its bytes (a file of no bytes is absent).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dbf_dbffile.h"
#include "platform/rtl/sysutils.h"
#include "tools/dbftool/dbftool.h"
#include "tools/dbftool/dump.h"

namespace {

namespace fs = std::filesystem;

// Enough records to reach every code path without turning large claims into slow runs.
constexpr int32_t kMaxRecords = 64;

// The live records and their values as dump reads them, by record number.
using TRecords = std::map<int32_t, std::vector<std::string>>;

// A folder per process for the three files, removed at exit.
class TScratchFolder {
 public:
  TScratchFolder()
      : FPath(fs::temp_directory_path() / ("dbf_write_fuzz_" + std::to_string(getpid()))) {}
  ~TScratchFolder() {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
  }
  void Fill(const std::vector<std::string>& files) {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
    fs::create_directories(FPath);
    static const char* const kNames[] = {"T.DBF", "T.DBT", "T.MDX"};
    for (size_t i = 0; i < files.size(); ++i) {
      if (files[i].empty()) continue;
      std::ofstream(FPath / kNames[i], std::ios::binary) << files[i];
    }
  }
  std::string Table() const { return (FPath / "T.DBF").string(); }

 private:
  fs::path FPath;
};

// Takes a 2-byte length and that many bytes (or what is left) off the input.
std::string TakeFile(const uint8_t*& data, size_t& size) {
  if (size < 2) return {};
  const size_t length = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  std::string file(reinterpret_cast<const char*>(data + 2), length);
  data += 2 + length;
  size -= 2 + length;
  return file;
}

// The live records a reader sees; false when the table cannot be opened at all or holds more
// than `most` records.
bool ReadLive(const std::string& fileName, int32_t most, TRecords& records) {
  records.clear();
  try {
    TTableOptions options;
    options.FileName = fileName;
    TOpenTable table(options, false);
    TRecordCells cells(table, {});
    TDbfFile& file = table.File();
    std::vector<uint8_t> record(static_cast<size_t>(file.RecordSize()));
    if (file.CountRecords() > most) return false;
    for (int32_t recNo = 1; file.RecordExists(recNo); ++recNo) {
      if (file.ReadRecordAt(recNo, record.data()) != file.RecordSize()) break;
      if (record[0] == kDbfDeletedFlag) continue;
      std::vector<std::string>& values = records[recNo];
      for (const TCell& cell : cells.Decode(record.data()))
        values.push_back(std::to_string(cell.Kind) + ":" + std::string(cell.Value));
    }
  } catch (const Exception&) {
    return false;
  } catch (const EToolError&) {
    return false;
  }
  return true;
}

// Runs one dbftool command line; whether it succeeded.
bool RunCommand(const std::vector<std::string>& args) {
  CLI::App app;
  app.require_subcommand(1);
  AddAppendCommand(app);
  AddSetCommand(app);
  AddDeleteCommand(app);
  AddPackCommand(app);
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // Append prints the new record's number: kept away from the fuzzer's output.
  std::ostringstream printed;
  std::streambuf* out = std::cout.rdbuf(printed.rdbuf());
  bool done = true;
  try {
    app.parse(reversed);
  } catch (const std::exception&) {  // the engine's, the tool's and the parser's refusals
    done = false;
  }
  std::cout.rdbuf(out);
  return done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int command = data[0] % 4;
  const int32_t target = data[1] % 8 + 1;
  data += 2;
  size -= 2;
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) files.push_back(TakeFile(data, size));
  static TScratchFolder folder;
  folder.Fill(files);
  const std::string table = folder.Table();

  TRecords before;
  if (!ReadLive(table, kMaxRecords, before)) return 0;
  const std::string recNo = std::to_string(target);
  static const std::vector<std::vector<std::string>> kCommands = {
      {"append", table, "NAME=ZZ", "NOTE=a new memo"},
      {"set", table, recNo, "NAME=YY", "NOTE=a changed memo"},
      {"delete", table, recNo},
      {"pack", table},
  };
  std::vector<std::string> args = kCommands[static_cast<size_t>(command)];
  if (command == 1 || command == 2) args[2] = recNo;
  const bool done = RunCommand(args);

  TRecords after;
  if (!ReadLive(table, kMaxRecords + 1, after)) std::abort();  // the command left a table no reader opens in full
  if (done && command == 3) {
    // Packed: the same records in the same order, numbered anew.
    std::vector<std::vector<std::string>> was, is;
    for (const auto& [n, values] : before) was.push_back(values);
    for (const auto& [n, values] : after) is.push_back(values);
    if (was != is) std::abort();
    return 0;
  }
  for (const auto& [n, values] : before) {
    if (done && (command == 1 || command == 2) && n == target) continue;
    const auto now = after.find(n);
    if (now == after.end() || now->second != values) std::abort();
  }
  return 0;
}
