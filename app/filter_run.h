// The worker filter over the whole worker table at once: which records pass and how many. The
// table is read through a private read-only open of its own (reading ahead, as a reader that
// walks a shared table from end to end may), so the window's dataset and grid are not moved,
// and a run can go on a thread of its own while the window stays responsive. No Qt here.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "list/worker_filter.h"
#include "list/list_schema.h"

class TField;

// What the three filter controls said when the filter was asked for: the value already as the
// filter compares it, or nothing when it holds a character no list can store.
struct TFilterSettings {
  std::string FieldName;
  TFilterClass Class = fcNone;
  int OperatorIndex = 0;
  std::string OperatorText;
  std::optional<std::string> Value;

  bool operator==(const TFilterSettings&) const = default;
  // Whether a record passes, `field` reading that record.
  bool Accepts(const TField& field) const;
};

// Which records pass: by physical record number (entry 0 unused), and their number.
struct TFilterResult {
  std::vector<bool> Accepted;
  int Count = 0;
  // Whether the record's answer is known; records added after the run are not.
  bool Knows(int32_t recNo) const {
    return recNo > 0 && static_cast<std::size_t>(recNo) < Accepted.size();
  }
  void Set(int32_t recNo, bool accepted);
};

// Where the worker table is and how its fields are declared.
struct TWorkerTable {
  std::string Folder;
  std::string TableName;
  TListSchema Schema = TListSchema::Newer;
};

// Runs the filter over every record; nothing when `cancelled` turned true meanwhile. Deleted
// records do not pass. Raises the engine's errors.
std::optional<TFilterResult> EvaluateFilter(const TWorkerTable& table, const TFilterSettings& settings,
                                            const std::atomic<bool>& cancelled);

// One filter run at a time on a thread of its own. Starting a run cancels the one under way;
// `done` runs on the run's thread with the result, or with nothing when the run failed.
class TFilterRunner {
public:
  using TDone = std::function<void(std::optional<TFilterResult> result, uint64_t run)>;

  ~TFilterRunner() { Stop(); }
  // Answers the run's number; only the last run's number counts as current.
  uint64_t Start(const TWorkerTable& table, const TFilterSettings& settings, TDone done);
  // Cancels the run under way and waits for its thread.
  void Stop();
  uint64_t CurrentRun() const { return FRun; }

private:
  std::thread FThread;
  std::shared_ptr<std::atomic<bool>> FCancelled;
  uint64_t FRun = 0;
};
