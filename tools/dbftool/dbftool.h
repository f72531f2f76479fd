// dbftool: the engine on the command line. Each command lives in a cmd_*.cpp of its own and is
// registered by one line in main.cpp; what the commands share is declared here.
//
// Text on the command line and in the output is UTF-8. Tables are read and written through
// TDbf with its own text translation switched off: field bytes are converted between the text
// code page (the table's, or --codepage) and UTF-8 here, and text that code page cannot hold is
// refused rather than written as "?".
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/dbf.h"

// Objects keep their keys in insertion order, so record values follow the field order.
using TJson = nlohmann::ordered_json;

// ---- Commands: main.cpp calls each once ----
void AddInfoCommand(CLI::App& app);
void AddDumpCommand(CLI::App& app);
void AddAppendCommand(CLI::App& app);
void AddSetCommand(CLI::App& app);
void AddDeleteCommand(CLI::App& app);
void AddIranSystemCommand(CLI::App& app);
void AddCreateCommand(CLI::App& app);  // cmd_create.cpp: create, pack
void AddPackCommand(CLI::App& app);
void AddEvalCommand(CLI::App& app);       // cmd_eval.cpp: eval, and dump's --filter
void AddDumpFilterOption(CLI::App& app);  // REQUIRES: AddDumpCommand ran

// Parses the command line and runs the chosen command. Errors (the engine's message, or the
// tool's own) go to standard error as "dbftool: <message>" and give exit code 1.
int RunTool(CLI::App& app, int argc, char** argv);

// A refusal of the tool itself: bad value, unknown field, missing record.
class EToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Hook for options that shape what dump walks ----
// Runs on the open dataset before dump walks it (for example: set Filter, then Filtered).
using TDumpStep = std::function<void(TDbf& dataset)>;
// `addOption` puts its option on the dump subcommand and returns the step that applies the
// option's value; a step with nothing to do simply returns. REQUIRES: AddDumpCommand ran.
void AddDumpOption(CLI::App& app, const std::function<TDumpStep(CLI::App& dump)>& addOption);

// ---- Opening a table ----
struct TTableOptions {
  std::string FileName;
  int CodePage = 0;         // --codepage: the text code page; 0 = the table's own
  int AnsiCodePage = 1252;  // --ansi-codepage: the process's ANSI code page
};
// Adds the FILE argument and --codepage / --ansi-codepage to a command.
void AddTableOptions(CLI::App& command, TTableOptions& options);

// One table open through TDbf, with its fields' own translation off (see the top of this file).
class TOpenTable {
 public:
  // Sets the ANSI code page, then opens read-only or for shared writing. Engine errors pass;
  // a table the engine refuses silently, or a text code page that cannot be converted, is an
  // EToolError.
  TOpenTable(const TTableOptions& options, bool writable);
  TDbf& Dataset() { return *FDataset; }
  TDbfFile& File() { return *FDataset->DbfFile(); }
  // The code page of the table's text: --codepage, else the one the engine reads it in.
  int TextCodePage() const { return FTextCodePage; }

  // The data field of this name (any case); EToolError when the table has none.
  TField& Field(std::string_view name);
  // The field's definition in the table file.
  const TDbfFieldDef& FieldDef(const TField& field);
  // Makes record `recNo` (physical number, 1-based, deleted ones included) current.
  // EToolError when the table has no such record.
  void GotoRecord(int32_t recNo);

  // ---- Field values as dataset-type values in JSON ----
  // Numbers as JSON numbers (64-bit integers exact), dates "YYYY-MM-DD", date-times
  // "YYYY-MM-DDTHH:MM:SS.mmm", logicals true/false, text and memo text as UTF-8, binary memo
  // and general fields as {"hex": "..."}, no value as null (blank text is "").
  TJson Value(TField& field);
  // Stores a value of that form into the field of the record being edited or appended.
  // Numbers are rounded to the field's decimals; anything else the field cannot hold (text the
  // code page lacks or too long for it, a number wider than the field, a malformed date) is an
  // EToolError and the field keeps its old value.
  void SetValue(TField& field, const TJson& value);
  // A value as typed on the command line: JSON when it parses as JSON, else plain text. For a
  // text or memo field only a quoted JSON string or null counts as JSON (so NAME=007 stays
  // "007").
  TJson CommandValue(TField& field, const std::string& text);

 private:
  std::unique_ptr<TDbf> FDataset;
  int FTextCodePage = 0;
};

// ---- Text and bytes ----
// Bytes of a code page to UTF-8, and back; EToolError names the first character the code page
// cannot hold, or malformed UTF-8.
std::string CodePageToUtf8(std::string_view bytes, int codePage);
std::string Utf8ToCodePage(std::string_view text, int codePage);
std::string ToHex(std::string_view bytes);
// Hex digits in pairs, either case, blanks between pairs allowed; EToolError otherwise.
std::string FromHex(std::string_view hex);
// "NAME=VALUE" split at the first "="; EToolError without one or with an empty name.
std::pair<std::string, std::string> SplitAssignment(const std::string& assignment);
