// dbftool list export / import: a list pair to and from spreadsheets.
//   list export PATH --format xlsx|csv --out FILE [--workers-only] [--no-titles]
// PATH is either table of a list pair, or the folder that holds it.
#include <iostream>

#include "list/sheet_export.h"
#include "tools/dbftool/dbftool.h"

namespace {

struct TExportOptions {
  std::string Path;
  std::string Format = "xlsx";
  std::string Out;
  bool WorkersOnly = false;
  bool NoTitles = false;
};

void Export(const TExportOptions& options) {
  const TListPair pair = ReadListPair(LocateListPair(options.Path));
  if (options.Format == "xlsx") {
    ExportListXlsx(pair, options.Out);
    std::cout << options.Out << '\n';
    return;
  }
  const TCsvOptions csv{options.WorkersOnly, !options.NoTitles};
  ExportListCsv(pair, options.Out, csv);
  for (const std::string& name : CsvFileNames(options.Out, csv)) std::cout << name << '\n';
}

}  // namespace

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
}
