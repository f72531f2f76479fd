// collgen: writes engine/dbf_collate_tables.cpp, the 35 weight tables of the language drivers'
// sort orders, from ICU's collation of each driver's language over the characters of its code
// page. Run by hand (tools/collgen/collgen.sh), never at build time; the output is committed.
//
// How a table is made:
//  1. Every byte of the code page is turned into its character with ICU's converter (the two
//     Kamenicky code pages, 867 and 895, which ICU lacks, with the map below).
//  2. Bytes ICU cannot order get fixed places, as dBase's own tables give them:
//     - 0x00 weighs 0, so the padding of a key never sorts after anything;
//     - the space weighs 1, below every character (ICU agrees; it only lacks the controls);
//     - the control characters 0x01..0x1F keep byte order in a block: right after the space
//       (0x02..0x20) in the Windows and FoxPro tables, at 0x8A..0xA8 in the DOS tables;
//     - bytes that are no character for ICU (DEL, bytes the code page leaves undefined, the
//       soft hyphen and other ignorables, lead bytes of double-byte code pages) all weigh 0xFF:
//       ICU treats them as nothing, so they are equal to each other, after every character.
//  3. Every other character takes the next free weight in ICU's order for the driver's
//     language; characters ICU finds equal share a weight. The dBase tables compare case and
//     accents (tertiary strength); the FoxPro tables ignore case (secondary strength), as
//     FoxPro's general sort order does.
//  4. dBase's own fixed points, which ICU does not give, are kept:
//     - DOS tables: the decimal digits come straight after the space (so in code page 437
//       "0".."9" weigh 0x02..0x0B), then the letters, then punctuation and symbols, each group
//       in ICU's order.
//     - the Windows table (W1): the digit "0" weighs 0x6F; the punctuation and symbols ICU puts
//       before the digits end lower, and the weights between stay unused.
//  The generator checks the telling rows of W1 and W5 and refuses to write when they differ.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class TStyle { DbaseDos, DbaseWindows, FoxPro };

struct TTableRecipe {
  const char* Name;        // W1..W35
  int CodePage;
  const char* Converter;   // ICU converter name; nullptr: Kamenicky, from the map below
  const char* Locale;      // ICU collation locale
  TStyle Style;
  const char* Drivers;     // the registered names that share the table
};

// One row per shared table; where several languages share one table the first named driver's
// language is used (they agree on the characters of the code page, except where noted).
constexpr TTableRecipe kTables[] = {
    {"W1", 1252, "windows-1252", "en_GB", TStyle::DbaseWindows, "DBWINWE0 DBWINES0"},
    {"W2", 437, "ibm-437", "de", TStyle::DbaseDos, "DB437DE0"},
    {"W3", 437, "ibm-437", "es", TStyle::DbaseDos, "DB437ES1"},
    {"W4", 437, "ibm-437", "fi", TStyle::DbaseDos, "DB437FI0"},
    {"W5", 437, "ibm-437", "fr", TStyle::DbaseDos, "DB437FR0 DB437IT0 DB437NL0 DB437UK0"},
    {"W6", 437, "ibm-437", "el", TStyle::DbaseDos, "db437gr0"},
    {"W7", 437, "ibm-437", "sv", TStyle::DbaseDos, "DB437SV0"},
    {"W8", 437, "ibm-437", "en_US", TStyle::DbaseDos, "DB437US0"},
    {"W9", 850, "ibm-850", "fr_CA", TStyle::DbaseDos, "DB850CF0"},
    {"W10", 850, "ibm-850", "de", TStyle::DbaseDos, "DB850DE0"},
    {"W11", 850, "ibm-850", "fr", TStyle::DbaseDos,
     "DB850ES0 DB850FR0 DB850IT1 DB850NL0 DB850UK0"},
    {"W12", 850, "ibm-850", "pt", TStyle::DbaseDos, "DB850PT0"},
    {"W13", 850, "ibm-850", "sv", TStyle::DbaseDos, "DB850SV1"},
    {"W14", 850, "ibm-850", "en_US", TStyle::DbaseDos, "DB850US0"},
    {"W15", 852, "ibm-852", "cs", TStyle::DbaseDos, "DB852CZ0"},
    {"W16", 852, "ibm-852", "hu", TStyle::DbaseDos, "db852hdc"},
    {"W17", 852, "ibm-852", "pl", TStyle::DbaseDos, "db852po0"},
    {"W18", 852, "ibm-852", "sk", TStyle::DbaseDos, "db852sl0"},
    {"W19", 857, "ibm-857", "tr", TStyle::DbaseDos, "DB857TR0"},
    {"W20", 860, "ibm-860", "pt", TStyle::DbaseDos, "DB860PT0"},
    {"W21", 863, "ibm-863", "fr_CA", TStyle::DbaseDos, "DB863CF1"},
    {"W22", 865, "ibm-865", "da", TStyle::DbaseDos, "DB865DA0 DB865NO0"},
    {"W23", 866, "ibm-866", "ru", TStyle::DbaseDos, "db866ru0"},
    {"W24", 867, nullptr, "cs", TStyle::DbaseDos, "DB867CZ0"},
    {"W25", 874, "windows-874", "th", TStyle::DbaseDos, "db874th0"},
    {"W26", 932, "windows-932", "ja", TStyle::DbaseDos, "DB932JP1"},
    // The single bytes of 936, 949 and 950 are ASCII; the rest are lead bytes.
    {"W27", 936, "windows-936", "zh", TStyle::DbaseDos, "DB936CN0 DB949KO0 DB950TW0"},
    {"W28", 862, "ibm-862", "he", TStyle::DbaseDos, "dbHebrew"},
    {"W29", 895, nullptr, "cs", TStyle::FoxPro, "FOXCZ895"},
    {"W30", 1250, "windows-1250", "cs", TStyle::FoxPro, "FOXCZWIN"},
    {"W31", 437, "ibm-437", "de", TStyle::FoxPro, "FOXDE437"},
    {"W32", 1252, "windows-1252", "de", TStyle::FoxPro, "FOXDEWIN"},
    {"W33", 437, "ibm-437", "nb", TStyle::FoxPro, "FOXNO437"},
    {"W34", 850, "ibm-850", "nb", TStyle::FoxPro, "FOXNO850"},
    {"W35", 1252, "windows-1252", "nb", TStyle::FoxPro, "FOXNOWIN"},
};

