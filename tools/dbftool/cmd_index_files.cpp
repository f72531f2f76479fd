// dbftool's index commands: opening a table's index files, and showing tags and keys.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/dbf_common.h"
#include "engine/dbf_parser.h"
#include "platform/os/osservices.h"
#include "platform/rtl/sysutils.h"
#include "tools/dbftool/index.h"

namespace {

// As the file says.
bool HasProductionLink(TDbfFile& file) {
  // A table at FoxPro level never counts as linked, whatever this byte holds.
  uint8_t link = 0;
  file.ReadBytes(kDbfHeaderMdxFlag, 1, &link);
  return file.TableLevel() != kLevelFoxPro && link != 0;
}

}  // namespace

// The production index is taken from the table's open when it attached one. Otherwise it is opened
// here if the header links one. The NDX files are then appended in the order given, so FFiles ends
// with them and FNdxNames lines up with that tail.
TTableIndexes::TTableIndexes(TOpenTable& table, const std::vector<std::string>& ndxFiles, bool writable)
    : FTable(table) {
  TDbfFile& file = table.File();
  const TAccessMode mode = writable ? amExclusiveOpen : amReadOnly;
  // The open left out a production index made for another language (read-only opens do);
  // here it is read as it is, and the check names the mismatch.
  file.SetOnLocaleError([](TLocaleError, const TLocaleMismatch&, TLocaleSolution& answer) { answer = lsNoEdit; });
  FProduction = dynamic_cast<TIndexFile*>(file.MdxFile());
  if (!FProduction && HasProductionLink(file)) {
    const std::string name = FindCompanionFile(file.FileName(), ".mdx");
    // An empty name means no companion file was found; the message names the file that was
    // expected.
    if (name.empty())
      throw EToolError(Format("The table's production index \"%s\" is missing.",
                              std::filesystem::path(CompanionFileName(file.FileName(), ".mdx")).filename().string()));
    FProduction = &OpenOwned(name, mode);
  }
  if (FProduction) FFiles.push_back(FProduction);
  for (const std::string& ndx : ndxFiles) {
    // The absolute path is opened, but the name as typed is kept, because Ndx and Find match
    // against it.
    FFiles.push_back(&OpenOwned(std::filesystem::absolute(ndx).string(), mode));
    FNdxNames.push_back(ndx);
  }
}

// Commit empties FMade, so only files made by a command that threw before Commit are closed and
// deleted here.
TTableIndexes::~TTableIndexes() {
  // Files made by a command that failed: nothing points to them.
  for (TIndexFile* file : FMade) {
    file->CloseIndex();
    (void)file->DeleteFile();
  }
}

// Each file is owned through a unique_ptr in FOwned, so the returned reference stays valid when
// the vector grows.
TIndexFile& TTableIndexes::OpenOwned(const std::string& fileName, TAccessMode mode) {
  auto index = std::make_unique<TIndexFile>(FTable.File(), fileName);
  index->SetMode(mode);
  index->SetAutoCreate(false);
  index->OpenIndex();
  FOwned.push_back(std::move(index));
  return *FOwned.back();
}

TIndexFile& TTableIndexes::Ndx(const std::string& fileName) const {
  for (size_t i = 0; i < FNdxNames.size(); ++i) {
    // The NDX files sit at the end of FFiles. With a production index and two NDX files, i = 1
    // gives 3 - 2 + 1 = 2.
    if (FNdxNames[i] == fileName) return *FFiles[FFiles.size() - FNdxNames.size() + i];
  }
  throw EToolError(Format("\"%s\" is not open.", fileName));
}

TIndexFile& TTableIndexes::TagFile(const std::string& tagName) const {
  // SelectTag also selects the tag, and callers read that through SelectedTag.
  if (!FProduction || !FProduction->SelectTag(tagName))
    throw EToolError(Format("The table has no index tag \"%s\".", tagName));
  return *FProduction;
}

// An empty name is accepted only when exactly one NDX file is open. Names are matched
// case-insensitively against the typed NDX name or its file name, and otherwise taken as a
// production tag.
TIndexFile& TTableIndexes::Find(const std::string& name) const {
  const size_t first = FFiles.size() - FNdxNames.size();
  if (name.empty()) {
    if (FNdxNames.size() == 1) return *FFiles[first];
    throw EToolError("Name the index with --index.");
  }
  for (size_t i = 0; i < FNdxNames.size(); ++i) {
    if (SameText(name, FNdxNames[i]) || SameText(name, IndexFileLabel(*FFiles[first + i]))) return *FFiles[first + i];
  }
  return TagFile(name);
}

TIndexFile& TTableIndexes::CreateFile(const std::string& ndxFile) {
  TDbfFile& file = FTable.File();
  if (!ndxFile.empty()) {
    const std::string name = std::filesystem::absolute(ndxFile).string();
    if (OsServices().FileExists(name)) throw EToolError(Format("\"%s\" already exists.", ndxFile));
    // The new file goes into FMade, so the destructor removes it unless Commit is reached.
    FMade.push_back(&OpenOwned(name, amExclusiveCreate));
    FFiles.push_back(FMade.back());
    FNdxNames.push_back(ndxFile);
    return *FMade.back();
  }
  if (file.TableLevel() == kLevelFoxPro)
    throw EToolError("A FoxPro table has no MDX index; make an NDX file with --ndx.");
  FProduction = &OpenOwned(CompanionFileName(file.FileName(), ".mdx"), amExclusiveCreate);
  // It goes to the front to keep production first and the NDX files last, the order that Ndx and
  // Find index by.
  FFiles.insert(FFiles.begin(), FProduction);
  FMade.push_back(FProduction);
  return *FProduction;
}

