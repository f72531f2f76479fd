// Helpers shared by the index tests: a tag's entries as a walk meets them, and Perl's XBase
// module, the independent reader, walking the same tag.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_idxfile.h"

// One entry of a tag: its record number and key as text (character keys without trailing
// blanks; numbers as %g text).
struct TEntry {
  int32_t RecNo;
  std::string Key;
  bool operator==(const TEntry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TEntry& entry);

std::string KeyText(const TIndexTag& tag, const uint8_t* key);
// The entries of a tag (the selected one when no name is given) from first to last; the test
// fails when walking from last to first meets other entries.
std::vector<TEntry> WalkTag(TIndexFile& index, const std::string& tagName = "");
std::vector<int32_t> RecNos(const std::vector<TEntry>& entries);
// Every tag of every index file the table has open holds what the table says: entries in key
// order, each the key its record gives now, no record twice; plain and distinct tags every
// record that takes part, unique tags each key at most once.
void ExpectIndexesMatch(TDbfFile& table);
// The message of the engine error an action raises; empty when it raises none.
template <class F>
std::string ErrorOf(F&& action) {
  try {
    action();
  } catch (const EDbfError& e) {
    return e.Message();
  }
  return {};
}
// The record numbers Perl's XBase::Index meets walking a tag (an NDX file when no tag is named).
std::vector<int32_t> PerlRecNos(const std::string& indexFile, const std::string& tag = "");
