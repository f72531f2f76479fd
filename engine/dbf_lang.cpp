// The language driver table and the look-ups over it; TDbfGlobals; TranslateText.
#include "engine/dbf_lang.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "engine/dbf_collate.h"
#include "platform/os/codepage.h"
#include "platform/os/osservices.h"
#include "platform/rtl/sysutils.h"

namespace {

// Name suffix markers: id 0 builds no name, id 0x8E the special name.
constexpr char kNoName[] = "\x01";
// A marker suffix. LanguageNameFor compares it by content with strcmp, so no listed suffix may
// equal it.
constexpr char kSpecialName[] = "\x02";
// Returned whole for the driver whose suffix is kSpecialName, instead of a name built from a code
// page and suffix.
constexpr char kSpecialLanguageName[] = "BGDB868";

// One row per listed driver id. FindDriver returns the first row whose Id matches.
struct TLangDriver {
  uint8_t Id;
  uint16_t CodePage;
  uint32_t Locale;
  const char* Suffix;
};

// Ids not listed have code page 0, locale 0 and no suffix.
constexpr TLangDriver kLangDrivers[] = {
    {0x00, 0, 0x10000, kNoName},   {0x01, 437, 0x0409, "US0"},   {0x02, 850, 0x0809, "UK0"},
    {0x03, 1252, 0x0809, "UK0"},   {0x04, 10000, 0x0809, "UK0"}, {0x08, 865, 0x0406, "DA0"},
    {0x09, 437, 0x0413, "NL0"},    {0x0A, 850, 0x0413, "NL0"},   {0x0B, 437, 0x040B, "FI0"},
    {0x0C, 850, 0x040B, "FI0"},    {0x0D, 437, 0x040C, "FR0"},   {0x0E, 850, 0x040C, "FR0"},
    {0x0F, 437, 0x0407, "DE0"},    {0x10, 850, 0x0407, "DE0"},   {0x11, 437, 0x0410, "IT0"},
    {0x12, 850, 0x0410, "IT1"},    {0x13, 932, 0x0411, "JP0"},   {0x14, 850, 0x040A, "ES0"},
    {0x15, 437, 0x041D, "SV0"},    {0x16, 850, 0x041D, "SV1"},   {0x17, 865, 0x0414, "NO0"},
    {0x18, 437, 0x040A, "ES1"},    {0x19, 437, 0x0809, "UK0"},   {0x1A, 850, 0x0809, "UK0"},
    {0x1B, 437, 0x0409, "US0"},    {0x1C, 863, 0x0C0C, "CF1"},   {0x1D, 850, 0x0C0C, "CF1"},
    {0x1F, 852, 0x0405, "CZ0"},    {0x20, 867, 0x0405, "CZ0"},   {0x22, 852, 0x040E, "HDC"},
    {0x23, 852, 0x0415, "PO0"},    {0x24, 860, 0x0416, "PT0"},   {0x25, 850, 0x0416, "PT0"},
    {0x26, 866, 0x0419, "RU0"},    {0x37, 850, 0x0409, "US0"},   {0x4D, 936, 0x0804, "CN0"},
    {0x4E, 949, 0x0412, "KO0"},    {0x4F, 950, 0x0404, "TW0"},   {0x50, 874, 0x041E, "TH0"},
    {0x56, 932, 0x0411, "JP1"},    {0x57, 1252, 0x0000, "US0"},  {0x58, 1252, 0x0809, "WE0"},
    {0x59, 1252, 0x040A, "ES0"},   {0x5E, 437, 0x0407, "DE"},    {0x5F, 437, 0x0414, "NO"},
    {0x60, 850, 0x0414, "NO"},     {0x61, 1252, 0x0407, "DE"},   {0x62, 1252, 0x0414, "NO"},
    {0x64, 852, 0x0405, "CZ0"},    {0x65, 866, 0x0419, "RU0"},   {0x66, 865, 0x0414, "NO"},
    {0x67, 861, 0x040F, "IC0"},    {0x68, 895, 0x0405, "CZ0"},   {0x69, 620, 0x0415, "PO1"},
    {0x6A, 737, 0x0408, "GR0"},    {0x6B, 857, 0x041F, "TR0"},   {0x78, 950, 0x0C04, "CH0"},
    {0x79, 949, 0x0412, "KO0"},    {0x7A, 936, 0x21004, "CS0"},  {0x7B, 932, 0x0411, "JP0"},
    {0x7C, 874, 0x041E, "TH0"},    {0x7D, 1255, 0x040D, "REW"},  {0x7E, 1256, 0x0401, "AR0"},
    {0x85, 862, 0x040D, "REW"},    {0x86, 437, 0x0408, "GR0"},   {0x87, 852, 0x041B, "SL0"},
    {0x88, 857, 0x041F, "TR0"},    {0x8E, 868, 0x0402, kSpecialName},
    {0x96, 10007, 0x0419, "RU0"},  {0x97, 10029, 0x0405, "CZ0"}, {0x98, 10006, 0x0408, "GR0"},
    {0x9B, 1250, 0x0405, ""},      {0x9C, 850, 0x0405, ""},      {0xC8, 1250, 0x0405, "CZ0"},
    {0xC9, 1251, 0x0419, "RU0"},   {0xCA, 1254, 0x041F, "TR0"},  {0xCB, 1253, 0x0408, "GR0"},
};

// A linear scan of the table. It returns nullptr for an unlisted id, which the callers turn into
// code page or locale 0.
const TLangDriver* FindDriver(uint8_t id) {
  for (const TLangDriver& d : kLangDrivers)
    if (d.Id == id) return &d;
  return nullptr;
}

// Walks the listed ids in order, keeping the last match of each family. Unlisted ids have no
// code page and are never a match.
template <typename KeyMatch>
uint8_t FamilySearch(int codePage, bool preferFoxPro, KeyMatch keyMatches) {
  // Each holds the last matching id of its family. -1 means no match, which keeps id 0 apart from
  // "none found".
  int dbase = -1, foxpro = -1;
  for (const TLangDriver& d : kLangDrivers) {
    // When codePage is 0 this filter is skipped, so rows are weighed by their key alone.
    if (codePage != 0 && d.CodePage != codePage) continue;
    if (!keyMatches(d)) continue;
    (IsFoxProLanguageId(d.Id) ? foxpro : dbase) = d.Id;
  }
  // dBase wins unless FoxPro is preferred and found. For example, code page 437 with locale 0x0409
  // matches 0x01 (FoxPro) and 0x1B (dBase): the result is 0x1B without the preference and 0x01
  // with it.
  if (dbase >= 0 && (!preferFoxPro || foxpro < 0)) return static_cast<uint8_t>(dbase);
  return foxpro >= 0 ? static_cast<uint8_t>(foxpro) : 0;
}

// Characters first..last (1-based) of a name; shorter names give what there is.
std::string_view Chars(std::string_view name, size_t first, size_t last) {
  // A name ending before `first` gives an empty view. substr clamps a short tail, so Chars("DB4",
  // 3, 5) is "4".
  if (name.size() < first) return {};
  return name.substr(first - 1, last - first + 1);
}

// A level-7 name is zero-terminated inside its 32 bytes.
std::string_view UpToZero(std::string_view name) {
  // find gives npos when there is no zero byte, and min then keeps the whole name.
  return name.substr(0, std::min(name.find('\0'), name.size()));
}

// Any text that TryStrToInt rejects counts as 0.
int DecimalOrZero(std::string_view text) {
  int32_t value = 0;
  return TryStrToInt(text, value) ? value : 0;
}

}  // namespace

