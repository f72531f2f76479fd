// One list's summary, and the scan: the walk on the calling thread feeds a queue that a few
// reading threads drain, each reading and checking one list at a time. Reading is mostly the
// checker's arithmetic over records in memory, so one thread per core keeps every core busy.
#include "list/list_scan.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "list/checker.h"
#include "list/jalali.h"
#include "list/list_pair_data.h"
#include "list/list_schema.h"
#include "list/totals.h"

namespace {

// A header field's text as people read it, Persian fields decoded.
std::string HeaderText(const TListTableData& header, int row, const char* field) {
  const int column = header.ColumnOf(field);
  if (row == 0 || column < 0) return {};
  const std::string_view text = header.Text(row, column);
  const TListField* schema = FindListField(TListTable::Header, field);
  if (schema && schema->Persian) return Win1256ToPersianUtf8(IranSystemToDisplay(text));
  return Win1256ToUtf8(text);
}

std::optional<int64_t> HeaderNumber(const TListTableData& header, int row, const char* field) {
  if (row == 0) return std::nullopt;
  return header.Number(row, header.ColumnOf(field));
}

std::optional<int> SmallNumber(std::optional<int64_t> number) {
  if (!number || *number < 0 || *number > 9999) return std::nullopt;
  return static_cast<int>(*number);
}

void Declare(TListSummary& summary, const TListPair& pair) {
  const TListTableData& header = pair.Header;
  const int row = pair.HeaderRecNo();
  summary.WorkshopCode = HeaderText(header, row, "DSK_ID");
  summary.WorkshopName = HeaderText(header, row, "DSK_NAME");
  summary.ListNo = HeaderText(header, row, "DSK_LISTNO");
  summary.Year = SmallNumber(HeaderNumber(header, row, "DSK_YY"));
  if (summary.Year && *summary.Year < 100) summary.Year = ListYear(*summary.Year);
  summary.Month = SmallNumber(HeaderNumber(header, row, "DSK_MM"));
  summary.Workers = HeaderNumber(header, row, "DSK_NUM");
  summary.InsuredWages = HeaderNumber(header, row, "DSK_TMASH");
  for (const char* share : kDueShareFields)
    if (const std::optional<int64_t> amount = HeaderNumber(header, row, share))
      summary.TotalDue = summary.TotalDue.value_or(0) + *amount;
}

void SetProblem(TListSummary& summary, const std::string& en, const std::string& fa) {
  summary.ProblemEn = en;
  summary.ProblemFa = fa;
}

// The queue between the walk and the reading threads.
class TPlaceQueue {
public:
  void Push(std::size_t index, TListPlace place) {
    {
      std::lock_guard guard(FLock);
      FPlaces.emplace_back(index, std::move(place));
    }
    FReady.notify_one();
  }
  void Close() {
    {
      std::lock_guard guard(FLock);
      FClosed = true;
    }
    FReady.notify_all();
  }
  // The next place, or nothing once the queue is closed and empty.
  std::optional<std::pair<std::size_t, TListPlace>> Pop() {
    std::unique_lock guard(FLock);
    FReady.wait(guard, [this] { return FClosed || !FPlaces.empty(); });
    if (FPlaces.empty()) return std::nullopt;
    std::pair<std::size_t, TListPlace> next = std::move(FPlaces.front());
    FPlaces.pop_front();
    return next;
  }

private:
  std::mutex FLock;
  std::condition_variable FReady;
  std::deque<std::pair<std::size_t, TListPlace>> FPlaces;
  bool FClosed = false;
};

}  // namespace

TListSummary SummariseList(const TListPlace& place) {
  TListSummary summary;
  summary.Place = place;
  if (!place.FolderError.empty()) {
    SetProblem(summary, "The folder cannot be read: " + place.FolderError + ".",
               "پوشه خوانده نشد: " + place.FolderError);
    return summary;
  }
  if (place.HeaderFile.empty()) {
    SetProblem(summary, "The header table " + place.MissingName + " is missing.",
               "فايل ليست ماهانه وجود ندارد: " + place.MissingName);
    return summary;
  }
  if (place.WorkerFile.empty()) {
    SetProblem(summary, "The worker table " + place.MissingName + " is missing.",
               "فايل ليست ريز كاركرد وجود ندارد: " + place.MissingName);
    return summary;
  }
  try {
    const TListPair pair = ReadListPair({place.HeaderFile, place.WorkerFile});
    Declare(summary, pair);
    for (const TFinding& finding : CheckList(pair)) {
      summary.Errors += finding.Severity == TSeverity::Error;
      summary.Warnings += finding.Severity == TSeverity::Warning;
    }
  } catch (const std::exception& error) {
    // Nothing of a list half read is shown. The engine's messages are English and name the file.
    TListSummary unread;
    unread.Place = place;
    SetProblem(unread, std::string("The list cannot be read: ") + error.what(),
               std::string("ليست خوانده نشد: ") + error.what());
    return unread;
  }
  return summary;
}

void ScanListFolder(const std::string& folder, const TScanOptions& options,
                    const TListSummaryReady& ready) {
  static const std::atomic<bool> kNeverCancelled{false};
  const std::atomic<bool>& cancelled = options.Cancelled ? *options.Cancelled : kNeverCancelled;
  const int threads = options.Threads > 0 ? options.Threads
                                          : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));

  TPlaceQueue queue;
  std::mutex readyLock;
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto read = [&] {
    while (std::optional<std::pair<std::size_t, TListPlace>> next = queue.Pop()) {
      if (cancelled || failed) continue;  // drains the queue without reading
      TListSummary summary = SummariseList(next->second);
      std::lock_guard guard(readyLock);
      if (failed) continue;
      try {
        ready(next->first, std::move(summary));
      } catch (...) {
        failure = std::current_exception();
        failed = true;
      }
    }
  };
  {
    std::vector<std::jthread> readers;
    struct TCloseQueue {
      TPlaceQueue& Queue;
      ~TCloseQueue() { Queue.Close(); }  // before the readers are joined, however the walk ends
    } close{queue};
    for (int i = 0; i < threads; ++i) readers.emplace_back(read);
    std::size_t index = 0;
    WalkListFolder(folder, [&](TListPlace place) { queue.Push(index++, std::move(place)); },
                   cancelled);
  }
  if (failure) std::rethrow_exception(failure);
}
