// A list with a table cut short: its header counts more rows than the file holds, as a copy a
// failed transfer cut short leaves. The list is shown read-only with a warning at open, since
// any write would store the count the file holds and erase the only sign that rows are
// missing; the user may go on, and the first write then repairs the count. It owns the
// read-only state and its marks (the window title's suffix, the status line's word).
// GUI thread only.
#pragma once

#include <QString>

#include "app/list_window.h"

class TDbf;

class TListReadOnly {
public:
  explicit TListReadOnly(TListWindow& window);

  // After both tables opened: warns of each table cut short and asks whether to go on.
  void CheckCutShort(TDbf& header, TDbf& worker);
  bool On() const { return FOn; }
  // While the list is read-only: says so in Persian and aborts the action silently.
  void RefuseWhileReadOnly();
  // The status line's word on a read-only list; empty otherwise.
  QString StatusText() const;

private:
  void Set(bool on);

  TListWindow& FWindow;
  bool FOn = false;
};
