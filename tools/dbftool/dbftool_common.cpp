// What every dbftool command shares: running the command line with its error reporting, the
// table options, and opening a table through TDbf.
#include <cstdio>
#include <filesystem>

#include "engine/dbf_lang.h"
#include "platform/os/codepage.h"
#include "platform/rtl/sysutils.h"
#include "tools/dbftool/dbftool.h"

void AddWaitOption(CLI::App& app) {
  app.fallthrough();
  app.add_option_function<double>(
         "--wait", [](double seconds) { SetLockWaitMilliseconds(static_cast<int32_t>(seconds * 1000 + 0.5)); },
         "seconds to wait for a lock or a table another process holds, then give up (default 5; 0 tries once)")
      ->check(CLI::Range(0.0, 86400.0));
}

int RunTool(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "dbftool: %s\n", error.what());
    return 1;
  }
  return 0;
}

namespace {

void CheckCodePage(int codePage) {
  if (!IsCodePageAvailable(codePage))
    throw EToolError(Format("Code page %d is not available.", codePage));
}

// The fields every command sees: the dataset's default fields but the null-flag field, which
// records which fields hold no value and is no field a user reads or writes. The definitions
// come from a brief read-only open.
void AddFields(TDbf& dbf) {
  dbf.UpdateFieldDefs();
  for (int i = 0; i < dbf.FieldDefs().Count(); ++i) {
    const TFieldDef& def = *dbf.FieldDefs().Items(i);
    if (def.Name == kDbfNullFieldName) continue;
    dbf.Fields().AddField(CreateFieldForDef(def));
  }
}

}  // namespace

void AddTableOptions(CLI::App& command, TTableOptions& options) {
  command.add_option("FILE", options.FileName, "the table (.dbf)")->required();
  command.add_option("--codepage", options.CodePage,
                     "code page of the table's text, instead of the one the table declares");
  command.add_option("--ansi-codepage", options.AnsiCodePage,
                     "the ANSI code page; tables that declare none are read in it")
      ->capture_default_str();
}

void AddNdxOption(CLI::App& command, std::vector<std::string>& files) {
  // One file a --ndx, so that the NAME=VALUE arguments after it stay what they are.
  command.add_option("--ndx", files, "an NDX file of the table, kept right with its records")
      ->allow_extra_args(false);
}

void AddLocaleMismatchOption(CLI::App& command, std::string& choice) {
  command
      .add_option("--locale-mismatch", choice,
                  "a production index made for another language driver: rebuild its tags in the table's "
                  "order, keep it with keys compared as bytes, or delete it")
      ->check(CLI::IsMember({"rebuild", "binary", "drop"}));
}

TLocaleSolution LocaleSolutionOf(const std::string& choice) {
  if (choice == "rebuild") return lsRebuild;
  if (choice == "binary") return lsBinary;
  if (choice == "drop") return lsDrop;
  throw EToolError(Format("\"%s\" is none of rebuild, binary, drop.", choice));
}

std::string LocaleMismatchText(const TLocaleMismatch& mismatch) {
  return Format("Index \"%s\" was made for language driver %s, not the table's %s.",
                std::filesystem::path(mismatch.IndexFile).filename().string(),
                LanguageDriverText(mismatch.IndexLanguage), LanguageDriverText(mismatch.TableLanguage));
}

void AddRepairOption(CLI::App& command, bool& repair) {
  command.add_flag("--repair", repair,
                   "write a table whose header counts more records than the file holds, storing the "
                   "count it holds");
}

void RefuseCutShort(TDbfFile& file, const std::string& fileName, bool repair) {
  if (!file.CutShort() || repair) return;
  throw EToolError(Format("\"%s\" holds %d of the %d records its header counts; nothing was written "
                          "(--repair writes it, storing the count it holds).",
                          fileName, file.CountRecords(), file.HeaderRecordCount()));
}

void RefuseDamaged(const TDbfFile& file) {
  if (!file.Damage().empty()) throw EToolError(file.Damage());
}

