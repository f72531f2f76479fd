// What the list window offers the features it holds (find bar, findings panel, sort order,
// undo, sheet transfer, read-only state, worker filter): the list shown, the way to write what
// the grids hold, the status line, and one notice when the list shown is left. A feature talks
// to the window only through this, never to another feature; the window wires one feature's
// event to another's action. GUI thread only.
#pragma once

#include <QString>
#include <functional>

#include "list/list_pair_data.h"

class QWidget;
class TDBGrid;
class TDbf;

class TListWindow {
public:
  // ---- The list shown
  // The widget dialogs are parented to.
  virtual QWidget* Window() = 0;
  // The datasets of the open pair's schema variant (the grids' data sources' datasets); they
  // may be closed when no list is open.
  virtual TDbf* HeaderDataSet() = 0;
  virtual TDbf* WorkerDataSet() = 0;
  virtual TDBGrid& HeaderGrid() = 0;
  virtual TDBGrid& WorkerGrid() = 0;
  // The open pair's files; posts pending edits first. Raises when no list is open.
  virtual TListPairFiles OpenPairFiles() = 0;

  // ---- Acting on it
  // Writes what the grids still hold unposted. Raises what a failed post raises, edit kept.
  virtual void PostPendingEdits() = 0;
  // Opens the list of that file as naming it in the file box does; the list shown is left.
  virtual void OpenList(const QString& file) = 0;

  // ---- The status line
  // Shows the current worker's position with every feature's word on it.
  virtual void RefreshStatus() = 0;
  // Shows a message in its place until the next refresh.
  virtual void ShowStatus(const QString& text) = 0;

  // ---- Leaving a list
  // `listener` runs each time the list shown is left (its pending edits written, its tables
  // still open) for another list or none: what a feature knows of that list is forgotten there.
  virtual void WhenListLeft(std::function<void()> listener) = 0;

protected:
  ~TListWindow() = default;
};
