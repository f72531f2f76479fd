// Many lists at a glance: every list under a folder tree read and checked, one summary per list
// with what its header declares and the checker's counts. Tables are opened read-only and no
// byte of any file is written. A list that cannot be read is a summary saying why; it never
// ends the scan. The scan reads and checks on threads of its own (see ScanListFolder).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "list/list_walk.h"

struct TListSummary {
  TListPlace Place;
  // What the header row declares; text in UTF-8, Persian as Persian keyboards type it.
  std::string WorkshopCode;  // DSK_ID
  std::string WorkshopName;  // DSK_NAME
  std::string ListNo;        // DSK_LISTNO
  std::optional<int> Year;   // DSK_YY as four digits (3 -> 1403, 93 -> 1393)
  std::optional<int> Month;  // DSK_MM
  std::optional<int64_t> Workers;       // DSK_NUM
  std::optional<int64_t> InsuredWages;  // DSK_TMASH
  // What the workshop pays for the month (kDueShareFields of totals.h), of the shares the
  // header holds; nothing when it holds none of them.
  std::optional<int64_t> TotalDue;
  int Errors = 0;
  int Warnings = 0;
  // Why the list could not be read or checked; empty when it was.
  std::string ProblemEn;
  std::string ProblemFa;

  bool Checked() const { return ProblemEn.empty(); }
};

// Reads and checks the list at `place` (the header row is the first live one); never raises.
[[nodiscard]] TListSummary SummariseList(const TListPlace& place);

struct TScanOptions {
  int Threads = 0;  // threads reading and checking; 0: one per core
  // Set from another thread to stop early: lists under way finish, no new one is begun.
  const std::atomic<bool>* Cancelled = nullptr;
};

// Each summary as soon as it is ready, with its place in the walk's order (0, 1, ...).
// Called on the scan's threads, one call at a time; what it raises ends the scan and is raised
// again by ScanListFolder.
using TListSummaryReady = std::function<void(std::size_t index, TListSummary summary)>;

// Walks `folder` (see WalkListFolder) on the calling thread and hands each list found to the
// reading threads, so summaries come while the walk goes on. Returns when every list found has
// been summarised (or the scan was cancelled). Raises what WalkListFolder raises.
void ScanListFolder(const std::string& folder, const TScanOptions& options,
                    const TListSummaryReady& ready);
