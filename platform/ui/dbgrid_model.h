// A thin table model over the window of records a grid's data link sees: one model row per
// buffered record (never the whole table), one model column per grid column. Cell text is the
// field's display text, so get-text handlers run; the vertical header is the row indicator.
#pragma once

#include <QAbstractTableModel>

class TDBGrid;

class TDBGridModel : public QAbstractTableModel {
public:
  explicit TDBGridModel(TDBGrid& grid) : FGrid(grid) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Re-reads the link's window and the columns: a reset when their number changed, else a
  // change of every cell.
  void Refresh();

private:
  TDBGrid& FGrid;
  int FRows = 0;
  int FColumns = 0;
};