// 94 is 0x5E, so the listed ids 0x5E..0x62, with the short suffixes "DE" and "NO", belong to
// FoxPro.
bool IsFoxProLanguageId(uint8_t id) { return (id >= 1 && id <= 4) || id >= 94; }

int LanguageIdCodePage(uint8_t id) {
  const TLangDriver* d = FindDriver(id);
  return d ? d->CodePage : 0;
}

uint32_t LanguageIdLocale(uint8_t id) {
  const TLangDriver* d = FindDriver(id);
  return d ? d->Locale : 0;
}

uint8_t FindLanguageId(int codePage, uint32_t locale, bool preferFoxPro) {
  // Only the low 16 bits of the asked locale count. The table's locale is compared whole.
  auto sameLocale = [&](const TLangDriver& d) { return d.Locale == (locale & 0xFFFF); };
  uint8_t id = FamilySearch(codePage, preferFoxPro, sameLocale);
  // This retries over every code page. For example, 1252 with locale 0x0419 has no row, so the
  // wider search returns 0x26, the only dBase match.
  return id != 0 ? id : FamilySearch(0, preferFoxPro, sameLocale);
}

uint8_t LanguageIdFromName(std::string_view name) {
  name = UpToZero(name);
  // FoxPro names put the key before the code: "FOXDEWIN" has key "DE" (4..5) and code "WIN"
  // (6..8). dBase names such as "DBWINUS0" have the code at 3..5 and the key at 6..8.
  bool fox = name.substr(0, 3) == "FOX";
  std::string_view code = fox ? Chars(name, 6, 8) : Chars(name, 3, 5);
  std::string_view key = fox ? Chars(name, 4, 5) : Chars(name, 6, 8);
  int codePage = 0;
  if (code == "WIN") {
    codePage = 1252;
  } else if (code == "REW") {
    codePage = 1255;
  } else if (int32_t parsed = 0; TryStrToInt(code, parsed)) {
    codePage = parsed;
  } else {
    // Not a driver name we can read (an all-zero name, "BGDB868"): no driver.
    return 0;
  }
  // The name's own family is preferred. "FOXDEWIN" gives FoxPro 0x61 (1252, "DE"), and "DBWINUS0"
  // gives dBase 0x57.
  return FamilySearch(codePage, fox, [&](const TLangDriver& d) { return key == d.Suffix; });
}

