// The list-file pair: a header table (name contains DSKKAR) and a worker table (DSKWOR) side by
// side in one folder. Works out the partner's name and finds files on disk; no tables opened.
#pragma once

#include <string>

// The names the organisation's program gives a list it writes.
inline constexpr const char* kOfficialHeaderFileName = "DSKKAR00.DBF";
inline constexpr const char* kOfficialWorkerFileName = "DSKWOR00.DBF";

struct TListPairNames {
  std::string Folder;      // up to and including the last separator; empty when none
  std::string HeaderName;  // file name of the header table (DSKKAR)
  std::string WorkerName;  // file name of the worker table (DSKWOR)
};

// Splits `path` (already trimmed) and forms both names by the pairing rule: a name whose
// upper-case form contains DSKWOR is the worker table and every DSKWOR in it, in any case,
// becomes DSKKAR for the header; any other name is the header and DSKKAR becomes DSKWOR.
// The inserted word is upper case; the rest of the name keeps its case.
TListPairNames PairNamesOf(const std::string& path);

// Whether a regular file (not a folder) of that path exists.
bool ListFileExists(const std::string& path);

// The name under which `folder` holds a file called `name`: `name` itself when it exists,
// else the first entry whose name equals it ignoring ASCII case, else empty.
std::string FindListFile(const std::string& folder, const std::string& name);
