// TDataSet bookmarks and record searches (Locate, Lookup) through the dataset protocol.
#include <cstring>

#include "platform/db/datasource.h"

// ---- Bookmarks ----------------------------------------------------------------------------

bool TDataSet::BookmarkAvailable() {
  // A bookmark requires browse, edit or insert state, allocated buffers, a non-empty dataset and
  // an active buffer flagged bfCurrent, which excludes new records and BOF or EOF markers.
  return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !FBuffers.empty() &&
         !IsEmpty() && GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::GetBookmark() {
  // An empty bookmark means none: GotoBookmark ignores it, and CompareBookmarks orders it after
  // any non-empty one.
  if (!BookmarkAvailable()) return {};
  TBookmark bookmark(static_cast<size_t>(FBookmarkSize));
  GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  CheckBuffers();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) {
  // An empty bookmark, or one of the wrong size, is rejected without moving the cursor.
  if (bookmark.empty() || FBuffers.empty() ||
      bookmark.size() != static_cast<size_t>(FBookmarkSize))
    return false;
  // The test moves the cursor and reads the record. CursorPosChanged then marks the cursor as
  // moved while the buffers stay as they were.
  InternalGotoBookmark(bookmark.data());
  bool valid = GetRecord(TempBuffer(), gmCurrent, false) == grOK;
  CursorPosChanged();
  return valid;
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // Two empty bookmarks compare as 0, and an empty one is greater: an empty a against a non-empty
  // b gives 1.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  size_t n = std::min(a.size(), b.size());
  int order = std::memcmp(a.data(), b.data(), n);
  // With an equal prefix, the shorter comes first: {1,2} against {1,2,3} gives memcmp 0 over two
  // bytes, then -1.
  if (order == 0) order = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// ---- Locate and Lookup --------------------------------------------------------------------

namespace {

bool IsTextField(const TField* field) {
  TFieldType type = field->DataType();
  // Only these types get case-insensitive and partial matching; any other field compares as a
  // variant.
  return type == ftString || type == ftFixedChar || type == ftWideString;
}

bool TextEquals(std::string_view a, std::string_view b, bool caseInsensitive) {
  return caseInsensitive ? SameText(a, b) : a == b;
}

// One key field against its value. Partial matching applies to the last key field only.
bool FieldMatches(const TField* field, const TVariant& value, TLocateOptions options,
                  bool lastKey) {
  // A null key matches only a null field.
  if (value.IsNull()) return field->IsNull();
  if (!IsTextField(field)) return field->AsVariant() == value;
  std::string text = field->AsString();
  std::string key = value.AsString();
  bool caseInsensitive = (options & loCaseInsensitive) != 0;
  if (TextEquals(text, key, caseInsensitive)) return true;
  // Partial matching needs a proper prefix. Field "Smith", key "Sm": 2 < 5 and the first two
  // characters are equal, so it matches. Equal lengths were already compared above.
  return lastKey && (options & loPartialKey) && key.size() < text.size() &&
         TextEquals(std::string_view(text).substr(0, key.size()), key, caseInsensitive);
}

}  // namespace

bool TDataSet::KeyFieldsMatch(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
                              TLocateOptions options) const {
  // A count mismatch never matches; the loop stops at the first field that fails.
  bool found = fields.size() == values.size();
  for (size_t i = 0; found && i < fields.size(); ++i)
    found = FieldMatches(fields[i], values[i], options, i + 1 == fields.size());
  return found;
}

TVariant TDataSet::FieldValues(const std::vector<TField*>& fields) const {
  // A single field gives its own value; several give an array in field order.
  if (fields.size() == 1) return fields[0]->AsVariant();
  std::vector<TVariant> values;
  for (TField* field : fields) values.push_back(field->AsVariant());
  return TVariant(std::move(values));
}

bool TDataSet::LocateRecord(std::string_view keyFields, const TVariant& keyValues,
                            TLocateOptions options, const std::function<void()>& onFound) {
  CheckBuffers();
  std::vector<TField*> fields = GetFieldList(keyFields);
  std::vector<TVariant> values;
  if (keyValues.IsArray())
    values = keyValues.Items();
  else
    values.push_back(keyValues);
  // An unknown field list or a value count that differs from the field count returns false before
  // the cursor moves.
  if (fields.empty() || values.size() != fields.size()) return false;

  TRecordBuffer buffer = TempBuffer();
  TRecordBuffer savedFilterBuffer = FFilterBuffer;
  CursorPosChanged();
  InternalFirst();
  bool found = false;
  // The key fields are read while FFilterBuffer points at each candidate record in dsFilter state.
  TDataSetState saved = SetTempState(dsFilter);
  try {
    // The scan runs forward from the first record and stops at the first match or at the first
    // read that is not grOK.
    while (!found && GetRecord(buffer, gmNext, true) == grOK) {
      FFilterBuffer = buffer;
      found = KeyFieldsMatch(fields, values, options);
    }
    // onFound runs while the match is still in FFilterBuffer, so Lookup reads its result fields
    // from the found record.
    if (found && onFound) onFound();
  } catch (...) {
    // State and filter buffer are restored both on an exception and on the normal path below.
    RestoreState(saved);
    FFilterBuffer = savedFilterBuffer;
    throw;
  }
  RestoreState(saved);
  FFilterBuffer = savedFilterBuffer;
  return found;
}

bool TDataSet::Locate(std::string_view keyFields, const TVariant& keyValues,
                      TLocateOptions options) {
  CheckBrowseMode();
  DoBeforeScroll();
  if (!LocateRecord(keyFields, keyValues, options, {})) {
    // The scan moved the cursor, so it is marked as changed; the buffers are not resynced.
    CursorPosChanged();
    return false;
  }
  // The cursor stands on the match; the buffers are reread around it, centred.
  Resync(rmExact | rmCenter);
  DoAfterScroll();
  return true;
}

TVariant TDataSet::Lookup(std::string_view keyFields, const TVariant& keyValues,
                          std::string_view resultFields) {
  CheckBrowseMode();
  TVariant result;
  // A null key gives a null result without a search.
  if (keyValues.IsNull()) return result;
  std::vector<TField*> results = GetFieldList(resultFields);
  // Options 0 means an exact, case-sensitive match; result stays null when nothing matches.
  LocateRecord(keyFields, keyValues, 0, [&] { result = FieldValues(results); });
  CursorPosChanged();  // the buffers stayed; the cursor finds its way back from them
  return result;
}
