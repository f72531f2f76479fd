// Finding a pair from a file or folder name, and reading both tables.
#include "list/list_pair_data.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "list/list_pair.h"

namespace fs = std::filesystem;

namespace {

// This only tests the name; whether the file exists is checked by the caller.
bool NamesHeader(const std::string& name) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper.find("DSKKAR") != std::string::npos;
}

// The first header table of a folder, by name; empty when none.
std::string HeaderIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (NamesHeader(name) && ListFileExists((fs::path(folder) / name).string())) names.push_back(name);
  }
  // Sorting by byte order makes the pick independent of directory iteration order; only regular
  // files were kept.
  std::sort(names.begin(), names.end());
  return names.empty() ? std::string() : names.front();
}

}  // namespace

// A folder stands for its first header table. Any other path must be an existing regular file,
// else this throws. Going through PairNamesOf lets a worker table's path find its header too. Both
// partners are looked up ignoring case, and the returned paths carry the names as found on disk.
TListPairFiles LocateListPair(const std::string& path) {
  std::string file = path;
  std::error_code error;
  // On a query error is_directory answers false, so the path then has to pass as a file.
  if (fs::is_directory(path, error)) {
    const std::string header = HeaderIn(path);
    if (header.empty()) throw std::runtime_error("No list header table (DSKKAR) in \"" + path + "\".");
    file = (fs::path(path) / header).string();
  } else if (!ListFileExists(path)) {
    throw std::runtime_error("No such file: \"" + path + "\".");
  }
  const TListPairNames names = PairNamesOf(file);
  const std::string header = FindListFile(names.Folder, names.HeaderName);
  if (header.empty()) throw std::runtime_error("The header table " + names.HeaderName + " is missing.");
  const std::string worker = FindListFile(names.Folder, names.WorkerName);
  if (worker.empty()) throw std::runtime_error("The worker table " + names.WorkerName + " is missing.");
  return {names.Folder + header, names.Folder + worker};
}

// Records count from 1; if record 1 is deleted and record 2 is not, the answer is 2.
int TListPair::HeaderRecNo() const {
  for (int recNo = 1; recNo <= Header.RecordCount(); ++recNo)
    if (!Header.Deleted(recNo)) return recNo;
  return 0;
}

TListPair ReadListPair(const TListPairFiles& files) {
  // A braced list evaluates left to right, so the header is read first, and if reading it throws,
  // the worker table is never read.
  return {TListTableData::Read(files.HeaderFile), TListTableData::Read(files.WorkerFile)};
}
