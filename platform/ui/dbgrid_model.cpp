// Reading cells through the data link: the link's active record is moved to the row being
// read and put back at once, as the platform's grids draw their rows.
#include "platform/ui/dbgrid_model.h"

#include "platform/db/datasource.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/numeric_input.h"
#include "platform/ui/qt_text.h"

namespace {

// Reads `read` with the link's active record on `row`.
template <typename F>
auto AtRow(TDataLink& link, int row, F read) {
  // The restore object's destructor puts the saved active record back even when `read` throws, so
  // drawing one row never leaves the link on another record.
  const int saved = link.ActiveRecord();
  link.SetActiveRecord(row);
  struct TRestore {
    TDataLink& Link;
    int Row;
    ~TRestore() { Link.SetActiveRecord(Row); }
  } restore{link, saved};
  return read();
}

}  // namespace

// A flat table: any valid parent has no children, as the model reports for its root only.
int TDBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TDBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FColumns;
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  // FRows and FColumns are the shape last set by Refresh, so an index outside that shape yields an
  // empty value.
  if (!index.isValid() || index.row() >= FRows || index.column() >= FColumns) return {};
  TDataLink& link = FGrid.DataLink();
  // Rows beyond the link's buffered records read as empty, e.g. 10 rows fit but the dataset holds
  // 4, so rows 4 to 9 stay blank.
  if (!link.Active() || index.row() >= link.RecordCount()) return {};
  TField* field = FGrid.Columns()[index.column()]->Field();
  if (!field) return {};
  switch (role) {
    case Qt::DisplayRole:
      return AtRow(link, index.row(), [field] { return PersianTextToQString(field->DisplayText()); });
    case Qt::TextAlignmentRole:
      // Numeric fields align right and all others left, both centred vertically.
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (IsNumericType(field->DataType()) ? Qt::AlignRight : Qt::AlignLeft));
    default:
      return {};
  }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    if (section >= FColumns) return {};
    return DisplayToQString(FGrid.Columns()[section]->TitleCaption());
  }
  // Vertical header sections are the row indicator, one per buffered row.
  return FGrid.IndicatorText(section);
}

void TDBGridModel::Refresh() {
  TDataLink& link = FGrid.DataLink();
  const int rows = link.Active() ? link.RecordCount() : 0;
  const int columns = FGrid.Columns().Count();
  // A change in row or column count resets the whole model, e.g. 4 rows becoming 3; otherwise
  // every cell and both headers are only marked changed so views redraw them.
  if (rows != FRows || columns != FColumns) {
    beginResetModel();
    FRows = rows;
    FColumns = columns;
    endResetModel();
    return;
  }
  if (rows > 0 && columns > 0) emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
  if (columns > 0) emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
  if (rows > 0) emit headerDataChanged(Qt::Vertical, 0, rows - 1);
}
