// What the window keeps between runs, in the user's settings (QSettings): its size, the width
// of every column the user set in either grid, and the last list opened, whose folder the
// file dialog starts in. A setting missing or unreadable leaves the designed value. GUI thread
// only.
#pragma once

#include <QString>

class QWidget;
class TDBGrid;

class TWindowSettings {
public:
  // Restores the window's size and the grids' column widths.
  TWindowSettings(QWidget& window, TDBGrid& header, TDBGrid& worker);

  // Keeps the window's size and the grids' column widths (at close).
  void Save() const;
  // Keeps `file` as the last list, at once: a run that ends badly still knows it.
  void ListOpened(const QString& file) const;
  // The folder the file dialog starts in: that of the file box's `typed` path when it names
  // one that exists, else that of the last list opened; empty when neither is known.
  QString ListFolder(const QString& typed) const;

private:
  QWidget& FWindow;
  TDBGrid& FHeader;
  TDBGrid& FWorker;
};