void TTableIndexes::Commit() {
  TDbfFile& file = FTable.File();
  // The table's header gets the production flag only when a production index exists and the header
  // does not yet link one.
  if (FProduction && !HasProductionLink(file)) {
    file.MendHeaderBeforeWrite();
    file.Header()[kDbfHeaderMdxFlag] = 1;
    file.MarkHeaderModified();
    file.SaveHeader();
  }
  FMade.clear();
}

// ---- Showing tags and keys ----

const char* IndexKindName(TIndexKind kind) {
  switch (kind) {
    case TIndexKind::Mdx4: return "mdx4";
    case TIndexKind::Mdx7: return "mdx7";
    default: return "ndx";
  }
}

std::string IndexFileLabel(const TIndexFile& file) {
  return std::filesystem::path(file.FileName()).filename().string();
}

std::string TagLabel(const TIndexFile& file, const TIndexTag& tag) {
  return IsMdx(file.Kind()) ? tag.Name : IndexFileLabel(file);
}

// Character keys lose their trailing spaces: "AB  " gives "AB", and a key of all spaces gives an
// empty string.
TJson KeyJson(const TIndexTag& tag, const uint8_t* key, int codePage) {
  if (tag.Order.Kind == TIndexKeyKind::Character) {
    std::string_view text(reinterpret_cast<const char*>(key), static_cast<size_t>(tag.Geometry.KeyLength));
    const size_t end = text.find_last_not_of(' ');
    return CodePageToUtf8(text.substr(0, end == std::string_view::npos ? 0 : end + 1), codePage);
  }
  const double value = NumericKeyValue(tag.Order.Kind, key);
  // Day numbers and counts read best without a fraction; 2^53 keeps them exact.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
    return static_cast<int64_t>(value);
  return value;
}

// ---- Keys typed by users ----

namespace {

// Julian day number of 1 January 1970, the day count's zero in std::chrono.
constexpr int64_t kJulianDayOfUnixEpoch = 2440588;

bool ParseNumber(const std::string& text, double& value) {
  size_t used = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  // The whole text must be consumed, so "12x" fails. An empty text makes stod throw, which also
  // returns false.
  return used == text.size();
}

bool ParseDayNumber(const std::string& text, double& value) {
  int year, month, day;
  char end;
  // Any character after the day makes four fields, which fails. An impossible day, such as month 2
  // day 30, is rejected by ok().
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3) return false;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return false;
  // The epoch day counts 0 and gives 2440588, and the next day gives 2440589.
  value = static_cast<double>(std::chrono::sys_days(date).time_since_epoch().count() + kJulianDayOfUnixEpoch);
  return true;
}

}  // namespace

TTypedKey KeyFromText(const TIndexTag& tag, const std::string& text, int codePage) {
  TTypedKey key;
  // The key starts as spaces, so text shorter than the key is blank-padded.
  key.Bytes.assign(static_cast<size_t>(tag.Geometry.KeyLength), ' ');
  if (tag.Order.Kind == TIndexKeyKind::Character) {
    const std::string bytes = Utf8ToCodePage(text, codePage);
    // Typed is the number of converted bytes kept, capped at the key length.
    key.Typed = std::min(bytes.size(), key.Bytes.size());
    std::copy_n(bytes.begin(), key.Typed, key.Bytes.begin());
    return key;
  }
  double value = 0;
  // Date keys are day numbers; some writers call them numbers, but their expression tells.
  const bool dates = tag.KeyType == 'D' || tag.Parser->ResultType() == etDateTime;
  // For date tags, a plain number is tried first and taken as a day number.
  if (!ParseNumber(text, value) && !(dates && ParseDayNumber(text, value)))
    throw EToolError(Format(dates ? "The index's keys are dates: \"%s\" is none."
                                               : "The index's keys are numbers: \"%s\" is none.",
                            text));
  if (tag.Order.Kind == TIndexKeyKind::MdxNumeric) {
    EncodeMdxNumber(value, key.Bytes.data());
  } else {
    PutLEDouble(key.Bytes.data(), value);
  }
  return key;
}

int ComparePrefix(const TIndexTag& tag, const uint8_t* key, const TTypedKey& typed) {
  if (tag.Order.Kind != TIndexKeyKind::Character) return tag.Order.Compare(key, typed.Bytes.data());
  // This copies the entry and blanks it after the typed bytes. With Typed 2, "ABC" becomes "AB"
  // followed by spaces before the compare.
  std::vector<uint8_t> prefix(key, key + typed.Bytes.size());
  std::fill(prefix.begin() + static_cast<ptrdiff_t>(typed.Typed), prefix.end(), ' ');
  return tag.Order.Compare(prefix.data(), typed.Bytes.data());
}
