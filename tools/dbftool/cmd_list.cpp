// dbftool list: the list checker and the totals on the command line.
//   list check PATH [--format json|text] [--lang en|fa]   exit 1 when there is an error; the
//   year's wages are the built-in ones and the user's wage file (list/wage_table.h)
//   list totals PATH [--write [--repair]] [--shares]
// PATH is either table of a list pair, or the folder that holds it.
#include <cstdio>
#include <iostream>

#include "engine/dbf_dbffile.h"
#include "list/checker.h"
#include "list/totals.h"
#include "tools/dbftool/dbftool.h"

namespace {

struct TListOptions {
  std::string Path;
  std::string Format = "json";
  std::string Lang = "en";
  bool Write = false;
  bool Repair = false;
  bool Shares = false;
};

void PrintFindings(const std::vector<TFinding>& findings, const TListOptions& options) {
  const bool persian = options.Lang == "fa";
  if (options.Format == "text") {
    for (const TFinding& f : findings)
      std::cout << SeverityName(f.Severity) << ' ' << f.Rule << ' ' << TableName(f.Table) << ' '
                << f.RecNo << ' ' << f.Field << ": " << (persian ? f.MessageFa : f.MessageEn) << '\n';
    return;
  }
  std::cout << ListFindingsJson(findings, persian).dump(2, ' ', false) << '\n';
}

void Check(const TListOptions& options) {
  const TWageTable wages = LoadWageTable();
  const std::vector<TFinding> findings = CheckList(ReadListPair(LocateListPair(options.Path)), wages);
  PrintFindings(findings, options);
  std::cout.flush();
  for (const TFinding& f : findings)
    if (f.Severity == TSeverity::Error) throw CLI::RuntimeError(1);
}

// Totals from the rows of a table cut short would overwrite the header's count of the rows it
// lacks: refused as every writing command refuses such a table, before anything is printed.
void RefuseCutShortPair(const TListPairFiles& files) {
  for (const std::string& fileName : {files.HeaderFile, files.WorkerFile}) {
    TDbfFile table;
    table.SetFileName(fileName);
    table.SetMode(amSharedOpen);
    table.OpenTable();
    RefuseCutShort(table, fileName, false);
  }
}

void Totals(const TListOptions& options) {
  const TListPairFiles files = LocateListPair(options.Path);
  if (options.Write && !options.Repair) RefuseCutShortPair(files);
  TJson out = TJson::array();
  for (const TListTotal& total : ComputeTotals(ReadListPair(files), options.Shares))
    out.push_back({{"rule", total.Rule},
                   {"field", total.HeaderField},
                   {"current", total.Current ? TJson(*total.Current) : TJson(nullptr)},
                   {"computed", total.Computed}});
  if (options.Write) WriteTotals(files, options.Shares, options.Repair);
  std::cout << out.dump(2, ' ', false) << '\n';
}

}  // namespace

TJson ListFindingsJson(const std::vector<TFinding>& findings, bool persian) {
  TJson out = TJson::array();
  for (const TFinding& f : findings)
    out.push_back({{"severity", SeverityName(f.Severity)},
                   {"rule", f.Rule},
                   {"table", TableName(f.Table)},
                   {"recno", f.RecNo},
                   {"field", f.Field},
                   {"value", f.Value},
                   {"expected", f.Expected},
                   {"message", persian ? f.MessageFa : f.MessageEn}});
  return out;
}

void AddListCommand(CLI::App& app) {
  auto options = std::make_shared<TListOptions>();
  CLI::App* list = app.add_subcommand(
      "list", "check a monthly contribution list, compute its totals, move it to and from sheets");
  list->require_subcommand(1);
  CLI::App* check = list->add_subcommand("check", "print every finding of rules R1-R23");
  check->add_option("PATH", options->Path, "either table of the pair, or its folder")->required();
  check->add_option("--format", options->Format, "json or text")
      ->check(CLI::IsMember({"json", "text"}));
  check->add_option("--lang", options->Lang, "language of the messages: en or fa")
      ->check(CLI::IsMember({"en", "fa"}));
  check->callback([options] { Check(*options); });
  CLI::App* totals = list->add_subcommand("totals", "print the header totals the rows give (R1-R4)");
  totals->add_option("PATH", options->Path, "either table of the pair, or its folder")->required();
  CLI::Option* write =
      totals->add_flag("--write", options->Write, "store the totals that differ in the header row");
  AddRepairOption(*totals, options->Repair);
  totals->get_option("--repair")->needs(write);
  totals->add_flag("--shares", options->Shares,
                   "take each worker's share as 7% of DSW_MASH (R8); with --write, store it too");
  totals->callback([options] { Totals(*options); });
  AddListCycleCommands(*list);
  AddListSheetCommands(*list);
  AddListScanCommand(*list);
}
