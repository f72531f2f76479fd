// Index keys: the byte encodings of numeric keys (NDX doubles, the 12-byte MDX decimal form)
// and the comparison of two keys of one tag. Pure functions over byte spans; no file access.
//
// MDX numeric key (12 bytes):
//   OFFSET | SIZE | MEANING
//        0 |    1 | decimal exponent + 52 (digits before the decimal point)
//        1 |    1 | bit 7: negative; the rest from the digit count (we write
//          |      | ((digits + 1) div 2) * 8 + 1, other programs digits * 4 + 1)
//        2 |    8 | decimal digits, two per byte, high nibble first, zero-padded
//       10 |    2 | 0
// Since byte 1 differs between writers, keys are compared by the value they decode to (sign,
// exponent, digits), never by their raw bytes.
#pragma once

#include <cstdint>

#include "engine/dbf_collate.h"

inline constexpr int32_t kMdxNumericKeyLength = 12;
inline constexpr int32_t kNdxNumericKeyLength = 8;
inline constexpr int32_t kMaxCharKeyLength = 100;

// How a tag's keys compare.
enum class TIndexKeyKind : uint8_t { Character, NdxNumeric, MdxNumeric };

// The 12-byte MDX form of a value (at most 15 significant digits).
void EncodeMdxNumber(double value, uint8_t* key);
// The value an MDX numeric key stands for (exact to the 16 digits it can hold).
double DecodeMdxNumber(const uint8_t* key);

// The comparison a tag uses: key kind, its length, whether it is descending, and for
// character keys the collation.
struct TIndexKeyOrder {
  TIndexKeyKind Kind = TIndexKeyKind::Character;
  int32_t KeyLength = 0;
  bool Descending = false;
  PCollationTable Collation = BINARY_COLLATION;

  // Negative, 0 or positive as key `a` sorts before, with or after key `b` in the tag.
  int Compare(const uint8_t* a, const uint8_t* b) const;
  // A number that orders two keys as Compare does wherever their first eight bytes differ in
  // weight; equal numbers leave the order to Compare (numeric keys all give 0). A sort of many
  // keys compares these first and so touches the keys themselves only where they tie.
  uint64_t SortPrefix(const uint8_t* key) const;
};

// The value a numeric key (NDX or MDX) stands for.
double NumericKeyValue(TIndexKeyKind kind, const uint8_t* key);
