// The collation registry and CompareKeys.
#include "engine/dbf_collate.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The binary marker is a table of its own so that a pointer to it is never mistaken for none;
// CompareKeys never reads it.
constexpr uint8_t kBinaryMarker[256] = {};

// RegisterCollation keeps at most this many characters of a name, so "DB437US0X" is stored as
// "DB437US0".
constexpr size_t kNameLength = 8;

// A slot never registered keeps these defaults: the binary marker and an empty name, which is what
// CollationFor and CollationNameFor then report.
struct TCollationEntry {
  PCollationTable Table = kBinaryMarker;
  std::string Name;
};

// The registrations the engine starts with: id, registered name, table (1 = W1 ...; 0 = binary).
struct TRegistration {
  uint8_t Id;
  const char* Name;
  int Table;
};

constexpr TRegistration kRegistrations[] = {
    {0x59, "DBWINES0", 1},  {0x57, "DBWINUS0", 0},  {0x58, "DBWINWE0", 1},
    {0x0F, "DB437DE0", 2},  {0x18, "DB437ES1", 3},  {0x0B, "DB437FI0", 4},
    {0x0D, "DB437FR0", 5},  {0x86, "db437gr0", 6},  {0x11, "DB437IT0", 5},
    {0x09, "DB437NL0", 5},  {0x15, "DB437SV0", 7},  {0x19, "DB437UK0", 5},
    {0x1B, "DB437US0", 8},  {0x1D, "DB850CF0", 9},  {0x10, "DB850DE0", 10},
    {0x14, "DB850ES0", 11}, {0x0E, "DB850FR0", 11}, {0x12, "DB850IT1", 11},
    {0x0A, "DB850NL0", 11}, {0x25, "DB850PT0", 12}, {0x16, "DB850SV1", 13},
    {0x1A, "DB850UK0", 11}, {0x37, "DB850US0", 14}, {0x1F, "DB852CZ0", 15},
    {0x22, "db852hdc", 16}, {0x23, "db852po0", 17}, {0x87, "db852sl0", 18},
    {0x88, "DB857TR0", 19}, {0x24, "DB860PT0", 20}, {0x1C, "DB863CF1", 21},
    {0x08, "DB865DA0", 22}, {0x17, "DB865NO0", 22}, {0x26, "db866ru0", 23},
    {0x20, "DB867CZ0", 24}, {0x50, "db874th0", 25}, {0x13, "DB932JP0", 0},
    {0x56, "DB932JP1", 26}, {0x4D, "DB936CN0", 27}, {0x4E, "DB949KO0", 27},
    {0x4F, "DB950TW0", 27}, {0x85, "dbHebrew", 28}, {0x68, "FOXCZ895", 29},
    {0x9B, "FOXCZWIN", 30}, {0x5E, "FOXDE437", 31}, {0x61, "FOXDEWIN", 32},
    {0x5F, "FOXNO437", 33}, {0x60, "FOXNO850", 34}, {0x62, "FOXNOWIN", 35},
};

// The function-local static fills the slots from kRegistrations on the first call, so every lookup
// and registration meets a filled registry. Later RegisterCollation calls overwrite slots in
// place, the starting ones included.
std::array<TCollationEntry, 256>& Registry() {
  static std::array<TCollationEntry, 256> registry = [] {
    std::array<TCollationEntry, 256> entries;
    for (const TRegistration& r : kRegistrations) {
      // Entries are applied in list order, so for an id listed twice the later entry wins.
      entries[r.Id].Table = r.Table == 0 ? kBinaryMarker : kCollationWeights[r.Table - 1];
      entries[r.Id].Name = r.Name;
    }
    return entries;
  }();
  return registry;
}

// Registry has exactly 256 slots; every public function checks an id here before indexing it.
bool IsId(int id) { return id >= 0 && id <= 255; }

}  // namespace

const PCollationTable BINARY_COLLATION = kBinaryMarker;

bool RegisterCollation(int id, PCollationTable table, const std::string& name) {
  if (!IsId(id)) return false;
  TCollationEntry& entry = Registry()[id];
  entry.Table = table;
  // The table is stored as given, and a name shorter than the limit is kept whole.
  entry.Name = name.substr(0, kNameLength);
  return true;
}

PCollationTable CollationFor(int id) { return IsId(id) ? Registry()[id].Table : nullptr; }

std::string CollationNameFor(int id) { return IsId(id) ? Registry()[id].Name : std::string(); }

TKeyOrder CompareKeys(PCollationTable table, const void* keyA, int lengthA, int lengthB,
                      const void* keyB) {
  const auto* a = static_cast<const uint8_t*>(keyA);
  const auto* b = static_cast<const uint8_t*>(keyB);
  // A negative length counts as zero bytes here, so neither memcmp nor the weight loop reads
  // through it.
  const int common = std::max(0, std::min(lengthA, lengthB));
  int order = 0;
  if (table == BINARY_COLLATION) {
    // memcmp is not called with no common bytes. Only the sign of its result is used.
    order = common == 0 ? 0 : std::memcmp(a, b, static_cast<size_t>(common));
  } else {
    // Weights are promoted to int, so each difference lies in -255..255. The loop stops at the
    // first nonzero one, e.g. weights 10 and 12 give -2, which is koLess.
    for (int i = 0; i < common && order == 0; ++i) order = table[a[i]] - table[b[i]];
  }
  // When the common bytes tie, the longer key sorts after: lengths 3 and 5 give 0 - 1 = -1, which
  // is koLess.
  if (order == 0) order = (lengthA > lengthB) - (lengthA < lengthB);
  return order < 0 ? koLess : order == 0 ? koEqual : koGreater;
}
