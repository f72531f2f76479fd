// Language drivers and code pages: the driver table (id -> Windows code page, locale, name
// suffix), the look-ups between ids, level-7 driver names and code pages, the process-wide
// engine settings TDbfGlobals, and TranslateText, the engine's code-page conversion.
//
// Pure functions over a constant table, except TDbfGlobals, which is created on first use
// and lives until the program ends (single-threaded use, like the rest of the engine).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Driver ids 0 and 5..93 are the dBase family, 1..4 and 94..255 the FoxPro family.
bool IsFoxProLanguageId(uint8_t id);
// The Windows code page of a driver id; 0 for ids the table does not list.
int LanguageIdCodePage(uint8_t id);
uint32_t LanguageIdLocale(uint8_t id);

// The id for a code page (0 = any) and a locale (its low 16 bits count); falls back to any code
// page when nothing matches the one asked for. 0 when nothing matches at all.
uint8_t FindLanguageId(int codePage, uint32_t locale, bool preferFoxPro);
// The id of a level-7 driver name ("DBWINUS0", "DB437DE0", "FOXDEWIN"); 0 when the name's code
// part is neither "WIN", "REW" nor a decimal number, or when nothing matches.
uint8_t LanguageIdFromName(std::string_view name);
// The level-7 driver name a new table of this code page and locale gets ("DBWINWE0").
std::string LanguageNameFor(int codePage, uint32_t locale);
// The file code page a level-7 driver name declares; 0 when it declares none.
int CodePageFromLanguageName(std::string_view name);
// A driver id as messages name it: its registered name and the id, "DB850US0 (0x37)"; the id
// alone ("0x7E") for an id without a registered name.
std::string LanguageDriverText(uint8_t id);

// Converts text between code pages the way the engine does everywhere: OEM <-> ANSI directly,
// other pairs through UTF-16 (at most 1024 units, longer text converts to nothing); equal code
// pages copy. Never raises; an unusable code page converts to nothing.
std::string TranslateText(int fromCodePage, int toCodePage, std::string_view text);
// The buffer form: length -1 means up to the zero byte; writes at most `length` bytes into
// dest (which may be src) and returns the count written.
int TranslateText(int fromCodePage, int toCodePage, const char* src, int length, char* dest);

// The process-wide engine settings, created on first use.
class TDbfGlobals {
 public:
  static TDbfGlobals& Instance();

  const std::vector<int>& InstalledCodePages() const { return FInstalledCodePages; }
  bool IsCodePageInstalled(int codePage) const;
  // Whether currency fields ('Y') appear as ftBCD (on from start-up) rather than ftCurrency.
  bool CurrencyAsBCD() const { return FCurrencyAsBCD; }
  void SetCurrencyAsBCD(bool value) { FCurrencyAsBCD = value; }
  // The ANSI code page at creation, and the driver id new tables get by default.
  int DefaultCodePage() const { return FDefaultCodePage; }
  uint8_t DefaultLanguageId() const { return FDefaultLanguageId; }
  // The computer name, at most 15 characters; what the _DBASELOCK field records.
  const std::string& UserName() const { return FUserName; }
  // What the engine did on its own that the user should hear of (an index rebuilt after a
  // process stopped inside a change of it), one sentence a call. Standard error until a program
  // shows it elsewhere (the editor, in its status line); an empty handler says nothing.
  using TNoticeEvent = std::function<void(const std::string& text)>;
  void SetOnNotice(TNoticeEvent handler) { FOnNotice = std::move(handler); }
  const TNoticeEvent& OnNotice() const { return FOnNotice; }
  void Notice(const std::string& text) const {
    if (FOnNotice) FOnNotice(text);
  }

 private:
  TDbfGlobals();

  std::vector<int> FInstalledCodePages;
  bool FCurrencyAsBCD = true;
  int FDefaultCodePage = 0;
  uint8_t FDefaultLanguageId = 0;
  std::string FUserName;
  TNoticeEvent FOnNotice;
};

inline bool IsCodePageInstalled(int codePage) {
  return TDbfGlobals::Instance().IsCodePageInstalled(codePage);
}
