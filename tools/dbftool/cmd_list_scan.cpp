// dbftool list scan: one line per list under a folder tree, read and checked.
//   list scan FOLDER [--format json|csv] [--threads N]
// The lists come in the walk's order (folders and files by name), whatever order the threads
// finish them in; a list that cannot be read is a line whose "problem" says why.
#include <iostream>
#include <vector>

#include "list/list_scan.h"
#include "tools/dbftool/dbftool.h"

namespace {

struct TScanCommand {
  std::string Folder;
  std::string Format = "json";
  int Threads = 0;
};

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

template <typename T>
TJson OrNull(const std::optional<T>& value) {
  return value ? TJson(*value) : TJson(nullptr);
}

TJson JsonOf(const TListSummary& list) {
  return {{"folder", list.Place.Folder},
          {"header", FileNameOf(list.Place.HeaderFile)},
          {"worker", FileNameOf(list.Place.WorkerFile)},
          {"workshop_code", list.WorkshopCode},
          {"workshop_name", list.WorkshopName},
          {"year", OrNull(list.Year)},
          {"month", OrNull(list.Month)},
          {"list_no", list.ListNo},
          {"workers", OrNull(list.Workers)},
          {"insured_wages", OrNull(list.InsuredWages)},
          {"total_due", OrNull(list.TotalDue)},
          {"errors", list.Checked() ? TJson(list.Errors) : TJson(nullptr)},
          {"warnings", list.Checked() ? TJson(list.Warnings) : TJson(nullptr)},
          {"problem", list.ProblemEn}};
}

std::string CsvValue(const TJson& value) {
  if (value.is_null()) return {};
  if (!value.is_string()) return value.dump();
  const std::string text = value.get<std::string>();
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + '"';
}

// CSV with the JSON's keys as the first line, one list a line, CRLF line ends (RFC 4180).
void PrintCsv(const std::vector<TListSummary>& lists) {
  std::string out;
  const TJson titles = JsonOf(TListSummary{});
  for (auto it = titles.begin(); it != titles.end(); ++it)
    out += (it == titles.begin() ? "" : ",") + it.key();
  out += "\r\n";
  for (const TListSummary& list : lists) {
    const TJson row = JsonOf(list);
    for (auto it = row.begin(); it != row.end(); ++it)
      out += (it == row.begin() ? "" : ",") + CsvValue(*it);
    out += "\r\n";
  }
  std::cout << out;
}

void Scan(const TScanCommand& command) {
  std::vector<TListSummary> lists;
  ScanListFolder(command.Folder, {command.Threads, nullptr},
                 [&lists](std::size_t index, TListSummary summary) {
                   if (lists.size() <= index) lists.resize(index + 1);
                   lists[index] = std::move(summary);
                 });
  if (command.Format == "csv") return PrintCsv(lists);
  TJson out = TJson::array();
  for (const TListSummary& list : lists) out.push_back(JsonOf(list));
  std::cout << out.dump(2, ' ', false) << '\n';
}

}  // namespace

void AddListScanCommand(CLI::App& list) {
  auto command = std::make_shared<TScanCommand>();
  CLI::App* scan = list.add_subcommand("scan", "read and check every list under a folder, one line each");
  scan->add_option("FOLDER", command->Folder, "the folder to search, subfolders included")->required();
  scan->add_option("--format", command->Format, "json or csv")->check(CLI::IsMember({"json", "csv"}));
  scan->add_option("--threads", command->Threads, "threads reading lists; 0: one per core")
      ->check(CLI::NonNegativeNumber);
  scan->callback([command] { Scan(*command); });
}
