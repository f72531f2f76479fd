// The bookmark of a list table's record: its physical record number, as the table dataset
// makes its bookmarks.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/db/dataset.h"

inline TBookmark BookmarkOfRecord(int32_t recNo) {
  TBookmark bookmark(sizeof recNo);
  std::memcpy(bookmark.data(), &recNo, sizeof recNo);
  return bookmark;
}
