// dbftool: the engine on the command line. Each command lives in a cmd_*.cpp of its own and is
// registered by one line in main.cpp; what the commands share is declared here.
//
// Text on the command line and in the output is UTF-8. Tables are opened and written through
// TDbf with its own text translation switched off: field bytes are converted between the text
// code page (the table's, or --codepage) and UTF-8 here, and text that code page cannot hold is
// refused rather than written as "?". Commands that only walk a table (dump, eval) read records
// from the dataset's table file directly, without the dataset's per-record work.
#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf.h"

// Objects keep their keys in insertion order, so record values follow the field order.
using TJson = nlohmann::ordered_json;

// ---- Commands: main.cpp calls each once ----
void AddInfoCommand(CLI::App& app);
void AddDumpCommand(CLI::App& app);
void AddFindCommand(CLI::App& app);
void AddAppendCommand(CLI::App& app);
void AddSetCommand(CLI::App& app);
void AddDeleteCommand(CLI::App& app);
void AddIranSystemCommand(CLI::App& app);
void AddCreateCommand(CLI::App& app);  // cmd_create.cpp: create, pack
void AddPackCommand(CLI::App& app);
void AddEvalCommand(CLI::App& app);
void AddListCommand(CLI::App& app);  // cmd_list.cpp: list check, list totals
void AddListCycleCommands(CLI::App& list);  // cmd_list_cycle.cpp: list next, list add, list remove
void AddListSheetCommands(CLI::App& list);  // cmd_list_sheet.cpp: list export, list import
void AddListPdfCommand(CLI::App& list);     // pdf/cmd_list_pdf.cpp, with the Qt rooms only
void AddListScanCommand(CLI::App& list);    // cmd_list_scan.cpp: list scan
void AddIndexCommand(CLI::App& app);  // cmd_index.cpp: index list, keys, check, create, rebuild

// Adds --wait SECONDS, taken by every command (before or after its name): how long a lock or a
// table another process holds is waited for before the command gives up.
void AddWaitOption(CLI::App& app);

// The checker's findings as list check prints them: an array of objects with severity, rule,
// table, recno, field, value, expected and the message in English or (`persian`) Persian.
struct TFinding;
TJson ListFindingsJson(const std::vector<TFinding>& findings, bool persian);

// Parses the command line and runs the chosen command. Errors (the engine's message, or the
// tool's own) go to standard error as "dbftool: <message>" and give exit code 1.
int RunTool(CLI::App& app, int argc, char** argv);

// A refusal of the tool itself: bad value, unknown field, missing record.
class EToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Opening a table ----
struct TTableOptions {
  std::string FileName;
  int CodePage = 0;         // --codepage: the text code page; 0 = the table's own
  int AnsiCodePage = 1252;  // --ansi-codepage: the process's ANSI code page
  // --ndx (commands that write): NDX files opened with the table, so that its writes keep
  // them right as they keep the production MDX.
  std::vector<std::string> NdxFiles;
  // --locale-mismatch (commands that write): "rebuild", "binary" or "drop", what becomes of a
  // production index made for another language driver; empty: such a table is not written.
  std::string LocaleMismatch;
  // --repair (commands that write): a table cut short (its header counts more records than the
  // file holds) is written, its first write storing the count the file holds.
  bool Repair = false;
};
// Adds the FILE argument and --codepage / --ansi-codepage to a command.
void AddTableOptions(CLI::App& command, TTableOptions& options);
// Adds --ndx FILE (any number) to a command that writes records.
void AddNdxOption(CLI::App& command, std::vector<std::string>& files);
// Adds --locale-mismatch rebuild|binary|drop to a command that writes.
void AddLocaleMismatchOption(CLI::App& command, std::string& choice);
// The engine's answer for a --locale-mismatch choice.
TLocaleSolution LocaleSolutionOf(const std::string& choice);
// "Index "X.MDX" was made for language driver DB437US0 (0x1B), not the table's DB850US0 (0x37)."
std::string LocaleMismatchText(const TLocaleMismatch& mismatch);
// What a refusal of such an index tells the user to choose.
inline constexpr char kLocaleMismatchChoices[] =
    "Choose --locale-mismatch rebuild (its tags rebuilt in the table's order), binary (kept, keys compared as "
    "bytes) or drop (deleted).";
// Adds --repair to a command that writes.
void AddRepairOption(CLI::App& command, bool& repair);
// EToolError, naming both counts and --repair, for a table cut short when no repair was asked
// for: a write would erase the only sign of the missing records.
void RefuseCutShort(TDbfFile& file, const std::string& fileName, bool repair);
// EToolError with the engine's words for a damaged table or memo file, which no write may touch
// (the dataset takes such a table as read-only, which would say less).
void RefuseDamaged(const TDbfFile& file);

