// Locale text comparison and case mapping over ANSI code-page bytes (CompareStringA,
// CharUpperA, CharLowerA) on ICU collators and case mapping, cached per locale.
#pragma once

#include <string>
#include <string_view>

// The ICU locale name for a Windows LCID ("en_US", "fa_IR", "es_ES@collation=traditional"
// for 0x040A ...); "root" or "" (both the root collation) for LCIDs ICU does not know.
std::string LocaleNameForLCID(unsigned lcid);

inline constexpr unsigned NORM_IGNORECASE = 0x00000001;

// Compares two texts in codePage bytes with the collation of the locale: negative, 0 or
// positive (CompareStringA's CSTR_LESS_THAN / EQUAL / GREATER_THAN minus 2). Case and accents
// count; NORM_IGNORECASE makes case not count (accents still do). Bytes are converted with
// MultiByteToWide first.
int CompareStringCP(unsigned lcid, unsigned flags, int codePage, std::string_view a,
                     std::string_view b);
// The same over the ANSI code page.
int CompareStringA(unsigned lcid, unsigned flags, std::string_view a, std::string_view b);

// The locale's collation key of a text: keys compare byte for byte (std::string's <) as the
// texts collate, case and accents counting. For sorting many texts, where each is keyed once.
std::string CollationKey(unsigned lcid, std::u16string_view text);

// Case mapping of ANSI code-page bytes in place, character by character, following the user's
// locale; a character whose mapped form is not one character of the code page stays as it is,
// so the length never changes. Double-byte characters are left as they are.
void CharUpperBuff(char* text, size_t length);
void CharLowerBuff(char* text, size_t length);

// Copies mapped with CharUpperBuff / CharLowerBuff.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// CompareStringA with the user's locale, case-sensitive / ignoring case.
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
