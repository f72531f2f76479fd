// dbftool's index commands: the index files of one table, each open once, and how their tags
// and keys are shown. The production MDX is the one the engine opened with the table when it
// did, so that nothing writes the file behind the object the table keeps; otherwise it is
// opened here, as are the NDX files named with --ndx.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_idxfile.h"
#include "tools/dbftool/dbftool.h"

class TTableIndexes {
 public:
  // Opens the production MDX (when the table's header names one) and `ndxFiles`, read-only or,
  // with `writable`, exclusively; one made for another language, which the table's open left
  // out, as it is (LocaleMismatch() tells), its keys never changed. EToolError when the header names a production index that is
  // missing; the engine's EDbfError for a file it cannot read.
  TTableIndexes(TOpenTable& table, const std::vector<std::string>& ndxFiles, bool writable);
  ~TTableIndexes();

  TIndexFile* Production() const { return FProduction; }
  // Every file: the production MDX first, then the NDX files in the order given.
  const std::vector<TIndexFile*>& Files() const { return FFiles; }
  // The NDX file opened for this --ndx argument.
  TIndexFile& Ndx(const std::string& fileName) const;
  // The production MDX's tag of that name (any case), selected; EToolError when none.
  TIndexFile& TagFile(const std::string& tagName) const;
  // The tag a user names: a tag of the production MDX, or an NDX file by its name as given or
  // without folder (any case); with no name, the one NDX file given. EToolError when none.
  TIndexFile& Find(const std::string& name) const;

  // Makes a new index file: the production MDX (in the table's layout and language) when
  // `ndxFile` is empty, else that NDX file (EToolError when it exists). A file made here is
  // deleted with this object unless Commit is called, which also marks a new production MDX in
  // the table's header. REQUIRES: writable; for the MDX, none open.
  TIndexFile& CreateFile(const std::string& ndxFile = {});
  void Commit();

 private:
  TIndexFile& OpenOwned(const std::string& fileName, TAccessMode mode);

  TOpenTable& FTable;
  std::vector<std::unique_ptr<TIndexFile>> FOwned;
  std::vector<TIndexFile*> FFiles;
  std::vector<std::string> FNdxNames;  // as given, beside the NDX files in FFiles
  TIndexFile* FProduction = nullptr;
  std::vector<TIndexFile*> FMade;  // created here, deleted unless committed
};

// What a file is: "mdx4", "mdx7" or "ndx"; its name without folder.
const char* IndexKindName(TIndexKind kind);
std::string IndexFileLabel(const TIndexFile& file);
// The name a tag is shown by: an MDX tag's own, an NDX file's name without folder.
std::string TagLabel(const TIndexFile& file, const TIndexTag& tag);
// A key as JSON: character keys as UTF-8 text without trailing blanks, numbers (dates are day
// numbers) as numbers, whole ones without a fraction.
TJson KeyJson(const TIndexTag& tag, const uint8_t* key, int codePage);

// A key typed by a user, in a tag's key format: character keys in the table's code page, cut to
// the key length and padded with blanks; numbers as numbers, date keys also as YYYY-MM-DD.
// EToolError for text that is no key of the tag.
struct TTypedKey {
  std::vector<uint8_t> Bytes;
  size_t Typed = 0;  // character keys: the bytes typed, before the padding
};
TTypedKey KeyFromText(const TIndexTag& tag, const std::string& text, int codePage);
// How an entry's key compares with a typed key in the tag's order, character keys over the
// typed bytes only (so that "AB" takes in every key that begins with "AB").
int ComparePrefix(const TIndexTag& tag, const uint8_t* key, const TTypedKey& typed);

// Every tag of every file against the table: each record that belongs in a tag is there once,
// under the key its expression gives now; keys in order; pages where the file allocated them,
// each met once. {"ok": true, "tags": [{"tag", "entries"}...]}, or at the first problem
// {"ok": false, "file", "tag", "problem"}; a file made for another language driver than the
// table's is that file's problem, {"ok": false, "file", "problem"}.
TJson CheckIndexes(TOpenTable& table, const TTableIndexes& indexes);
