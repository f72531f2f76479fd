// dbftool create and pack: a new empty table (and memo file) from field declarations and a
// language driver, and the removal of a table's deleted records with its memo file compacted.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "engine/dbf_collate.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_memo.h"
#include "tools/dbftool/dbftool.h"

namespace {

struct TCreateOptions {
  std::string FileName;
  int Level = 4;
  std::vector<std::string> Fields;
  int32_t MemoBlockSize = kDefaultMemoBlockSize;
  std::string Language;  // --language: a registered driver's name or id; empty: the default
};


bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

int ParseNumber(const std::string& text, const std::string& declaration) {
  int32_t value = 0;
  if (!TryStrToInt(text, value) || value < 0) {
    throw EToolError(
        Format("\"%s\": \"%s\" is not a length or decimal count.", declaration, text));
  }
  return value;
}

// NAME:TYPE[:LEN[:DEC]] into a definition of the level; EToolError for anything the level
// cannot store as asked (the engine would silently change it).
void AddField(TDbfFieldDefs& defs, const std::string& declaration, int level) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t colon = declaration.find(':', start);
    parts.push_back(declaration.substr(start, colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  const size_t maxName = level == 7 ? 31 : 10;
  const std::string& name = parts[0];
  if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1) {
    throw EToolError(Format("\"%s\" is not NAME:TYPE[:LEN[:DEC]].", declaration));
  }
  if (name.empty() || name.size() > maxName || !std::all_of(name.begin(), name.end(), IsNameChar)) {
    throw EToolError(Format("\"%s\": a field name is 1 to %d letters, digits or \"_\".",
                            declaration, static_cast<int>(maxName)));
  }
  if (defs.FindByName(UpperCase(name))) throw EToolError(Format("Field \"%s\" is given twice.", name));

  TDbfFieldDef& def = defs.Add();
  def.SetFieldName(UpperCase(name));
  def.SetNativeFieldType(static_cast<uint8_t>(UpperCase(parts[1])[0]));
  if (def.FieldType() == ftUnknown) {
    throw EToolError(
        Format("\"%s\": type %s does not exist at level %d.", declaration, parts[1], level));
  }
  // What the level fixes for the type (D, L, I, T, Y with its 4 decimals, ...) unless spelt out.
  const int size = parts.size() > 2 ? ParseNumber(parts[2], declaration) : def.Size();
  const int decimals = parts.size() > 3 ? ParseNumber(parts[3], declaration) : def.Precision();
  def.SetSize(size);
  def.SetPrecision(decimals);
  if (def.Size() != size || def.Precision() != decimals || size == 0) {
    throw EToolError(
        Format("\"%s\": a field of type %s at level %d cannot be %d long with %d decimals.",
               declaration, parts[1], level, size, decimals));
  }
}

// The drivers whose sort order the engine knows, by the names they are registered under.
uint8_t LanguageIdOf(const std::string& text) {
  std::string known;
  for (int id = 0; id < 256; ++id) {
    const std::string name = CollationNameFor(id);
    if (name.empty()) continue;
    int32_t number = -1;
    if (SameText(text, name) || (TryStrToInt(text, number) && number == id)) return static_cast<uint8_t>(id);
    known += (known.empty() ? "" : ", ") + name;
  }
  throw EToolError(Format("Language driver \"%s\" is unknown; the known ones are %s.", text, known));
}

// The driver a new table of the level records: --language, or the engine's default.
uint8_t NewTableLanguage(const TCreateOptions& options) {
  if (options.Language.empty()) return 0;
  const uint8_t id = LanguageIdOf(options.Language);
  const int level = options.Level;
  // Byte 29 set would make a level-3 table read as level 4.
  if (level == 3) throw EToolError("A level-3 table records no language driver; choose level 4, 7 or 25.");
  // Level 7 records a name built from the driver's code page and country, which may be another's.
  if (level == 7 && LanguageIdFromName(LanguageNameFor(LanguageIdCodePage(id), LanguageIdLocale(id))) != id)
    throw EToolError(Format("A level-7 table cannot record language driver %s.", LanguageDriverText(id)));
  return id;
}

void CreateTable(const TCreateOptions& options) {
  const int level = options.Level;
  if (level != 3 && level != 4 && level != 7 && level != 25) {
    throw EToolError(Format("Level %d does not exist; use 3, 4, 7 or 25.", level));
  }
  const uint8_t language = NewTableLanguage(options);
  if (options.Fields.empty()) throw EToolError("A table needs at least one --field.");
  const std::string memoName = MemoFileName(options.FileName, level);
  for (const std::string& name : {options.FileName, memoName}) {
    if (OsServices().FileExists(name)) throw EToolError(Format("\"%s\" already exists.", name));
  }
  TDbfFieldDefs defs(level);
  for (const std::string& declaration : options.Fields) AddField(defs, declaration, level);

  TDbfFile table;
  table.SetFileName(options.FileName);
  table.SetMode(amExclusiveCreate);
  table.SetTableLevel(level);
  table.SetLanguageId(language);
  try {
    table.OpenTable();
    table.WriteNewHeader(defs, options.MemoBlockSize);
    table.CloseTable();
    if (table.WriteError()) throw EToolError(Format("Could not write \"%s\".", options.FileName));
  } catch (...) {
    table.CloseTable();
    (void)OsServices().DeleteFile(options.FileName);
    if (OsServices().FileExists(memoName)) (void)OsServices().DeleteFile(memoName);
    throw;
  }
}

void PackTable(const TTableOptions& options) {
  const std::string& fileName = options.FileName;
  TDbfFile table;
  table.SetFileName(fileName);
  table.SetMode(amExclusiveOpen);
  table.SetMemoFileFactory(OpenMemoOfTable);
  std::optional<TLocaleMismatch> met;
  const TLocaleSolution choice = options.LocaleMismatch.empty() ? lsNotOpen : LocaleSolutionOf(options.LocaleMismatch);
  table.SetOnLocaleError([&](TLocaleError, const TLocaleMismatch& mismatch, TLocaleSolution& answer) {
    met = mismatch;
    answer = choice;
  });
  table.SetRepairCutShort(options.Repair);
  table.OpenTable();
  if (table.ForceClose()) throw EToolError(Format("\"%s\" is not a table the engine can use.", fileName));
  if (met && options.LocaleMismatch.empty())
    throw EToolError(LocaleMismatchText(*met) + " " + kLocaleMismatchChoices);
  RefuseDamaged(table);
  RefuseCutShort(table, fileName, options.Repair);
  const std::vector<std::string>& ndxFiles = options.NdxFiles;
  // The pack rebuilds every index the table has open: the production MDX, and these.
  for (const std::string& ndx : ndxFiles) table.AddIndex(std::filesystem::absolute(ndx).string(), {}, 0, false);
  const int32_t before = table.CountRecords();
  table.PackFile();
  const int32_t after = table.CountRecords();
  const TJson result = {{"record_count", after}, {"removed", before - after}};
  std::cout << result.dump(2) << '\n';
}

}  // namespace

