// The header totals in the window (btnTotals, «محاسبه جمع‌ها»): the totals the worker rows
// give, shown beside the header's for the user to confirm, then written into the header row
// through the header dataset as one edit, under the record's lock, so that undo takes the
// whole write back in one step. GUI thread only.
#pragma once

#include <functional>

#include "app/list_window.h"

class QPushButton;
class QWidget;

class TListTotals {
public:
  // The button is made a child of `parent`; the caller places it.
  TListTotals(TListWindow& window, QWidget* parent);

  QPushButton* btnTotals;

  // Runs before anything is written; raises to refuse (a list cut short).
  std::function<void()> BeforeWrite;

  // Compares, asks, writes the totals that differ and says what it wrote in the status line.
  void ComputeAndWrite();

private:
  TListWindow& FWindow;
};
