// Files other programs wrote are kept beside the repository (shared/fixtures), never inside it,
// so a clone on its own lacks them: the tests that read them skip then and name the folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The shared fixtures folder this build was configured with.
inline std::filesystem::path SharedFixturesDir() {
  return (std::filesystem::path(LB_SHARED_DIR) / "fixtures").lexically_normal();
}

// A file or folder under the shared fixtures folder.
inline std::string FixturePath(const std::string& relative) {
  return (SharedFixturesDir() / relative).string();
}

// Ends the running test as skipped when the shared fixtures folder is absent. Use it in a test
// body or SetUp before the first fixture is read.
#define SKIP_WITHOUT_SHARED_FIXTURES()                   \
  if (!std::filesystem::exists(SharedFixturesDir()))     \
  GTEST_SKIP() << "no shared fixtures folder: " << SharedFixturesDir().string()
