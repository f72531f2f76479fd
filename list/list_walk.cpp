// The walk over a folder tree: one folder listed at a time, its list files paired, its
// subfolders queued in name order; real folders already walked are skipped by their canonical
// path, which ends symbolic-link loops and keeps a folder reached twice from being listed twice.
#include "list/list_walk.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "list/list_pair.h"

namespace fs = std::filesystem;

namespace {

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A table file that by its name belongs to a list pair.
bool IsListTableName(const std::string& name) {
  const std::string upper = AsciiUpper(name);
  const bool table = upper.size() > 4 && upper.ends_with(".DBF");
  return table && (upper.find("DSKKAR") != std::string::npos ||
                   upper.find("DSKWOR") != std::string::npos);
}

struct TFolderToWalk {
  fs::path Path;
  std::string Relative;
};

// The lists among a folder's files (names sorted), each pair once: from its header table, or
// from its worker table when no header table is beside it.
void PairFiles(const TFolderToWalk& folder, const std::vector<std::string>& files,
               const TListPlaceFound& found) {
  const std::string prefix = folder.Path.string() + "/";
  for (const std::string& name : files) {
    const TListPairNames names = PairNamesOf(name);
    TListPlace place{folder.Relative, {}, {}, {}, {}};
    if (names.WorkerName == name) {
      if (!FindListFile(prefix, names.HeaderName).empty()) continue;  // paired from its header
      place.WorkerFile = prefix + name;
      place.MissingName = names.HeaderName;
    } else {
      place.HeaderFile = prefix + name;
      const std::string worker = FindListFile(prefix, names.WorkerName);
      if (worker.empty())
        place.MissingName = names.WorkerName;
      else
        place.WorkerFile = prefix + worker;
    }
    found(std::move(place));
  }
}

}  // namespace

void WalkListFolder(const std::string& folder, const TListPlaceFound& found,
                    const std::atomic<bool>& cancelled) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw std::runtime_error("No such folder: \"" + folder + "\".");

  std::set<fs::path> walked;
  std::vector<TFolderToWalk> toWalk{{fs::path(folder), "."}};
  while (!toWalk.empty() && !cancelled) {
    const TFolderToWalk current = std::move(toWalk.back());
    toWalk.pop_back();
    const fs::path real = fs::canonical(current.Path, error);
    if (error) {
      found({current.Relative, {}, {}, {}, error.message()});
      continue;
    }
    if (!walked.insert(real).second) continue;

    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(current.Path, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error))
      entries.push_back(*it);
    // What was listed before a failure is still walked; the failure is a row of its own.
    if (error) found({current.Relative, {}, {}, {}, error.message()});
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });

    std::vector<std::string> files;
    std::vector<TFolderToWalk> subfolders;
    for (const fs::directory_entry& entry : entries) {
      const std::string name = entry.path().filename().string();
      std::error_code kind;
      if (entry.is_directory(kind))
        subfolders.push_back({entry.path(), current.Relative == "." ? name : current.Relative + "/" + name});
      else if (entry.is_regular_file(kind) && IsListTableName(name))
        files.push_back(name);
    }
    PairFiles(current, files, found);
    toWalk.insert(toWalk.end(), subfolders.rbegin(), subfolders.rend());
  }
}
