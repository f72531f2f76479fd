// The find bar's box (eFind): finds workers without filtering them. The box's text is looked
// for in each worker's national code, insurance number and name (first, last, and both
// together), in the order the grid shows the workers and among the rows it shows; Enter and F3
// step through the matches. It owns the box and the matches, which it gathers once per text
// and list state. GUI thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "app/list_window.h"

class QLineEdit;
class QWidget;

class TFindBar {
public:
  // The box is made a child of `parent`; the caller places it.
  TFindBar(TListWindow& window, QWidget* parent);

  QLineEdit* eFind;  // finds workers by national code, insurance number or name (Ctrl+F, F3)

  // Moves the worker grid to the next worker the box's text matches.
  void FindNext();
  // Puts the cursor in the box with its text selected (Ctrl+F).
  void Focus();
  // The matches no longer hold: the rows or their order changed.
  void Forget();
  // The status line's word on the matches; empty before a search.
  QString StatusText() const;

private:
  TListWindow& FWindow;
  std::vector<int32_t> FFound;  // physical record numbers of the matches, in grid order
  bool FFoundValid = false;
  int FFoundAt = -1;
};
