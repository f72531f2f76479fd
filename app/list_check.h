// The list checker in the window ("بررسی ليست"): the open list's files are read and checked on a
// thread of their own (the datasets stay on the window's thread) behind the long-work progress
// bar, so the window keeps painting; a cancel shows the findings made so far. The findings go
// where the window sends them, the counts to the status line. GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include "app/list_window.h"
#include "list/checker.h"

class TListCheck {
public:
  explicit TListCheck(TListWindow& window) : FWindow(window) {}

  // Shows a check's findings (the window hands them to the findings panel).
  std::function<void(std::vector<TFinding> findings)> ShowFindings;

  // Posts pending edits first, so the check reads what the grids show.
  void Run();

private:
  TListWindow& FWindow;
};
