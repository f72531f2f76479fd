// dbftool list next / add / remove: the monthly cycle of a list on the command line.
//   list next PATH [--out DIR] [--year Y --month M] [--force]   next month's pair
//   list add PATH NAME=VALUE... [--no-totals] [--lang en|fa]     exit 1 on an error finding
//   list remove PATH RECNO [--no-totals]
// PATH is either table of a list pair, or the folder that holds it. Each prints JSON.
#include <iostream>

#include "list/next_month.h"
#include "list/worker_edit.h"
#include "tools/dbftool/dbftool.h"

namespace {

// Keys are inserted in this order, and TJson keeps insertion order, so every printed worker lists
// its fields the same way. Next uses it for the left-out and below-minimum workers, and Remove for
// the removed one.
TJson MentionJson(const TWorkerMention& worker) {
  return {{"recno", worker.RecNo},
          {"first_name", worker.FirstName},
          {"last_name", worker.LastName},
          {"insurance_no", worker.InsuranceNo},
          {"national_code", worker.NationalCode},
          {"daily_wage", worker.DailyWage}};
}

// An empty vector gives an empty array, not null, so "left_out" and "below_minimum" are always
// arrays.
TJson MentionsJson(const std::vector<TWorkerMention>& workers) {
  TJson out = TJson::array();
  for (const TWorkerMention& worker : workers) out.push_back(MentionJson(worker));
  return out;
}

struct TNextCommand {
  std::string Path;
  TNextMonthOptions Options;
};

// Loads the wage table before writing, then passes the located pair, the options and the table to
// WriteNextMonth. The folder and the new year and month come back in the result. A false Written
// result means nothing was written and becomes an error.
void Next(const TNextCommand& command) {
  const TWageTable wages = LoadWageTable();
  const TNextMonthResult result = WriteNextMonth(LocateListPair(command.Path), command.Options, wages);
  // The folder named is the parent of result.Files.HeaderFile, the folder the new pair would have
  // gone into. Throwing EToolError makes RunTool print "dbftool: <message>" and exit with code 1.
  if (!result.Written)
    throw EToolError("a list is already in " + std::filesystem::path(result.Files.HeaderFile).parent_path().string() +
                     " (--force replaces it); nothing was written.");
  const TJson out = {{"header", result.Files.HeaderFile},
                     {"worker", result.Files.WorkerFile},
                     {"year", result.Year},
                     {"month", result.Month},
                     {"left_out", MentionsJson(result.LeftOut)},
                     {"below_minimum", MentionsJson(result.BelowMinimum)},
                     {"minimum_daily_wage", result.WagesKnown ? TJson(result.Minimum) : TJson(nullptr)},
                     {"totals_not_stored", result.TotalsNotStored}};
  std::cout << out.dump(2, ' ', false) << '\n';
}

struct TAddCommand {
  std::string Path;
  std::vector<std::string> Assignments;
  bool NoTotals = false;
  std::string Lang = "en";
};

void Add(const TAddCommand& command) {
  TWorkerValues values;
  for (const std::string& assignment : command.Assignments) {
    const auto [name, value] = SplitAssignment(assignment);
    // The second element of emplace's result is false when the name is already there. The command
    // then stops before the wage table is loaded or anything is written.
    if (!values.emplace(name, value).second) throw EToolError("Field \"" + name + "\" is given twice.");
  }
  const TWageTable wages = LoadWageTable();
  const TAddedWorker added = AddWorker(LocateListPair(command.Path), values, !command.NoTotals, wages);
  // A RecNo of 0 means AddWorker wrote nothing, and it prints as null beside the findings that
  // explain why.
  const TJson out = {{"recno", added.RecNo > 0 ? TJson(added.RecNo) : TJson(nullptr)},
                     {"findings", ListFindingsJson(added.Check.Findings, command.Lang == "fa")}};
  std::cout << out.dump(2, ' ', false) << '\n';
  // The findings must reach standard output before the throw below. The throw makes RunTool write
  // the error to standard error and exit with code 1.
  std::cout.flush();
  if (added.RecNo == 0) throw EToolError("the worker has errors; nothing was written.");
}

struct TRemoveCommand {
  std::string Path;
  int RecNo = 0;
  bool NoTotals = false;
};

void Remove(const TRemoveCommand& command) {
  // RemoveWorker returns the worker it marked deleted, and that worker is printed so the caller
  // sees which record was removed.
  const TWorkerMention worker = RemoveWorker(LocateListPair(command.Path), command.RecNo, !command.NoTotals);
  std::cout << MentionJson(worker).dump(2, ' ', false) << '\n';
}

}  // namespace

// Each subcommand's option fields live in a shared_ptr that its callback captures. The options are
// bound to those fields by reference, so they must outlive this function until parsing runs the
// callback.
void AddListCycleCommands(CLI::App& list) {
  auto next = std::make_shared<TNextCommand>();
  CLI::App* n = list.add_subcommand("next", "write next month's list from this one");
  n->add_option("PATH", next->Path, "either table of the pair, or its folder")->required();
  n->add_option("--out", next->Options.Folder,
                "the folder of the new pair; default: YYYY-MM in the list's folder");
  // The range is inclusive: 1350 and 1449 both pass, and 1450 is refused before Next runs.
  CLI::Option* year = n->add_option("--year", next->Options.Year, "the new list's year (1404)")
                          ->check(CLI::Range(1350, 1449));
  CLI::Option* month = n->add_option("--month", next->Options.Month, "the new list's month (1-12)")
                           ->check(CLI::Range(1, 12));
  // With these two needs, --year and --month are given together or not at all.
  year->needs(month);
  month->needs(year);
  n->add_flag("--force", next->Options.Replace, "replace a list already in the folder");
  n->callback([next] { Next(*next); });

  auto add = std::make_shared<TAddCommand>();
  CLI::App* a = list.add_subcommand("add", "append a worker checked by the list's rules");
  a->add_option("PATH", add->Path, "either table of the pair, or its folder")->required();
  a->add_option("NAME=VALUE", add->Assignments,
                "worker fields as typed: Persian text, 1404/07/01 dates, amounts with or without commas")
      ->required();
  a->add_flag("--no-totals", add->NoTotals, "leave the header totals as they are");
  a->add_option("--lang", add->Lang, "language of the messages: en or fa")->check(CLI::IsMember({"en", "fa"}));
  a->callback([add] { Add(*add); });

  auto remove = std::make_shared<TRemoveCommand>();
  CLI::App* r = list.add_subcommand("remove", "mark a worker deleted; prints the worker");
  r->add_option("PATH", remove->Path, "either table of the pair, or its folder")->required();
  r->add_option("RECNO", remove->RecNo, "the worker's record number, from 1")->required();
  r->add_flag("--no-totals", remove->NoTotals, "leave the header totals as they are");
  r->callback([remove] { Remove(*remove); });
}
