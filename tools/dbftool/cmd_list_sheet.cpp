// dbftool list export / import: a list pair to and from spreadsheets.
//   list export PATH --format xlsx|csv --out FILE [--workers-only] [--no-titles]
//   list import SHEET --out DIR [--header-sheet NAME] [--layout LIST] [--workshop-code ...] [--force]
// PATH is either table of a list pair, or the folder that holds it. The import prints its
// findings as JSON (as list check does, with the sheet's row and column) and exits 1 when it
// wrote nothing.
#include <iostream>

#include "list/sheet_export.h"
#include "list/sheet_import.h"
#include "tools/dbftool/dbftool.h"

namespace {

// Export's settings. WorkersOnly and NoTitles matter only when Format is "csv".
struct TExportOptions {
  std::string Path;
  std::string Format = "xlsx";
  std::string Out;
  bool WorkersOnly = false;
  bool NoTitles = false;
};

// The pair is read once. For xlsx the one workbook path is printed. For csv each file CsvFileNames
// reports is printed, which may be one or two names depending on --workers-only.
void Export(const TExportOptions& options) {
  const TListPair pair = ReadListPair(LocateListPair(options.Path));
  if (options.Format == "xlsx") {
    ExportListXlsx(pair, options.Out);
    std::cout << options.Out << '\n';
    return;
  }
  // The aggregate initializer is positional: WorkersOnly first, then whether to write the titles.
  // Reordering TCsvOptions' fields would silently swap them.
  const TCsvOptions csv{options.WorkersOnly, !options.NoTitles};
  ExportListCsv(pair, options.Out, csv);
  for (const std::string& name : CsvFileNames(options.Out, csv)) std::cout << name << '\n';
}

// Force is kept apart from Options and copied into it only when the callback runs.
struct TImportCommand {
  std::string Sheet;
  std::string Out;
  std::string Lang = "en";
  bool Force = false;
  TImportOptions Options;
};

// Header fields a person may give on the command line: option, field, help.
const char* const kHeaderOptions[][3] = {
    {"--workshop-code", "DSK_ID", "workshop code (10 digits)"},
    {"--workshop-name", "DSK_NAME", "workshop name"},
    {"--employer", "DSK_FARM", "employer's name"},
    {"--address", "DSK_ADRS", "workshop address"},
    {"--year", "DSK_YY", "year of the list (1403 or 3)"},
    {"--month", "DSK_MM", "month of the list (1-12)"},
    {"--list-no", "DSK_LISTNO", "list number"},
    {"--description", "DSK_DISC", "list description"},
    {"--rate", "DSK_RATE", "contribution rate"},
    {"--percent-rate", "DSK_PRATE", "percentage rate"},
};

// The findings are printed in every outcome, including when nothing was written, so the user
// always sees why.
void Import(const TImportCommand& command) {
  const TImportResult result = ImportList(command.Sheet, command.Out, command.Options);
  TJson out = TJson::array();
  for (const TSheetFinding& f : result.Findings)
    out.push_back({{"severity", SeverityName(f.Severity)},
                   {"rule", f.Rule},
                   {"sheet", f.Sheet},
                   {"row", f.Row},
                   {"column", f.Column},
                   {"field", f.Field},
                   {"value", f.Value},
                   {"message", command.Lang == "fa" ? f.MessageFa : f.MessageEn}});
  std::cout << out.dump(2, ' ', false) << '\n';
  // Flushed so the JSON is complete on standard output before a throw sends the error to standard
  // error.
  std::cout.flush();
  // Written ends normally with exit 0. Each of the other outcomes shown throws EToolError, which
  // gives exit 1.
  switch (result.Outcome) {
    case TImportOutcome::Written:
      return;
    case TImportOutcome::SheetErrors:
      throw EToolError("the sheet has errors; nothing was written.");
    case TImportOutcome::Findings:
      throw EToolError("the list has findings; nothing was written (--force writes it).");
    case TImportOutcome::Exists:
      throw EToolError("a list is already in " + command.Out + " (--force replaces it).");
  }
}

}  // namespace

// As with the cycle commands, each command's fields sit in a shared_ptr its callback captures, so
// the bound fields stay alive until parsing finishes.
void AddListSheetCommands(CLI::App& list) {
  auto options = std::make_shared<TExportOptions>();
  CLI::App* command = list.add_subcommand("export", "write the list as an Excel workbook or CSV");
  command->add_option("PATH", options->Path, "either table of the pair, or its folder")->required();
  command->add_option("--format", options->Format, "xlsx or csv")
      ->check(CLI::IsMember({"xlsx", "csv"}));
  command->add_option("--out", options->Out,
                      "the file to write; CSV of both tables adds _workers and _header to its name")
      ->required();
  command->add_flag("--workers-only", options->WorkersOnly, "CSV: the worker table only");
  command->add_flag("--no-titles", options->NoTitles, "CSV: leave out the two title rows");
  command->callback([options] { Export(*options); });

  auto import = std::make_shared<TImportCommand>();
  CLI::App* in = list.add_subcommand("import", "make a list pair from an Excel workbook or CSV");
  in->add_option("SHEET", import->Sheet, ".xlsx workbook, or .csv of the workers")->required();
  in->add_option("--out", import->Out, "the folder to write the pair into")->required();
  in->add_option("--header-sheet", import->Options.HeaderSheet,
                 "the workbook's header sheet, or a CSV file of the header");
  in->add_option("--layout", import->Options.LayoutList,
                 "a list (either table, or its folder) whose field layout the new tables take; "
                 "without it, the layout the export put in the sheet, else the newest official one");
  in->add_option("--header-file", import->Options.HeaderFileName, "name of the header table");
  in->add_option("--worker-file", import->Options.WorkerFileName, "name of the worker table");
  // Each row of kHeaderOptions becomes its own option, and the value given is stored in
  // HeaderValues under the row's field name. The field is copied into a std::string for the
  // lambda, and the lambda holds the shared_ptr.
  for (const auto& [option, field, help] : kHeaderOptions) {
    in->add_option_function<std::string>(
        option, [import, field = std::string(field)](const std::string& value) {
          import->Options.HeaderValues[field] = value;
        },
        help);
  }
  in->add_flag("--force", import->Force,
               "write despite the checker's findings, replacing an existing list");
  in->add_option("--lang", import->Lang, "language of the messages: en or fa")
      ->check(CLI::IsMember({"en", "fa"}));
  in->callback([import] {
    import->Options.Force = import->Options.Replace = import->Force;
    Import(*import);
  });
}