// Kamenicky (code pages 867 and 895), bytes 0x80..0xAF; the rest is code page 437.
constexpr char16_t kKamenickyHigh[48] = {
    0x010C, 0x00FC, 0x00E9, 0x010F, 0x00E4, 0x010E, 0x0164, 0x010D,  // 0x80
    0x011B, 0x011A, 0x0139, 0x00CD, 0x013E, 0x013A, 0x00C4, 0x00C1,  // 0x88
    0x00C9, 0x017E, 0x017D, 0x00F4, 0x00F6, 0x00D3, 0x016F, 0x00DA,  // 0x90
    0x00FD, 0x00D6, 0x00DC, 0x0160, 0x013D, 0x00DD, 0x0158, 0x0165,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x016E, 0x00D4,  // 0xA0
    0x0161, 0x0159, 0x0155, 0x0154, 0x00BC, 0x00A7, 0x00AB, 0x00BB,  // 0xA8
};

constexpr int kNoCharacter = -1;
constexpr uint8_t kSpaceWeight = 1;
constexpr uint8_t kIgnorableWeight = 0xFF;
constexpr int kControlCount = 0x1F;  // 0x01..0x1F
constexpr int kDosControlWeight = 0x8A;
constexpr int kWindowsZeroWeight = 0x6F;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "collgen: %s\n", what.c_str());
  std::exit(1);
}

// The character of each byte, or kNoCharacter.
std::array<int, 256> CharactersOf(const TTableRecipe& recipe) {
  std::array<int, 256> chars{};
  UErrorCode status = U_ZERO_ERROR;
  const char* converterName = recipe.Converter ? recipe.Converter : "ibm-437";
  std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(converterName, &status),
                                                               ucnv_close);
  if (U_FAILURE(status)) Fail(std::string("no converter ") + converterName);
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                      &status);
  for (int b = 0; b < 256; ++b) {
    if (!recipe.Converter && b >= 0x80 && b < 0xB0) {
      chars[b] = kKamenickyHigh[b - 0x80];
      continue;
    }
    const char in = static_cast<char>(b);
    UChar out[4];
    status = U_ZERO_ERROR;
    ucnv_reset(converter.get());
    const int32_t n = ucnv_toUChars(converter.get(), out, 4, &in, 1, &status);
    chars[b] = U_SUCCESS(status) && n == 1 ? out[0] : kNoCharacter;
  }
  return chars;
}

using TSortKey = std::vector<uint8_t>;

// ICU's sort key of one character; empty when ICU ignores the character.
TSortKey SortKeyOf(const UCollator* collator, int character) {
  const UChar text[1] = {static_cast<UChar>(character)};
  uint8_t key[64];
  const int32_t length = ucol_getSortKey(collator, text, 1, key, sizeof key);
  // A key of only level separators (0x01) and the terminator orders nothing.
  TSortKey result(key, key + length);
  if (std::all_of(result.begin(), result.end(), [](uint8_t k) { return k <= 1; })) return {};
  return result;
}

// The primary part of a sort key: what is left when case and accents are dropped.
TSortKey PrimaryOf(const TSortKey& key) {
  return TSortKey(key.begin(), std::find(key.begin(), key.end(), 1));
}

// The DOS tables put the decimal digits first, then the letters (what ICU sorts after the
// digits: marks such as the Thai repetition mark sort with the symbols), then everything else;
// within a group ICU's order holds. The other tables keep ICU's order throughout.
uint8_t GroupOf(TStyle style, int character, const TSortKey& key, const TSortKey& nine) {
  if (style != TStyle::DbaseDos) return 0;
  if (u_isdigit(character)) return 0;
  return PrimaryOf(key) > PrimaryOf(nine) ? 1 : 2;
}

