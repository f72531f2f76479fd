// Windows code pages on ICU converters: the code page table, the process's ANSI and OEM code
// pages and user locale, and conversions with lossy-character reporting.
#include "platform/os/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace {

int GAnsiCodePage = 1252;
int GOemCodePage = 437;
unsigned GUserDefaultLCID = 0x0409;

// Windows code page numbers and the ICU converters that hold the same tables. 867 and 868,
// which dBase language drivers name, are not Windows code pages (ICU's tables under those IBM
// numbers are other character sets), so they are not offered.
struct TCodePageName {
  int CodePage;
  const char* IcuName;
};
constexpr TCodePageName CodePageNames[] = {
    {437, "ibm-437"},          {720, "ibm-720"},
    {737, "ibm-737"},          {775, "ibm-775"},
    {850, "ibm-850"},          {852, "ibm-852"},
    {855, "ibm-855"},          {857, "ibm-857"},
    {858, "ibm-858"},          {860, "ibm-860"},
    {861, "ibm-861"},          {862, "ibm-862"},
    {863, "ibm-863"},          {864, "ibm-864"},
    {865, "ibm-865"},          {866, "ibm-866"},
    {869, "ibm-869"},          {874, "windows-874"},
    {932, "windows-932"},      {936, "windows-936"},
    {949, "windows-949"},      {950, "windows-950"},
    {1250, "windows-1250"},    {1251, "windows-1251"},
    {1252, "windows-1252"},    {1253, "windows-1253"},
    {1254, "windows-1254"},    {1255, "windows-1255"},
    {1256, "windows-1256"},    {1257, "windows-1257"},
    {1258, "windows-1258"},    {10000, "macintosh"},
    {10006, "x-mac-greek"},    {10007, "x-mac-cyrillic"},
    {10029, "x-mac-centraleurroman"}, {10081, "x-mac-turkish"},
    {20127, "US-ASCII"},       {20866, "KOI8-R"},
    {21866, "KOI8-U"},         {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},     {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},     {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},     {28599, "ISO-8859-9"},
    {28605, "ISO-8859-15"},    {65001, "UTF-8"},
};

const char* IcuNameOf(int codePage) {
  for (const TCodePageName& entry : CodePageNames)
    if (entry.CodePage == codePage) return entry.IcuName;
  return nullptr;
}

struct TConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using TConverterPtr = std::unique_ptr<UConverter, TConverterCloser>;

TConverterPtr OpenConverter(int codePage) {
  const char* name = IcuNameOf(codePage);
  if (!name) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  TConverterPtr converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

// What one code page needs for fast conversion. Single-byte code pages convert by table;
// multi-byte ones through a converter, which ICU does not allow to be shared between threads.
struct TCodePage {
  int Number = 0;
  bool SingleByte = false;
  std::array<char16_t, 256> ToWide{};           // single-byte: the character of each byte
  std::vector<int16_t> FromWide;                // single-byte: the byte of each UTF-16 unit, or -1
  std::vector<int16_t> FromWideBestFit;         // the same with ICU's fallbacks, built on demand
  std::array<bool, 256> LeadByte{};             // multi-byte: bytes that start a pair
  std::mutex ConverterLock;                     // multi-byte: guards Converter
  TConverterPtr Converter;
};

// Bytes a single-byte table leaves undefined become the C1 control of the same value, as
// Windows does for the gaps of 1252, so they survive a round trip.
constexpr char16_t Undefined = 0xFFFD;

void BuildSingleByte(TCodePage& page, UConverter* converter) {
  page.SingleByte = true;
  UErrorCode callbackStatus = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                      &callbackStatus);
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    char16_t unit[2];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    const int32_t n = ucnv_toUChars(converter, reinterpret_cast<UChar*>(unit), 2, &byte, 1, &status);
    char16_t c = U_SUCCESS(status) && n == 1 ? unit[0] : Undefined;
    if (c == Undefined && b >= 0x80 && b <= 0x9F) c = static_cast<char16_t>(b);
    page.ToWide[b] = c;
  }
  page.FromWide.assign(0x10000, -1);
  for (int b = 255; b >= 0; --b)  // the lowest byte wins where two bytes share a character
    if (page.ToWide[b] != Undefined) page.FromWide[page.ToWide[b]] = static_cast<int16_t>(b);
}

// The exact table completed with the converter's fallback mappings.
std::vector<int16_t> BuildBestFit(const TCodePage& page) {
  std::vector<int16_t> table = page.FromWide;
  TConverterPtr converter = OpenConverter(page.Number);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
  ucnv_setFallback(converter.get(), true);
  for (int unit = 0; unit < 0x10000; ++unit) {
    if (table[unit] >= 0 || (unit >= 0xD800 && unit <= 0xDFFF)) continue;
    const UChar c = static_cast<UChar>(unit);
    char byte;
    status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter.get());
    if (ucnv_fromUChars(converter.get(), &byte, 1, &c, 1, &status) == 1 && U_SUCCESS(status))
      table[unit] = static_cast<unsigned char>(byte);
  }
  return table;
}

void BuildMultiByte(TCodePage& page, TConverterPtr converter) {
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    UChar unit[2];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter.get());
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ucnv_toUChars(converter.get(), unit, 2, &byte, 1, &status);
    page.LeadByte[b] = status == U_TRUNCATED_CHAR_FOUND;
  }
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(converter.get());
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                      &status);
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  page.Converter = std::move(converter);
}

