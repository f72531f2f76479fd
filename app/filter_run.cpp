/*
 * Runs the worker filter over a private read-only open of the table, and through TFilterRunner on
 * one background thread at a time. EvaluateFilter fills a vector of answers indexed by physical
 * record number plus their count, checking the shared cancel flag before each record. Start stops
 * and joins any earlier run, gives the new run a fresh flag and number, and calls `done` on the
 * run's thread. Stop must run before the thread member is replaced or destroyed, since a joinable
 * std::thread cannot be.
 */
#include "app/filter_run.h"

#include "app/list_fields.h"
#include "engine/dbf.h"
#include "list/persian_field.h"
#include "platform/rtl/sysutils.h"

bool TFilterSettings::Accepts(const TField& field) const {
  // A value holding a character no list can store passes nothing.
  if (!Value) return false;
  return FilterAccepts(Class, OperatorIndex, OperatorText, *Value, FilterTextOf(field.Text()), true);
}

void TFilterResult::Set(int32_t recNo, bool accepted) {
  // Unknown records and unchanged answers leave Count alone, so Count always equals the number of
  // true entries.
  if (!Knows(recNo) || Accepted[static_cast<std::size_t>(recNo)] == accepted) return;
  Accepted[static_cast<std::size_t>(recNo)] = accepted;
  Count += accepted ? 1 : -1;
}

std::optional<TFilterResult> EvaluateFilter(const TWorkerTable& table, const TFilterSettings& settings,
                                            const std::atomic<bool>& cancelled) {
  TDbf worker("filter");
  worker.SetReadOnly(true);
  worker.SetFilePath(table.Folder);
  worker.SetTableName(table.TableName);
  // The codec fields read as the window shows them; an extra column filtered by is one the
  // window found in this file.
  DeclareWorkerFields(
      worker, table.Schema, [](TField* field) { BindPersianDisplay(*field); },
      [&settings](const std::string& name) { return name == settings.FieldName; });
  worker.Open();
  struct TClose {
    TDbf& Dataset;
    ~TClose() { Dataset.Close(); }
  } close{worker};
  worker.DbfFile()->SetScanReadAhead(true);

  TFilterResult result;
  // Entry 0 is unused, hence the extra slot; a physical number beyond the count grows the vector
  // below.
  result.Accepted.assign(static_cast<std::size_t>(worker.RecordCount()) + 1, false);
  const TField* field = worker.FindField(settings.FieldName);
  for (worker.First(); !worker.Eof(); worker.Next()) {
    if (cancelled) return std::nullopt;
    const int32_t recNo = worker.PhysicalRecNo();
    if (!result.Knows(recNo)) result.Accepted.resize(static_cast<std::size_t>(recNo) + 1, false);
    // A filter field absent from this file lets every record pass.
    if (!field || settings.Accepts(*field)) result.Set(recNo, true);
  }
  return result;
}

uint64_t TFilterRunner::Start(const TWorkerTable& table, const TFilterSettings& settings, TDone done) {
  Stop();
  const uint64_t run = ++FRun;
  // Each run gets its own flag, so cancelling the old run never cancels the new one; the thread
  // holds its own share of it.
  FCancelled = std::make_shared<std::atomic<bool>>(false);
  FThread = std::thread([table, settings, done = std::move(done), run, cancelled = FCancelled] {
    std::optional<TFilterResult> result;
    try {
      result = EvaluateFilter(table, settings, *cancelled);
      // A cancelled run calls no `done`; a thrown error reaches `done` as an empty result.
      if (!result) return;
    } catch (...) {
      // The window's own dataset meets the same fault when it reads, and shows it.
    }
    done(std::move(result), run);
  });
  return run;
}

void TFilterRunner::Stop() {
  if (FCancelled) *FCancelled = true;
  if (FThread.joinable()) FThread.join();
}
