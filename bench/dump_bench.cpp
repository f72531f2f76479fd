// Whole-table export to CSV as a user runs it: `dbftool dump --format csv` against GDAL's
// `ogr2ogr -f CSV` (Debian gdal-bin) on the worker-list-shaped table of one million records.
// Both run as child processes writing a file in the scratch folder; wall time is what counts.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/worker_table.h"

extern char** environ;

namespace {

// Runs `args` (found on PATH) with standard output to `output`, when given; the exit status,
// or -1 when the program could not be started.
int Run(std::vector<std::string> args, const std::string& output = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty())
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (started != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Before each run, outside the timing: the last run's output goes (dropping a file of a few
// hundred megabytes is work of its own) and what earlier runs wrote reaches the disk, so that
// no run waits for another's writes.
void PrepareUntimed(benchmark::State& state, const std::string& output) {
  state.PauseTiming();
  std::filesystem::remove(output);
  sync();
  state.ResumeTiming();
}

void BM_DbftoolDumpCsv(benchmark::State& state) {
  const std::string table = bench::WorkerTable();
  const std::string output = bench::ScratchFolder() + "/dbftool.csv";
  for (auto _ : state) {
    PrepareUntimed(state, output);
    if (Run({LB_DBFTOOL, "dump", table, "--format", "csv"}, output) != 0) {
      state.SkipWithError("dbftool dump failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * bench::kRecords);
}
BENCHMARK(BM_DbftoolDumpCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Ogr2ogrCsv(benchmark::State& state) {
  const std::string table = bench::WorkerTable();
  const std::string output = bench::ScratchFolder() + "/ogr2ogr.csv";
  for (auto _ : state) {
    PrepareUntimed(state, output);  // ogr2ogr does not write over a file
    if (Run({"ogr2ogr", "-q", "-f", "CSV", output, table}) != 0) {
      state.SkipWithError("ogr2ogr failed or is missing (Debian gdal-bin)");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * bench::kRecords);
}
BENCHMARK(BM_Ogr2ogrCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
