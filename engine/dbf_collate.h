// Collation tables: the registry that maps language driver ids to the weight tables by which
// index files order character keys, and the key comparison over a table.
//
// The registry is filled once, on first use, with the dBase and FoxPro drivers' sort orders;
// single-threaded use, like the rest of the engine. The 35 shared weight tables are generated
// by tools/collgen into dbf_collate_tables.cpp.
#pragma once

#include <cstdint>
#include <string>

// A collation: 256 weights indexed by byte value. BINARY_COLLATION is the binary marker (bytes
// compare as unsigned values); nullptr is "no collation" (an id outside 0..255).
using PCollationTable = const uint8_t*;
extern const PCollationTable BINARY_COLLATION;

// Registers a table (or BINARY_COLLATION) and its name, cut to 8 characters, for a driver id.
// False for ids outside 0..255.
bool RegisterCollation(int id, PCollationTable table, const std::string& name);
// The table registered for an id; BINARY_COLLATION when none was; nullptr outside 0..255.
PCollationTable CollationFor(int id);
// The name registered for an id ("DBWINWE0"); empty when none was or outside 0..255.
std::string CollationNameFor(int id);

// The order of two keys, as index pages compare them.
enum TKeyOrder : int { koLess = 1, koEqual = 2, koGreater = 3 };

// Compares keyA (lengthA bytes) with keyB (lengthB bytes) by the table's weights (as unsigned
// bytes with BINARY_COLLATION); the first difference decides, then the shorter key sorts
// first. REQUIRES: table is not nullptr.
TKeyOrder CompareKeys(PCollationTable table, const void* keyA, int lengthA, int lengthB,
                      const void* keyB);

// The generated weight tables W1..W35 (kCollationWeights[0] is W1).
inline constexpr int kCollationTableCount = 35;
extern const uint8_t kCollationWeights[kCollationTableCount][256];
