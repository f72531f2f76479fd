// Engine error raising and the file-path helpers of the table engine.
#include "engine/dbf_common.h"

#include <algorithm>
#include <filesystem>

#include "platform/os/osservices.h"

void RaiseDbfError(const std::string& message) { throw EDbfError(message); }

void RaiseDbfWriteError(const std::string& message) { throw EDbfWriteError(message); }

void RaiseDbfLockTimeout(const std::string& message, const std::string& fileName, int owner) {
  throw EDbfLockTimeout(message, fileName, owner);
}

namespace {

bool IsDelimiter(char c) { return c == '/' || c == '\\'; }

// Index just past the last folder delimiter, 0 for a bare name.
size_t NameStart(const std::string& fileName) {
  // Both '/' and '\' count on any host: in "dir\sub/x.dbf" the last delimiter is at 7, so the name
  // starts at 8.
  size_t pos = fileName.find_last_of("/\\");
  return pos == std::string::npos ? 0 : pos + 1;
}

}  // namespace

bool IsFullFilePath(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/') return true;
  if (path.size() < 2) return false;
  // Clearing bit 0x20 folds ASCII lower case to upper, so "c:" and "C:" both pass. A one-character
  // path other than "/" is never full.
  char first = static_cast<char>(path[0] & ~0x20);
  return (path[1] == ':' && first >= 'A' && first <= 'Z') || (path[0] == '\\' && path[1] == '\\');
}

std::string GetCompletePath(const std::string& base, const std::string& path) {
  // absolute() takes a relative base from the process's current folder, and lexically_normal folds
  // "." and ".." without touching the disk. A path that is already full is kept as written.
  std::string full = IsFullFilePath(path)
                         ? path
                         : std::filesystem::absolute(std::filesystem::path(base) / path)
                               .lexically_normal()
                               .string();
  // '/' is added only when neither delimiter ends the path, so "C:\data\" stays as it is and
  // "data" becomes "data/".
  if (full.empty() || !IsDelimiter(full.back())) full += '/';
  return full;
}

std::string FileFolder(const std::string& fileName) {
  return fileName.substr(0, NameStart(fileName));
}

std::string FileExtension(const std::string& fileName) {
  size_t start = NameStart(fileName);
  size_t dot = fileName.rfind('.');
  // A dot before the name part belongs to a folder, so "old.d/table" has no extension. A trailing
  // dot, as in "x.", yields ".".
  if (dot == std::string::npos || dot < start) return {};
  return fileName.substr(dot);
}

std::string ChangeFileExtension(const std::string& fileName, const std::string& ext) {
  std::string oldExt = FileExtension(fileName);
  // Exactly the old extension's length is cut: "t.dbf" with ".dbt" gives "t.dbt", and a name
  // without an extension simply gains `ext`.
  return fileName.substr(0, fileName.size() - oldExt.size()) + ext;
}

std::string CompanionFileName(const std::string& tableFileName, const std::string& ext) {
  const std::string tableExt = FileExtension(tableFileName);
  // Upper case is used only for a non-empty extension with no lower-case ASCII letter: "X.DBF"
  // gives ".DBT", while "x.Dbf" keeps `ext` as given.
  const bool upper = !tableExt.empty() &&
                     std::none_of(tableExt.begin(), tableExt.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return ChangeFileExtension(tableFileName, upper ? UpperCase(ext) : ext);
}

std::string FindCompanionFile(const std::string& tableFileName, const std::string& ext) {
  const std::string preferred = CompanionFileName(tableFileName, ext);
  // The names are tried in this order and the first that exists wins.
  for (const std::string& name : {preferred, ChangeFileExtension(tableFileName, LowerCase(ext)),
                                  ChangeFileExtension(tableFileName, UpperCase(ext))}) {
    if (OsServices().FileExists(name)) return name;
  }
  return {};
}
