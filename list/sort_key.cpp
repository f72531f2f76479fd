#include "list/sort_key.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>

#include "list/persian_field.h"
#include "platform/os/codepage.h"
#include "platform/os/collation.h"

namespace {

constexpr unsigned kPersianLCID = 0x0429;
constexpr int kWin1256 = 1256;

// Arabic kaf and yeh key as the Persian letters: lists hold both, and readers take them as one.
char16_t PersianLetter(char16_t c) {
  switch (c) {
    case u'\u0643': return u'\u06A9';
    case u'\u064A':
    case u'\u0649': return u'\u06CC';
    default: return c;
  }
}

std::string PersianKey(std::string_view stored) {
  std::u16string text = MultiByteToWide(kWin1256, PersianFieldDisplay(stored));
  std::transform(text.begin(), text.end(), text.begin(), PersianLetter);
  return CollationKey(kPersianLCID, text);
}

// Eight bytes, most significant first, with the sign bit turned so negatives come first; an
// empty or unreadable value has the empty key and comes before every number.
std::string NumberKey(std::string_view stored) {
  const std::size_t start = stored.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  stored.remove_prefix(start);
  if (!stored.empty() && stored.front() == '+') stored.remove_prefix(1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
  if (error != std::errc() || end != stored.data() + stored.size()) return {};
  const uint64_t ordered = static_cast<uint64_t>(value) ^ (uint64_t{1} << 63);
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>(ordered >> (56 - 8 * i));
  return key;
}

// A date's digits as YYYYMMDD: eight of them as they are, six (YY/MM/DD, as some writers store
// dates of this century's Jalali years) after "13". Anything else has the empty key and comes
// first.
std::string DateKey(std::string_view stored) {
  std::string digits;
  std::copy_if(stored.begin(), stored.end(), std::back_inserter(digits),
               [](char c) { return c >= '0' && c <= '9'; });
  if (digits.size() == 6) return "13" + digits;
  return digits.size() == 8 ? digits : std::string();
}

std::string StoredKey(std::string_view stored) { return std::string(stored); }

const TListField* SchemaField(TListTable table, std::string_view name) {
  if (const TListField* field = FindListField(table, name)) return field;
  for (const TListField& field : ListExtraFields(table))
    if (name == field.Name) return &field;
  return nullptr;
}

}  // namespace

TSortKeyOf ListSortKey(TListTable table, std::string_view fieldName) {
  if (table == TListTable::Worker &&
      std::find(std::begin(kWorkerDateFields), std::end(kWorkerDateFields), fieldName) !=
          std::end(kWorkerDateFields))
    return DateKey;
  const TListField* field = SchemaField(table, fieldName);
  if (!field) return StoredKey;
  if (field->Persian) return PersianKey;
  if (field->Type == 'N' || field->TextNumber) return NumberKey;
  return StoredKey;
}