TOpenTable::TOpenTable(const TTableOptions& options, bool writable, bool exclusive) {
  // The engine takes its default code page from the ANSI one when the first dataset is made.
  CheckCodePage(options.AnsiCodePage);
  SetAnsiCodePage(options.AnsiCodePage);
  if (options.CodePage != 0) CheckCodePage(options.CodePage);

  FDataset = std::make_unique<TDbf>();
  TDbf& dbf = *FDataset;
  // Relative names mean the current folder here, not the program's folder.
  dbf.SetTableName(std::filesystem::absolute(options.FileName).string());
  dbf.SetReadOnly(!writable);
  dbf.SetExclusive(exclusive);
  dbf.SetRepairCutShort(writable && options.Repair);
  for (const std::string& ndx : options.NdxFiles) {
    // The engine passes over a missing index file it is not asked to make.
    if (!std::filesystem::exists(ndx)) throw EToolError(Format("\"%s\" does not exist.", ndx));
    dbf.IndexDefs().Add().SetIndexFile(std::filesystem::absolute(ndx).string());
  }
  // A code page the engine does not know leaves the table read-only; with --codepage the
  // text is converted here, so the engine only has to pass the bytes through.
  if (options.CodePage != 0)
    dbf.OnLanguageWarning = [](TDbf*, TDbfLanguageAction& action) { action = laForceANSI; };
  const TLocaleSolution choice =
      writable && !options.LocaleMismatch.empty() ? LocaleSolutionOf(options.LocaleMismatch) : lsNotOpen;
  dbf.OnLocaleError = [this, choice](TLocaleError, const TLocaleMismatch& mismatch, TLocaleSolution& answer) {
    FLocaleMismatch = mismatch;
    answer = choice;
  };
  try {
    AddFields(dbf);
    dbf.Open();
  } catch (const EAbort&) {
    throw EToolError(Format("\"%s\" is not a table the engine can use.", options.FileName));
  }
  if (!dbf.DbfFile())
    throw EToolError(Format("\"%s\" is not a table the engine can use.", options.FileName));
  if (writable && FLocaleMismatch && options.LocaleMismatch.empty())
    throw EToolError(LocaleMismatchText(*FLocaleMismatch) + " " + kLocaleMismatchChoices);
  if (writable) RefuseDamaged(File());
  if (writable) RefuseCutShort(File(), options.FileName, options.Repair);

  // Filters compare text after the engine's translation: let it read the same code page.
  if (options.CodePage != 0) File().SetUseCodePage(options.CodePage);
  FTextCodePage = File().UseCodePage();
  CheckCodePage(FTextCodePage);

  for (int i = 0; i < dbf.FieldCount(); ++i) {
    TField* field = dbf.Fields()[i];
    if (auto* text = dynamic_cast<TStringField*>(field)) text->Transliterate = false;
    if (auto* memo = dynamic_cast<TBlobField*>(field)) memo->Transliterate = false;
  }
}

TField& TOpenTable::Field(std::string_view name) {
  // Names are typed in UTF-8 and stored in the table's code page.
  TField* field = nullptr;
  try {
    field = FDataset->FindField(Utf8ToCodePage(name, FTextCodePage));
  } catch (const EToolError&) {
  }
  if (!field || field->FieldNo() <= 0)
    throw EToolError(Format("The table has no field \"%s\".", std::string(name)));
  return *field;
}

const TDbfFieldDef& TOpenTable::FieldDef(const TField& field) {
  return File().FieldDefs().Items(field.FieldNo() - 1);
}

void TOpenTable::GotoRecord(int32_t recNo) {
  TDbf& dbf = *FDataset;
  const int count = dbf.RecordCount();
  dbf.SetShowDeleted(true);
  if (recNo >= 1 && recNo <= count) dbf.SetRecNo(recNo);
  if (recNo < 1 || recNo > count || dbf.PhysicalRecNo() != recNo)
    throw EToolError(Format("Record %d does not exist; the table has %d records.", recNo, count));
}

std::pair<std::string, std::string> SplitAssignment(const std::string& assignment) {
  const size_t equals = assignment.find('=');
  if (equals == std::string::npos || equals == 0)
    throw EToolError(Format("\"%s\" is not NAME=VALUE.", assignment));
  return {assignment.substr(0, equals), assignment.substr(equals + 1)};
}