std::array<uint8_t, 256> MakeTable(const TTableRecipe& recipe) {
  const std::array<int, 256> chars = CharactersOf(recipe);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCollator, void (*)(UCollator*)> collator(ucol_open(recipe.Locale, &status),
                                                            ucol_close);
  if (U_FAILURE(status)) Fail(std::string("no collator ") + recipe.Locale);
  ucol_setStrength(collator.get(), recipe.Style == TStyle::FoxPro ? UCOL_SECONDARY : UCOL_TERTIARY);
  // Some languages (Thai) make punctuation ignorable by default; a key byte always counts.
  ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  if (U_FAILURE(status)) Fail(std::string("cannot set up ") + recipe.Locale);

  std::array<int, 256> weight;
  weight.fill(-1);
  std::array<bool, 256> reserved{};
  auto fix = [&](int byte, int w) {
    weight[byte] = w;
    reserved[w] = true;
  };
  fix(0x00, 0);
  fix(0x20, kSpaceWeight);
  const int controlWeight = recipe.Style == TStyle::DbaseDos ? kDosControlWeight : 2;
  for (int b = 1; b <= kControlCount; ++b) fix(b, controlWeight + b - 1);
  reserved[kIgnorableWeight] = true;

  const TSortKey nine = SortKeyOf(collator.get(), '9');
  // The remaining bytes in ICU's order (the DOS tables' digits first); equal keys share a weight.
  std::multimap<TSortKey, int> ordered;
  for (int b = 0; b < 256; ++b) {
    if (weight[b] >= 0) continue;
    TSortKey key = chars[b] == kNoCharacter ? TSortKey{} : SortKeyOf(collator.get(), chars[b]);
    if (key.empty()) {
      weight[b] = kIgnorableWeight;
      continue;
    }
    key.insert(key.begin(), GroupOf(recipe.Style, chars[b], key, nine));
    ordered.emplace(std::move(key), b);
  }
  int next = 0;
  const TSortKey* previous = nullptr;
  for (const auto& [key, byte] : ordered) {
    if (previous && *previous == key) {
      weight[byte] = weight[ordered.find(key)->second];
      continue;
    }
    previous = &key;
    if (recipe.Style == TStyle::DbaseWindows && byte == '0') {
      if (next > kWindowsZeroWeight) Fail(std::string(recipe.Name) + ": too much before \"0\"");
      next = kWindowsZeroWeight;
    }
    while (next < 256 && reserved[next]) ++next;
    if (next >= kIgnorableWeight) Fail(std::string(recipe.Name) + ": out of weights");
    weight[byte] = next++;
  }
  std::array<uint8_t, 256> table;
  for (int b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>(weight[b]);
  return table;
}

// The telling rows of W1 and W5 as dBase has them.
void CheckTellingRows(const std::vector<std::array<uint8_t, 256>>& tables) {
  const auto& w1 = tables[0];
  const auto& w5 = tables[4];
  bool ok = w1[0] == 0 && w1[0x20] == 0x01 && w1['0'] == 0x6F && w5[0] == 0 && w5[0x20] == 0x01;
  for (int b = 1; b <= 0x1F; ++b) ok = ok && w1[b] == b + 1 && w5[b] == 0x8A + b - 1;
  for (int d = 0; d < 10; ++d) ok = ok && w5['0' + d] == 0x02 + d;
  for (int b = 0x21; b <= 0x3F; ++b)
    if (b < '0' || b > '9') ok = ok && w1[b] > w1[0x1F] && w1[b] < w1['0'];
  if (!ok) Fail("the telling rows of W1 and W5 do not come out");
}

}  // namespace

int main() {
  std::vector<std::array<uint8_t, 256>> tables;
  for (const TTableRecipe& recipe : kTables) tables.push_back(MakeTable(recipe));
  CheckTellingRows(tables);

  std::printf(
      "// Generated by tools/collgen (tools/collgen/collgen.sh) from ICU %s: the weight tables\n"
      "// W1..W35 of the language drivers' sort orders. Do not edit; change the generator and run\n"
      "// it again. How each table is made is written at the top of tools/collgen/collgen.cpp.\n"
      "#include \"engine/dbf_collate.h\"\n\n"
      "const uint8_t kCollationWeights[kCollationTableCount][256] = {\n",
      U_ICU_VERSION);
  for (size_t t = 0; t < tables.size(); ++t) {
    const TTableRecipe& recipe = kTables[t];
    std::printf("    // %s: code page %d, %s collation, %s: %s\n", recipe.Name, recipe.CodePage,
                recipe.Locale,
                recipe.Style == TStyle::FoxPro         ? "FoxPro"
                : recipe.Style == TStyle::DbaseWindows ? "dBase Windows"
                                                     : "dBase DOS",
                recipe.Drivers);
    std::printf("    {");
    for (int b = 0; b < 256; ++b)
      std::printf("%s0x%02X,", b == 0 ? "" : b % 12 == 0 ? "\n     " : " ", tables[t][b]);
    std::printf("},\n");
  }
  std::printf("};\n");
  return 0;
}