void AddCreateCommand(CLI::App& app) {
  auto options = std::make_shared<TCreateOptions>();
  CLI::App* create = app.add_subcommand("create", "create a new empty table (and its memo file)");
  create->add_option("FILE", options->FileName, "table file to create")->required();
  create->add_option("--level", options->Level, "3 dBase III, 4 dBase IV, 7 dBase 7, 25 FoxPro")
      ->capture_default_str();
  create->add_option("--field", options->Fields, "NAME:TYPE[:LEN[:DEC]], one per field, in order")
      ->required();
  create->add_option("--language", options->Language,
                     "language driver of the table's text and index order, by name (DBWINUS0) or id; "
                     "default: the engine's");
  create->add_option("--memo-block-size", options->MemoBlockSize, "block size of a new memo file")
      ->capture_default_str()
      ->check(CLI::Range(1, 65535));
  create->callback([options] { CreateTable(*options); });
}

void AddPackCommand(CLI::App& app) {
  auto options = std::make_shared<TTableOptions>();
  CLI::App* pack = app.add_subcommand("pack", "remove deleted records and compact the memo file");
  pack->add_option("FILE", options->FileName, "table file")->required();
  AddNdxOption(*pack, options->NdxFiles);
  AddLocaleMismatchOption(*pack, options->LocaleMismatch);
  AddRepairOption(*pack, options->Repair);
  pack->callback([options] { PackTable(*options); });
}
