// Pairing rule and file lookup of the list-file pair.
#include "list/list_pair.h"

#include <filesystem>
#include <system_error>

namespace {

// Only a to z change, so UTF-8 bytes of Persian text pass through and the length stays the same,
// which ReplaceIgnoringCase relies on.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

// Replaces every occurrence of `word` (matched ignoring ASCII case) by `replacement`.
std::string ReplaceIgnoringCase(const std::string& text, const std::string& word,
                                const std::string& replacement) {
  // Matches are searched in an upper-case copy, so `word` must be given in upper case; the
  // positions found are valid in `text` because both strings have the same length. For example
  // "list_dskwor00.dbf" with DSKWOR becomes "list_DSKKAR00.dbf".
  const std::string upper = AsciiUpper(text);
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = upper.find(word); at != std::string::npos;
       at = upper.find(word, from)) {
    result.append(text, from, at - from);
    result += replacement;
    from = at + word.size();
  }
  result.append(text, from, std::string::npos);
  return result;
}

const std::string kHeaderWord = "DSKKAR";
const std::string kWorkerWord = "DSKWOR";

}  // namespace

// Only '/' splits folder from name. A name holding neither word gets itself as both names, and a
// name holding both is treated as the worker table, so its DSKKAR stays.
TListPairNames PairNamesOf(const std::string& path) {
  TListPairNames names;
  const std::size_t slash = path.find_last_of('/');
  names.Folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (AsciiUpper(name).find(kWorkerWord) != std::string::npos) {
    names.WorkerName = name;
    names.HeaderName = ReplaceIgnoringCase(name, kWorkerWord, kHeaderWord);
  } else {
    names.HeaderName = name;
    names.WorkerName = ReplaceIgnoringCase(name, kHeaderWord, kWorkerWord);
  }
  return names;
}

// The error_code form makes an unreadable path answer false instead of throwing; an empty path
// answers false.
bool ListFileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// The exact name is tried first. Otherwise the first case-insensitive match in directory iteration
// order wins, and an iteration error ends the scan with an empty answer. An empty folder scans "."
// and checks the bare name against the working directory.
std::string FindListFile(const std::string& folder, const std::string& name) {
  if (ListFileExists(folder + name)) return name;
  std::error_code error;
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
  const std::string wanted = AsciiUpper(name);
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string candidate = it->path().filename().string();
    if (AsciiUpper(candidate) == wanted && ListFileExists(folder + candidate)) return candidate;
  }
  return {};
}
