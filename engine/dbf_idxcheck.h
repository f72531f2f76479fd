// The index check: one tag of an index file against its table. The tree is walked page by page
// from its root, so that every page's place is checked (within the file and its allocated
// pages, met once, keys within the bounds its parent gives, leaves at one depth), and the leaf
// entries, in key order, against the key each record's expression gives now.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/dbf_dbffile.h"
#include "engine/dbf_idxfile.h"

// How a problem's text shows a key.
using TKeyText = std::function<std::string(const TIndexTag& tag, const uint8_t* key)>;

struct TTagCheckResult {
  std::string Problem;  // empty when the tag is sound
  int64_t Entries = 0;  // the tag's entries, when sound
};

// Checks a tag of an open index file against the table's records. An index file the engine
// cannot read (EDbfError) is a problem too, its message the problem's text.
TTagCheckResult CheckTag(TDbfFile& table, TIndexFile& file, const TIndexTag& tag, const TKeyText& keyText);

// Every tag of every index file the table has open; the first problem as "FILE tag TAG:
// problem", empty when all are sound. Character keys show as their bytes, numbers as numbers.
std::string CheckOpenIndexes(TDbfFile& table);
