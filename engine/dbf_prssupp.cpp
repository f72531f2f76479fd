// Integer-to-text helpers of the expression support unit.
#include "engine/dbf_prssupp.h"

namespace {

// Digits of `magnitude`, least significant first, at most `limit` of them (at least one).
int ReverseDigits(uint64_t magnitude, int limit, char* out) {
  int count = 0;
  do {
    out[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && count < limit);
  return count;
}

uint64_t Magnitude(int64_t value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

int DigitsOf(int64_t value, char* out) {
  char reversed[20];
  int count = ReverseDigits(Magnitude(value), 20, reversed);
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

void FixedTextOf(int64_t value, int width, char* out, char fill) {
  if (width < 1) return;
  char reversed[20];
  int count = ReverseDigits(Magnitude(value), width < 20 ? width : 20, reversed);
  int fillCount = width - count;
  for (int i = 0; i < fillCount; ++i) out[i] = fill;
  int pos = fillCount;
  if (value < 0) {
    if (fill == '0') {
      out[0] = '-';
    } else {
      if (fillCount == 0) {
        --count;  // the most significant kept digit makes room for the sign
        ++pos;
      }
      out[pos - 1] = '-';
    }
  }
  for (int i = count - 1; i >= 0; --i) out[pos++] = reversed[i];
}

}  // namespace

int IntToDigits(int32_t value, char* out) { return DigitsOf(value, out); }
int Int64ToDigits(int64_t value, char* out) { return DigitsOf(value, out); }

void IntToFixedText(int32_t value, int width, char* out, char fill) {
  FixedTextOf(value, width, out, fill);
}
void Int64ToFixedText(int64_t value, int width, char* out, char fill) {
  FixedTextOf(value, width, out, fill);
}