std::string LanguageNameFor(int codePage, uint32_t locale) {
  // The search never prefers FoxPro. (1252, 0x0809) matches FoxPro 0x03 and dBase 0x58, so the
  // name uses 0x58's suffix and becomes "DBWINWE0".
  const TLangDriver* d = FindDriver(FindLanguageId(codePage, locale, false));
  if (!d || std::strcmp(d->Suffix, kNoName) == 0) return {};
  if (std::strcmp(d->Suffix, kSpecialName) == 0) return kSpecialLanguageName;
  // The code part comes from the asked code page, not the driver's. The two can differ after
  // FindLanguageId's fallback over all code pages.
  return "DB" + (codePage == 1252 ? std::string("WIN") : std::to_string(codePage)) + d->Suffix;
}

int CodePageFromLanguageName(std::string_view name) {
  name = UpToZero(name);
  // A dBase name has three digits at 3..5, and a sixth digit extends them. "DB1250CZ0" reads "125"
  // then '0' to give 1250, while "DB437DE0" stops at 437.
  if (name.substr(0, 2) == "DB") {
    if (Chars(name, 3, 5) == "WIN") return 1252;
    if (Chars(name, 3, 8) == "HEBREW") return 1255;
    int codePage = DecimalOrZero(Chars(name, 3, 5));
    std::string_view sixth = Chars(name, 6, 6);
    if (!sixth.empty() && sixth[0] >= '0' && sixth[0] <= '9') codePage = codePage * 10 + (sixth[0] - '0');
    return codePage;
  }
  // A FoxPro name carries its code page at 6..8 only.
  if (name.substr(0, 3) == "FOX") {
    if (Chars(name, 6, 8) == "WIN") return 1252;
    return DecimalOrZero(Chars(name, 6, 8));
  }
  return 0;
}

std::string LanguageDriverText(uint8_t id) {
  const std::string name = CollationNameFor(id);
  // At least two hex digits, e.g. id 0x7E gives "0x7E".
  const std::string hex = Format("0x%.2X", static_cast<int>(id));
  return name.empty() ? hex : name + " (" + hex + ")";
}

std::string TranslateText(int fromCodePage, int toCodePage, std::string_view text) {
  // The wide buffer of the conversion holds 1024 units; longer text converts to nothing.
  constexpr size_t kWideBufferUnits = 1024;
  // Equal code pages are copied whole, without the length limit below.
  if (fromCodePage == toCodePage) return std::string(text);
  // The system's OEM and ANSI pages convert directly, skipping the UTF-16 route and its limit.
  if (fromCodePage == OemCodePage() && toCodePage == AnsiCodePage()) return OemToAnsi(text);
  if (fromCodePage == AnsiCodePage() && toCodePage == OemCodePage()) return AnsiToOem(text);
  std::u16string wide = MultiByteToWide(fromCodePage, text);
  if (wide.size() > kWideBufferUnits) return {};
  std::string bytes = WideToMultiByte(toCodePage, wide);
  // The result is cut to the input's byte count, so the buffer form never writes more than it
  // read.
  if (bytes.size() > text.size()) bytes.resize(text.size());
  return bytes;
}

int TranslateText(int fromCodePage, int toCodePage, const char* src, int length, char* dest) {
  // Any negative length means src is zero-terminated.
  if (length < 0) length = static_cast<int>(std::strlen(src));
  std::string bytes = TranslateText(fromCodePage, toCodePage, std::string_view(src, length));
  // memmove is used because dest may overlap src.
  std::memmove(dest, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

// ---- TDbfGlobals ----

TDbfGlobals& TDbfGlobals::Instance() {
  // Built on the first call to Instance and kept until the program ends.
  static TDbfGlobals globals;
  return globals;
}

TDbfGlobals::TDbfGlobals() {
  for (const std::string& text : ::InstalledCodePages()) {
    int32_t codePage = -1;
    // An entry that is not a decimal number is kept as -1, so the list keeps one entry per system
    // code page.
    if (!TryStrToInt(text, codePage)) codePage = -1;
    FInstalledCodePages.push_back(codePage);
  }
  FDefaultCodePage = AnsiCodePage();
  // The default driver id comes from the ANSI code page and the user's locale, falling back to any
  // code page when that pair has no row.
  FDefaultLanguageId = FindLanguageId(FDefaultCodePage, UserDefaultLCID(), false);
  FUserName = OsServices().ComputerName().substr(0, MaxComputerNameLength);
  // The default handler writes each notice as one line on standard error.
  FOnNotice = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
}

bool TDbfGlobals::IsCodePageInstalled(int codePage) const {
  return std::find(FInstalledCodePages.begin(), FInstalledCodePages.end(), codePage) !=
         FInstalledCodePages.end();
}
