// The worker grid's sort order: a click on a column's title orders the workers by it,
// ascending, a second click descending, a third back to file order. Persian text is ordered as
// read, amounts by value, dates by date (list/sort_key.h), in memory (TOrderedDbf); the grid
// stays on the worker it was on, and the title shows the direction. GUI thread only.
#pragma once

#include <functional>

#include "app/list_window.h"

class TSortOrder {
public:
  // Listens to the worker grid's titles.
  explicit TSortOrder(TListWindow& window);

  // Runs after the workers' order changed.
  std::function<void()> OnOrderChanged;

  // Orders the workers by the grid column (ascending, descending, then file order).
  void SortByColumn(int column);

private:
  TListWindow& FWindow;
  int FSortColumn = -1;  // the worker grid's column the workers are ordered by; -1 file order
  bool FSortDescending = false;
};
