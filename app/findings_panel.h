// The findings panel under the grids (lvFindings): the list checker's findings, or a sheet
// import's, one row each with severity, row, column and message; hidden while it has none. A
// checker finding, activated (double-click or Enter), moves its table's grid to the record it
// names and its column, in whatever order the grid shows (the status line says so when the
// filter hides the record); a sheet's rows are not the grids' records and move nothing. GUI thread only.
#pragma once

#include <vector>

#include "app/list_window.h"
#include "list/checker.h"
#include "list/sheet_import.h"

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TFindingsPanel {
public:
  // The panel is made a child of `parent`, hidden; the caller places it.
  TFindingsPanel(TListWindow& window, QWidget* parent);

  QTreeWidget* lvFindings;  // the checker's findings, under the grids; hidden until a check

  // Shows the findings of a check of the list shown.
  void ShowCheck(std::vector<TFinding> findings);
  // Shows the findings of a sheet import (sheet row and column).
  void ShowSheet(const std::vector<TSheetFinding>& findings);
  // The form's lvFindingsActivate: moves the grid of the finding's table to its record and column.
  void lvFindingsActivate(QTreeWidgetItem* Item);

private:
  TListWindow& FWindow;
  std::vector<TFinding> FFindings;  // of the last check, in the order lvFindings shows them
};
