// Where the lists under a folder tree are: every list-file pair found by walking the tree, paired
// as the editor pairs a named file. Names and folders only; no table is opened. Symbolic links
// to folders are followed, each real folder walked once (a link loop ends there). Any thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>

// One list the walk found, or one folder it could not look into.
struct TListPlace {
  std::string Folder;      // relative to the walked folder, names joined by '/'; "." for itself
  std::string HeaderFile;  // full path; empty when the worker table has no header table beside it
  std::string WorkerFile;  // full path; empty when the header table has no worker table
  std::string MissingName;  // the partner's name the pairing rule looked for, when one is missing
  std::string FolderError;  // why the folder could not be listed (the system's words); no files then
};

using TListPlaceFound = std::function<void(TListPlace place)>;

// Walks `folder` depth first: a folder's own lists in name order, then its subfolders in name
// order, so the same tree always gives the same sequence. A list is a table file (extension
// .dbf in any case) whose name holds DSKKAR or DSKWOR, with its partner by the pairing rule.
// Stops early when `cancelled` turns true. Raises std::runtime_error (English) when `folder`
// is not a folder; a folder below it that cannot be listed is reported, not raised.
void WalkListFolder(const std::string& folder, const TListPlaceFound& found,
                    const std::atomic<bool>& cancelled);
