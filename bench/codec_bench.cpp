// Speed of the Persian text codec on list values as wide as the widest list field (60 bytes):
// decoding runs for every codec cell drawn and every record the worker filter looks at.

#include "codec/iransystem.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Display text of a full-width name field: Persian words, a number and a date.
std::string SixtyByteDisplay() {
  std::string text = "\xE3\xCD\xE3\xCF\xD1\xD6\xC7 \xDA\xC8\xC7\xD3\xED \xCA\xE5\xD1\xC7\xE4\xED "
                     "1392/02/23 \xD4\xE3\xC7\xD1\xE5 12 \xCE\xED\xC7\xC8\xC7\xE4 \xE3\xDA\xE1\xE3";
  text.resize(60, ' ');
  return text;
}

void BM_IranSystemToDisplay(benchmark::State& state) {
  const std::string stored = DisplayToIranSystem(SixtyByteDisplay());
  for (auto _ : state) benchmark::DoNotOptimize(IranSystemToDisplay(stored));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stored.size()));
}
BENCHMARK(BM_IranSystemToDisplay);

void BM_DisplayToIranSystem(benchmark::State& state) {
  const std::string display = SixtyByteDisplay();
  for (auto _ : state) benchmark::DoNotOptimize(DisplayToIranSystem(display));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(display.size()));
}
BENCHMARK(BM_DisplayToIranSystem);

}  // namespace
