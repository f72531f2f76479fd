// Helpers of the dbftool tests: the built program and Debian's python3-dbf / python3-dbfread run
// as child processes, in temporary folders.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/common/shared_fixtures.h"

namespace dbftool_test {

namespace fs = std::filesystem;
using nlohmann::json;

struct TRun {
  int Status = -1;  // exit code; -1 when the program did not exit normally
  std::string Out, Err;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A fresh folder under the system's temporary folder, removed with the object.
class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "dbftool_test_XXXXXX").string();
    if (mkdtemp(pattern.data())) FPath = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
  }
  const fs::path& Path() const { return FPath; }
  fs::path operator/(const std::string& name) const { return FPath / name; }

 private:
  fs::path FPath;
};

// Runs `program args...` with `input` on standard input; collects both outputs.
inline TRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                const std::string& input = {}) {
  TTempFolder io;
  WriteFile(io / "in", input);
  std::string command = ShellQuoted(program);
  for (const std::string& arg : args) command += " " + ShellQuoted(arg);
  command += " <" + ShellQuoted((io / "in").string()) + " >" +
             ShellQuoted((io / "out").string()) + " 2>" + ShellQuoted((io / "err").string());
  const int status = std::system(command.c_str());
  TRun run;
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadFile(io / "out");
  run.Err = ReadFile(io / "err");
  return run;
}

inline TRun Dbftool(const std::vector<std::string>& args, const std::string& input = {}) {
  return RunProgram(LB_DBFTOOL, args, input);
}

// Debian's Python, where python3-dbf and python3-dbfread live.
inline TRun Python(const std::string& script, const std::vector<std::string>& args = {}) {
  std::vector<std::string> all{"-c", script};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/python3", all);
}

// Whether Debian's Python has a module (python3-dbf is "dbf", python3-dbfread "dbfread").
inline bool PythonHas(const std::string& module) { return Python("import " + module).Status == 0; }

// dbfread's view of a table: header facts, fields, and the live and deleted records with
// dates in ISO form and names in upper case (as the engine reads them), so that it compares
// with dbftool's JSON.
inline constexpr char kDbfreadJson[] = R"(
import sys, json, datetime, decimal, dbfread
t = dbfread.DBF(sys.argv[1], encoding=sys.argv[2], load=True, char_decode_errors="strict")
def value(v):
    if isinstance(v, (datetime.date, datetime.datetime)): return v.isoformat()
    if isinstance(v, bytes): return {"hex": v.hex()}
    if isinstance(v, decimal.Decimal): return float(v)
    return v
h = t.header
print(json.dumps({
    "version_byte": h.dbversion, "language_driver": h.language_driver,
    "record_count": h.numrecords, "header_length": h.headerlen, "record_length": h.recordlen,
    "fields": [[f.name.upper(), f.type, f.length, f.decimal_count] for f in t.fields],
    "records": [{k.upper(): value(v) for k, v in r.items()} for r in t.records],
    "deleted": [{k.upper(): value(v) for k, v in r.items()} for r in t.deleted]}))
)";

inline json Dbfread(const fs::path& table, const std::string& encoding = "cp1252") {
  TRun run = Python(kDbfreadJson, {table.string(), encoding});
  EXPECT_EQ(run.Status, 0) << table << ": " << run.Err;
  return run.Status == 0 ? json::parse(run.Out) : json();
}

// Parses dbftool's JSON output; a parse failure fails the test and gives null.
inline json ParseJson(const TRun& run) {
  EXPECT_EQ(run.Status, 0) << run.Err;
  json parsed = json::parse(run.Out, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << run.Out;
  return parsed.is_discarded() ? json() : parsed;
}

}  // namespace dbftool_test
