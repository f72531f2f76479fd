// Every file of every fuzz corpus (fuzz/corpus/<target>/) through its target's entry point,
// built with the normal compiler: an input the fuzzer once found stays a regression test, and
// the sanitizer build turns any undefined behaviour it reaches into a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define FUZZ_TARGET(name) extern "C" int name##_TestOneInput(const uint8_t* data, size_t size);
#include "fuzz_targets.inc"
#undef FUZZ_TARGET

namespace {

using TEntryPoint = int (*)(const uint8_t*, size_t);

struct TFuzzTarget {
  const char* Name;
  TEntryPoint Entry;
};

constexpr TFuzzTarget kTargets[] = {
#define FUZZ_TARGET(name) {#name, name##_TestOneInput},
#include "fuzz_targets.inc"
#undef FUZZ_TARGET
};

std::vector<std::filesystem::path> CorpusOf(const std::string& target) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = std::filesystem::path(LB_FUZZ_CORPUS_DIR) / target;
  if (std::filesystem::is_directory(dir))
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzCorpus : public testing::TestWithParam<TFuzzTarget> {};

TEST_P(FuzzCorpus, EveryInputRunsThroughItsTarget) {
  const std::vector<std::filesystem::path> files = CorpusOf(GetParam().Name);
  ASSERT_FALSE(files.empty()) << "no seed corpus in fuzz/corpus/" << GetParam().Name;
  for (const auto& file : files) {
    // Named before the run: a sanitizer stops the process without gtest's trace.
    std::fprintf(stderr, "%s\n", file.filename().c_str());
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    SCOPED_TRACE(file.string());
    EXPECT_EQ(GetParam().Entry(bytes.data(), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<TFuzzTarget>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