// One table open through TDbf, with its fields' own translation off (see the top of this file).
class TOpenTable {
 public:
  // Sets the ANSI code page, then opens read-only or for writing, shared or (`exclusive`)
  // denying others write access. Engine errors pass; a table the engine refuses silently, a
  // text code page that cannot be converted, or a table cut short opened for writing without
  // --repair, is an EToolError. A production index made for another language driver is left out
  // of a read-only open; for writing, the open carries out the --locale-mismatch choice, and
  // without one refuses the table (EToolError naming both drivers and the choices).
  TOpenTable(const TTableOptions& options, bool writable, bool exclusive = false);
  TDbf& Dataset() { return *FDataset; }
  TDbfFile& File() { return *FDataset->DbfFile(); }
  // The code page of the table's text: --codepage, else the one the engine reads it in.
  int TextCodePage() const { return FTextCodePage; }
  // The language mismatch of the production index the open met (and answered), if any.
  const std::optional<TLocaleMismatch>& LocaleMismatch() const { return FLocaleMismatch; }

  // The data field of this name (any case); EToolError when the table has none.
  TField& Field(std::string_view name);
  // The field's definition in the table file.
  const TDbfFieldDef& FieldDef(const TField& field);
  // Makes record `recNo` (physical number, 1-based, deleted ones included) current.
  // EToolError when the table has no such record.
  void GotoRecord(int32_t recNo);

  // ---- Field values as dataset-type values in JSON ----
  // Stores a value into the field of the record being edited or appended: numbers as JSON
  // numbers (64-bit integers exact), dates "YYYY-MM-DD", date-times "YYYY-MM-DDTHH:MM:SS.mmm",
  // logicals true/false, text and memo text as UTF-8, binary memo and general fields as
  // {"hex": "..."}, null for no value.
  // Numbers are rounded to the field's decimals; anything else the field cannot hold (text the
  // code page lacks or too long for it, a malformed date) is an EToolError, a number wider than
  // the field the engine's EDbfError, and the field keeps its old value.
  void SetValue(TField& field, const TJson& value);
  // A value as typed on the command line: JSON when it parses as JSON, else plain text. For a
  // text or memo field only a quoted JSON string or null counts as JSON (so NAME=007 stays
  // "007").
  TJson CommandValue(TField& field, const std::string& text);

 private:
  std::unique_ptr<TDbf> FDataset;
  int FTextCodePage = 0;
  std::optional<TLocaleMismatch> FLocaleMismatch;
};

// ---- Values ----
// What a field's values are, by the dataset type of its definition or field object.
enum class TValueKind { Text, Memo, Binary, Integer, Float, Boolean, Date, DateTime, Other };
TValueKind ValueKind(TFieldType type);
// "YYYY-MM-DD" of a day number (1 Jan 0001 = 1); "YYYY-MM-DDTHH:MM:SS.mmm" of a TDateTime.
std::string DateText(int32_t dayNumber);
std::string DateTimeText(TDateTime value);

// ---- Text and bytes ----
// Bytes of a code page to UTF-8, and back; EToolError names the first character the code page
// cannot hold, or malformed UTF-8.
std::string CodePageToUtf8(std::string_view bytes, int codePage);
std::string Utf8ToCodePage(std::string_view text, int codePage);
// The same conversion for text converted over and over, as in a walk over a table: for a
// single-byte code page every byte's UTF-8 is looked up once.
class TCodePageDecoder {
 public:
  explicit TCodePageDecoder(int codePage);
  // Appends the UTF-8 of `bytes` to `out`.
  void Append(std::string_view bytes, std::string& out) const;
  // Whether `bytes` are their own UTF-8 (ASCII in most code pages), so need no conversion.
  bool IsUtf8Already(std::string_view bytes) const;

 private:
  int FCodePage;
  bool FSingleByte;
  // Single-byte code pages: each byte's UTF-8 (at most three bytes, all of them in the BMP).
  std::array<std::array<char, 3>, 256> FUtf8{};
  std::array<uint8_t, 256> FUtf8Length{};
  std::array<bool, 256> FSame{};  // the byte is its own UTF-8
  bool FAsciiSame = false;        // every byte below 0x80 is
};
std::string ToHex(std::string_view bytes);
void AppendHex(std::string_view bytes, std::string& out);
// Hex digits in pairs, either case, blanks between pairs allowed; EToolError otherwise.
std::string FromHex(std::string_view hex);
// "NAME=VALUE" split at the first "="; EToolError without one or with an empty name.
std::pair<std::string, std::string> SplitAssignment(const std::string& assignment);
