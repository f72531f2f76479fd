// Undo in the window (btnUndo, Ctrl+Z): every edit posted to a row since the list was opened
// goes into the journal with the values it replaced; undo writes them back, newest first,
// through the dataset like any edit (so under the record's lock), and the grids mark the rows
// that still differ from the list as it was opened. It owns the button, the journal and each
// row's values as its edit began. GUI thread only.
#pragma once

#include <functional>
#include <map>

#include "app/list_window.h"
#include "app/undo_journal.h"

class QPushButton;
class QWidget;
class TDataSet;
class TDBGrid;

class TListUndo {
public:
  // The button is made a child of `parent`; the caller places it.
  TListUndo(TListWindow& window, QWidget* parent);

  QPushButton* btnUndo;  // takes back the last posted change of a row (Ctrl+Z)

  // Runs after any row of a watched table was posted, an undo's own write too; `editedFrom`
  // holds the row's values as a clerk's edit began, nullptr for a new row and an undo's write.
  std::function<void(TDataSet* DataSet, const TFieldValues* editedFrom)> OnPosted;

  // Journals the edits of `table`, whose rows `grid` shows (it marks the changed ones). Takes
  // the table's AfterEdit, AfterCancel and AfterPost events.
  void Watch(TDataSet& table, TDBGrid& grid);
  // Takes back the last change posted since the list was opened; a pending edit is cancelled
  // instead. Each change is written back through the dataset, under the record's lock.
  void UndoLastChange();

private:
  TListWindow& FWindow;
  TUndoJournal FUndo;
  std::map<const TDataSet*, TFieldValues> FEditedFrom;  // a row's values as its edit began
  bool FUndoing = false;
};
