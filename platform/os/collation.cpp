// CompareStringA, CharUpperA and CharLowerA on ICU: collators and per-code-page case tables,
// built once per locale and cached, since filters run them over every record.
#include "platform/os/collation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "platform/os/codepage.h"

namespace {

// Deleter that lets each cached unique_ptr close its collator with ucol_close when the cache is
// destroyed.
struct TCollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

// A collator per locale and case rule. ICU collators may be shared between threads for
// comparing, so one lock guards only the cache.
const UCollator* CollatorFor(unsigned lcid, bool ignoreCase) {
  static std::mutex lock;
  // Keyed by (LCID, ignoreCase). Entries are never removed, so a returned collator pointer stays
  // valid for the rest of the process.
  static std::map<std::pair<unsigned, bool>, std::unique_ptr<UCollator, TCollatorCloser>> cache;
  std::lock_guard guard(lock);
  // On first use of a key, operator[] inserts an empty slot, which is filled below while the lock
  // is still held.
  auto& slot = cache[{lcid, ignoreCase}];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(ucol_open(LocaleNameForLCID(lcid).c_str(), &status));
    // If the locale's collator cannot be opened, the root collation ("") is used instead.
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      slot.reset(ucol_open("", &status));
    }
    // Secondary strength drops case (and width) differences but keeps accents, as
    // NORM_IGNORECASE does.
    ucol_setStrength(slot.get(), ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
  }
  return slot.get();
}

using TCaseTable = std::array<unsigned char, 256>;
struct TCaseTables {
  TCaseTable Upper;
  TCaseTable Lower;
};

// Maps one byte's character with the locale's full case mapping; keeps the byte unless the
// result is exactly one byte of the code page.
unsigned char MapByte(int codePage, const std::string& locale, unsigned char byte, bool upper) {
  // The byte is decoded alone. An empty result, as from an unavailable code page, keeps the byte
  // unchanged.
  const std::u16string wide = MultiByteToWide(codePage, std::string_view(reinterpret_cast<const char*>(&byte), 1));
  if (wide.size() != 1) return byte;
  char16_t mapped[8];
  UErrorCode status = U_ZERO_ERROR;
  const UChar* source = reinterpret_cast<const UChar*>(wide.data());
  auto* target = reinterpret_cast<UChar*>(mapped);
  // Full case mapping can grow a character: 'ß' (0xDF in 1252) uppercases to "SS", so n is 2 and
  // the byte stays.
  const int32_t n = upper ? u_strToUpper(target, 8, source, 1, locale.c_str(), &status)
                          : u_strToLower(target, 8, source, 1, locale.c_str(), &status);
  if (U_FAILURE(status) || n != 1) return byte;
  bool lossy = false;
  // A mapped character the code page cannot hold sets lossy, so the byte is kept. In 1252, 'ÿ'
  // 0xFF uppercases to U+0178, which 1252 holds at 0x9F, so the byte becomes 0x9F.
  const std::string back = WideToMultiByte(codePage, std::u16string_view(mapped, 1), &lossy);
  return !lossy && back.size() == 1 ? static_cast<unsigned char>(back[0]) : byte;
}

// Builds 256 upper and 256 lower entries once per (code page, LCID), with four conversions per
// byte. The unique_ptr keeps each table's address stable when the map grows, so the returned
// reference stays valid.
const TCaseTables& CaseTablesFor(int codePage, unsigned lcid) {
  static std::mutex lock;
  static std::map<std::pair<int, unsigned>, std::unique_ptr<TCaseTables>> cache;
  std::lock_guard guard(lock);
  auto& slot = cache[{codePage, lcid}];
  if (!slot) {
    slot = std::make_unique<TCaseTables>();
    const std::string locale = LocaleNameForLCID(lcid);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      // A lead byte is not a whole character, so it maps to itself.
      const bool lead = IsDBCSLeadByteEx(codePage, byte);
      slot->Upper[b] = lead ? byte : MapByte(codePage, locale, byte, true);
      slot->Lower[b] = lead ? byte : MapByte(codePage, locale, byte, false);
    }
  }
  return *slot;
}

