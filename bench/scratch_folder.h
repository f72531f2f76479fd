// A private folder for a benchmark run's files: made on first use under the system's temporary
// folder, removed with everything in it when the program ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

class TScratchFolder {
 public:
  TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dbfbench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    FPath = pattern;
  }
  ~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// The run's folder. A static object owns it, so the folder outlives every static made after
// its first use (the tables in it) and goes after them.
inline const std::string& ScratchFolder() {
  static const TScratchFolder folder;
  return folder.Path();
}

}  // namespace bench
