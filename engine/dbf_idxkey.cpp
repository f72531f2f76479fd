// Index keys: numeric encodings and the comparison of a tag's keys.
#include "engine/dbf_idxkey.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/dbf_common.h"

namespace {

constexpr int kMdxExponentBias = 0x34;
constexpr uint8_t kMdxNegativeBit = 0x80;
constexpr int kMdxDigitBytes = 8;
constexpr int kMdxMaxDigits = 2 * kMdxDigitBytes;
constexpr int kMdxSignificantDigits = 15;

// A decoded MDX key: sign, decimal exponent and digits without leading zeros (the first digit
// is not 0 unless the value is 0, which has no digits).
struct TMdxNumber {
  bool Negative = false;
  int Exponent = 0;
  int DigitCount = 0;
  std::array<uint8_t, kMdxMaxDigits> Digits{};
};

TMdxNumber DecodeDigits(const uint8_t* key) {
  TMdxNumber number;
  number.Exponent = key[0] - kMdxExponentBias;
  std::array<uint8_t, kMdxMaxDigits> raw{};
  for (int i = 0; i < kMdxDigitBytes; ++i) {
    raw[2 * i] = key[2 + i] >> 4;
    raw[2 * i + 1] = key[2 + i] & 0x0F;
  }
  // Other writers may leave leading zero digits: normalise them away so that the exponent
  // alone tells magnitudes apart.
  int first = 0;
  while (first < kMdxMaxDigits && raw[first] == 0) ++first;
  int last = kMdxMaxDigits;
  while (last > first && raw[last - 1] == 0) --last;
  if (first == last) return number;  // zero, whatever its sign bit says
  number.Negative = (key[1] & kMdxNegativeBit) != 0;
  number.Exponent -= first;
  number.DigitCount = last - first;
  std::copy(raw.begin() + first, raw.begin() + last, number.Digits.begin());
  return number;
}

// Magnitudes of two non-zero or zero numbers: negative, 0 or positive.
int CompareMagnitude(const TMdxNumber& a, const TMdxNumber& b) {
  if (a.DigitCount == 0 || b.DigitCount == 0) return (a.DigitCount != 0) - (b.DigitCount != 0);
  if (a.Exponent != b.Exponent) return a.Exponent < b.Exponent ? -1 : 1;
  for (int i = 0; i < kMdxMaxDigits; ++i) {
    if (a.Digits[i] != b.Digits[i]) return a.Digits[i] < b.Digits[i] ? -1 : 1;
  }
  return 0;
}

int CompareMdx(const uint8_t* a, const uint8_t* b) {
  TMdxNumber x = DecodeDigits(a);
  TMdxNumber y = DecodeDigits(b);
  if (x.Negative != y.Negative) return x.Negative ? -1 : 1;
  int magnitude = CompareMagnitude(x, y);
  return x.Negative ? -magnitude : magnitude;
}

int CompareNdx(const uint8_t* a, const uint8_t* b) {
  double x = GetLEDouble(a);
  double y = GetLEDouble(b);
  return x < y ? -1 : (y < x ? 1 : 0);
}

int CompareCharacters(const uint8_t* a, const uint8_t* b, int32_t length, PCollationTable collation) {
  // Byte order is the common case and memcmp its fastest form.
  if (collation == BINARY_COLLATION) return std::memcmp(a, b, static_cast<size_t>(length));
  return CompareKeys(collation, a, length, length, b) - koEqual;
}

}  // namespace

void EncodeMdxNumber(double value, uint8_t* key) {
  std::memset(key, 0, kMdxNumericKeyLength);
  int exponent = 0;
  std::string digits;
  if (value != 0 && std::isfinite(value)) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", kMdxSignificantDigits - 1, std::fabs(value));
    // "d.dddddddddddddde+XX": the digits around the point, then the exponent of the first.
    for (const char* p = text; *p && *p != 'e'; ++p) {
      if (*p != '.') digits += *p;
    }
    exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
    digits.erase(digits.find_last_not_of('0') + 1);
  }
  key[0] = static_cast<uint8_t>(exponent + kMdxExponentBias);
  key[1] = static_cast<uint8_t>((digits.size() + 1) / 2 * 8 + 1);
  if (value < 0) key[1] |= kMdxNegativeBit;
  for (size_t i = 0; i < digits.size(); ++i) {
    uint8_t digit = static_cast<uint8_t>(digits[i] - '0');
    key[2 + i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(digit << 4) : digit;
  }
}

double DecodeMdxNumber(const uint8_t* key) {
  TMdxNumber number = DecodeDigits(key);
  if (number.DigitCount == 0) return 0;
  std::string text = "0.";
  for (int i = 0; i < number.DigitCount; ++i) text += static_cast<char>('0' + number.Digits[i]);
  text += "e" + std::to_string(number.Exponent);
  double value = std::strtod(text.c_str(), nullptr);
  return number.Negative ? -value : value;
}

double NumericKeyValue(TIndexKeyKind kind, const uint8_t* key) {
  return kind == TIndexKeyKind::MdxNumeric ? DecodeMdxNumber(key) : GetLEDouble(key);
}

int TIndexKeyOrder::Compare(const uint8_t* a, const uint8_t* b) const {
  int result;
  switch (Kind) {
    case TIndexKeyKind::MdxNumeric: result = CompareMdx(a, b); break;
    case TIndexKeyKind::NdxNumeric: result = CompareNdx(a, b); break;
    default: result = CompareCharacters(a, b, KeyLength, Collation); break;
  }
  if (result != 0) result = result < 0 ? -1 : 1;
  return Descending ? -result : result;
}

uint64_t TIndexKeyOrder::SortPrefix(const uint8_t* key) const {
  if (Kind != TIndexKeyKind::Character) return 0;
  uint64_t prefix = 0;
  for (int32_t i = 0; i < 8; ++i) {
    // Every key of a tag has its length, so the bytes past a short key's end tie.
    const uint8_t byte = i < KeyLength ? key[i] : 0;
    prefix = prefix << 8 | (Collation == BINARY_COLLATION ? byte : Collation[byte]);
  }
  return Descending ? ~prefix : prefix;
}