// The code page's conversion data, built on first use and kept for the life of the process;
// nullptr when ICU cannot convert it.
TCodePage* CodePageData(int codePage) {
  static std::mutex lock;
  static std::map<int, std::unique_ptr<TCodePage>> pages;
  std::lock_guard guard(lock);
  auto found = pages.find(codePage);
  if (found != pages.end()) return found->second.get();
  std::unique_ptr<TCodePage> page;
  if (TConverterPtr converter = OpenConverter(codePage)) {
    page = std::make_unique<TCodePage>();
    page->Number = codePage;
    if (ucnv_getMaxCharSize(converter.get()) == 1)
      BuildSingleByte(*page, converter.get());
    else
      BuildMultiByte(*page, std::move(converter));
  }
  return pages.emplace(codePage, std::move(page)).first->second.get();
}

// Counts the characters the target cannot hold and writes the substitution character for them.
void CountingSubstitute(const void* context, UConverterFromUnicodeArgs* args,
                        const UChar* codeUnits, int32_t length, UChar32 codePoint,
                        UConverterCallbackReason reason, UErrorCode* status) {
  if (reason <= UCNV_IRREGULAR) *static_cast<bool*>(const_cast<void*>(context)) = true;
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, status);
}

}  // namespace

int AnsiCodePage() { return GAnsiCodePage; }
void SetAnsiCodePage(int codePage) { GAnsiCodePage = codePage; }
int OemCodePage() { return GOemCodePage; }
void SetOemCodePage(int codePage) { GOemCodePage = codePage; }
unsigned UserDefaultLCID() { return GUserDefaultLCID; }
void SetUserDefaultLCID(unsigned lcid) { GUserDefaultLCID = lcid; }

std::vector<std::string> InstalledCodePages() {
  std::map<int, std::string> available;  // ascending
  for (const TCodePageName& entry : CodePageNames)
    if (CodePageData(entry.CodePage)) available[entry.CodePage] = std::to_string(entry.CodePage);
  std::vector<std::string> result;
  for (auto& [number, text] : available) result.push_back(text);
  return result;
}

bool IsCodePageAvailable(int codePage) { return CodePageData(codePage) != nullptr; }

bool IsSingleByteCodePage(int codePage) {
  const TCodePage* page = CodePageData(codePage);
  return page && page->SingleByte;
}

bool IsDBCSLeadByteEx(int codePage, unsigned char byte) {
  const TCodePage* page = CodePageData(codePage);
  return page && !page->SingleByte && page->LeadByte[byte];
}

std::u16string MultiByteToWide(int codePage, std::string_view bytes) {
  TCodePage* page = CodePageData(codePage);
  if (!page || bytes.empty()) return {};
  std::u16string text;
  if (page->SingleByte) {
    text.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
      text[i] = page->ToWide[static_cast<unsigned char>(bytes[i])];
    return text;
  }
  std::lock_guard guard(page->ConverterLock);
  text.resize(bytes.size() * 2 + 2);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetToUnicode(page->Converter.get());
  const int32_t n = ucnv_toUChars(page->Converter.get(), reinterpret_cast<UChar*>(text.data()),
                                  static_cast<int32_t>(text.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  text.resize(U_SUCCESS(status) ? n : 0);
  return text;
}

namespace {

// The best-fit table of a single-byte code page, built the first time it is asked for.
const std::vector<int16_t>& BestFitTable(TCodePage& page) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  if (page.FromWideBestFit.empty()) page.FromWideBestFit = BuildBestFit(page);
  return page.FromWideBestFit;
}

}  // namespace

std::string WideToMultiByte(int codePage, std::u16string_view text, bool* lossy, bool bestFit) {
  bool lost = false;
  std::string bytes;
  TCodePage* page = CodePageData(codePage);
  if (!page) {
    lost = !text.empty();
  } else if (page->SingleByte) {
    const std::vector<int16_t>& table = bestFit ? BestFitTable(*page) : page->FromWide;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      const int16_t byte = table[text[i]];
      if (byte >= 0) {
        bytes += static_cast<char>(byte);
        continue;
      }
      bytes += '?';
      lost = true;
      // A surrogate pair is one character and gets one '?'.
      if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        ++i;
    }
  } else if (!text.empty()) {
    std::lock_guard guard(page->ConverterLock);
    UConverter* converter = page->Converter.get();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    ucnv_setFallback(converter, bestFit);
    ucnv_setFromUCallBack(converter, CountingSubstitute, &lost, nullptr, nullptr, &status);
    bytes.resize(text.size() * ucnv_getMaxCharSize(converter) + 4);
    const int32_t n = ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()),
                                      reinterpret_cast<const UChar*>(text.data()),
                                      static_cast<int32_t>(text.size()), &status);
    bytes.resize(U_SUCCESS(status) ? n : 0);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                          &status);
  }
  if (lossy) *lossy = lost;
  return bytes;
}

std::string TranslateBytes(int fromCodePage, int toCodePage, std::string_view bytes, bool* lossy) {
  if (fromCodePage == toCodePage) {
    if (lossy) *lossy = false;
    return std::string(bytes);
  }
  return WideToMultiByte(toCodePage, MultiByteToWide(fromCodePage, bytes), lossy);
}

std::string OemToAnsi(std::string_view bytes, bool* lossy) {
  return TranslateBytes(GOemCodePage, GAnsiCodePage, bytes, lossy);
}

std::string AnsiToOem(std::string_view bytes, bool* lossy) {
  return TranslateBytes(GAnsiCodePage, GOemCodePage, bytes, lossy);
}
