// The peak resident memory of one piece of work (Linux): the process's high-water mark is set back
// to what the process holds now, the work runs, and the mark is read again; so the figure is the
// work's own rise above the memory the run already holds.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status in kB; -1 when the system has none.
inline double StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field)));
  return -1;
}

// Runs `work` and puts its peak into the benchmark's counters: rss_before_MB, peak_MB and
// work_MB (the rise). The work is timed with everything else in the iteration.
template <class F>
void MeasurePeakMemory(benchmark::State& state, F&& work) {
  malloc_trim(0);  // what earlier benchmarks freed goes back to the system, out of the figure
  if (!(std::ofstream("/proc/self/clear_refs") << "5")) {
    state.SkipWithError("cannot reset the high-water mark");
    return;
  }
  const double before = StatusKb("VmRSS:");
  work();
  const double peak = StatusKb("VmHWM:");
  state.counters["rss_before_MB"] = before / 1024;
  state.counters["peak_MB"] = peak / 1024;
  state.counters["work_MB"] = (peak - before) / 1024;
}

}  // namespace bench