// Reads the ANSI code page and the user LCID on every call, so a later SetAnsiCodePage picks a
// different cached table.
void MapCase(char* text, size_t length, bool upper) {
  const int codePage = AnsiCodePage();
  const TCaseTables& tables = CaseTablesFor(codePage, UserDefaultLCID());
  const TCaseTable& table = upper ? tables.Upper : tables.Lower;
  const bool singleByte = IsSingleByteCodePage(codePage);
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Skips the lead byte and its trail byte. A lead byte at the very end just ends the loop.
    if (!singleByte && IsDBCSLeadByteEx(codePage, byte)) {
      ++i;  // a double-byte character keeps its case
      continue;
    }
    text[i] = static_cast<char>(table[byte]);
  }
}

}  // namespace

std::string LocaleNameForLCID(unsigned lcid) {
  char name[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  // On failure or an empty result, "" is returned, which ucol_open treats as the root collation.
  const int32_t n = uloc_getLocaleForLCID(lcid, name, sizeof name, &status);
  if (U_FAILURE(status) || n <= 0) return {};
  return std::string(name, n);
}

int CompareStringCP(unsigned lcid, unsigned flags, int codePage, std::string_view a,
                    std::string_view b) {
  const std::u16string wideA = MultiByteToWide(codePage, a);
  const std::u16string wideB = MultiByteToWide(codePage, b);
  const UCollationResult order = ucol_strcoll(
      CollatorFor(lcid, (flags & NORM_IGNORECASE) != 0),
      reinterpret_cast<const UChar*>(wideA.data()), static_cast<int32_t>(wideA.size()),
      reinterpret_cast<const UChar*>(wideB.data()), static_cast<int32_t>(wideB.size()));
  // Reduces ICU's result to exactly -1, 0 or 1.
  return order == UCOL_LESS ? -1 : (order == UCOL_GREATER ? 1 : 0);
}

int CompareStringA(unsigned lcid, unsigned flags, std::string_view a, std::string_view b) {
  return CompareStringCP(lcid, flags, AnsiCodePage(), a, b);
}

std::string CollationKey(unsigned lcid, std::u16string_view text) {
  // Always uses the case-sensitive (tertiary) collator, so keys never ignore case.
  const UCollator* collator = CollatorFor(lcid, false);
  const auto* source = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  // First tries 64 bytes. ucol_getSortKey returns the full length it needs, so a longer key takes
  // a second call with the exact size.
  std::string key(64, '\0');
  int32_t needed = ucol_getSortKey(collator, source, length,
                                   reinterpret_cast<uint8_t*>(key.data()),
                                   static_cast<int32_t>(key.size()));
  if (needed > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<std::size_t>(needed));
    needed = ucol_getSortKey(collator, source, length, reinterpret_cast<uint8_t*>(key.data()),
                             needed);
  }
  // ICU's length counts a final zero byte. For example, needed 10 gives a 9-byte key, and 0
  // (failure) gives an empty key.
  key.resize(needed > 0 ? static_cast<std::size_t>(needed) - 1 : 0);  // without ICU's final 0
  return key;
}

void CharUpperBuff(char* text, size_t length) { MapCase(text, length, true); }
void CharLowerBuff(char* text, size_t length) { MapCase(text, length, false); }

std::string AnsiUpperCase(std::string_view text) {
  std::string result(text);
  CharUpperBuff(result.data(), result.size());
  return result;
}

std::string AnsiLowerCase(std::string_view text) {
  std::string result(text);
  CharLowerBuff(result.data(), result.size());
  return result;
}

int AnsiCompareStr(std::string_view a, std::string_view b) {
  // Flags 0 means the tertiary collator, so case differences count.
  return CompareStringA(UserDefaultLCID(), 0, a, b);
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  return CompareStringA(UserDefaultLCID(), NORM_IGNORECASE, a, b);
}

// Equal only when the case-insensitive collation finds no difference. Accents still count.
bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }
