/*
 * Builds the findings list under the grids and moves a grid to a checker finding when its row is
 * activated. ShowCheck keeps the findings and stores each one's index in the row's severity cell;
 * activation reads that index back and looks it up in the kept findings. ShowSheet empties the
 * kept findings, so its rows find nothing to move to. Both show the list only when it has rows,
 * hiding it otherwise.
 */
#include "app/findings_panel.h"

#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

#include "app/guarded.h"
#include "app/list_fields.h"
#include "app/record_bookmark.h"
#include "engine/dbf.h"
#include "platform/db/datasource.h"
#include "platform/ui/dbgrid.h"

namespace {

// fcColumnCount stays last, so it equals the number of columns.
enum TFindingColumn { fcSeverity, fcRow, fcTitle, fcMessage, fcColumnCount };

// Notes, and any value no case names, get the information icon.
QIcon SeverityIcon(const QWidget& widget, TSeverity severity) {
  switch (severity) {
    case TSeverity::Error: return widget.style()->standardIcon(QStyle::SP_MessageBoxCritical);
    case TSeverity::Warning: return widget.style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case TSeverity::Note: break;
  }
  return widget.style()->standardIcon(QStyle::SP_MessageBoxInformation);
}

// Sheet findings show their severity as a word instead of an icon.
QString SeverityWord(TSeverity severity) {
  switch (severity) {
    case TSeverity::Error: return QString::fromUtf8("خطا");
    case TSeverity::Warning: return QString::fromUtf8("هشدار");
    case TSeverity::Note: break;
  }
  return QString::fromUtf8("توضيح");
}

}  // namespace

TFindingsPanel::TFindingsPanel(TListWindow& window, QWidget* parent) : FWindow(window) {
  lvFindings = new QTreeWidget(parent);
  lvFindings->setObjectName("lvFindings");
  lvFindings->setLayoutDirection(Qt::RightToLeft);
  lvFindings->setRootIsDecorated(false);
  lvFindings->setColumnCount(fcColumnCount);
  lvFindings->setHeaderLabels({QString(), QString::fromUtf8("رديف"), QString::fromUtf8("ستون"),
                               QString::fromUtf8("شرح")});
  // The message column is left out, so as the last header section it takes the remaining width,
  // which a QTreeWidget header does by default.
  lvFindings->header()->setSectionResizeMode(fcSeverity, QHeaderView::ResizeToContents);
  lvFindings->header()->setSectionResizeMode(fcRow, QHeaderView::ResizeToContents);
  lvFindings->header()->setSectionResizeMode(fcTitle, QHeaderView::ResizeToContents);
  lvFindings->setFixedHeight(120);
  lvFindings->hide();
  // Double-click and Enter.
  QObject::connect(lvFindings, &QTreeWidget::itemActivated, lvFindings,
                   [this](QTreeWidgetItem* item) { Guarded([&] { lvFindingsActivate(item); }); });
}

void TFindingsPanel::ShowCheck(std::vector<TFinding> findings) {
  FFindings = std::move(findings);
  lvFindings->clear();
  for (std::size_t i = 0; i < FFindings.size(); ++i) {
    const TFinding& finding = FFindings[i];
    // The finding's table decides which grid gives the column title.
    const TDBGrid& grid =
        finding.Table == TListTable::Header ? FWindow.HeaderGrid() : FWindow.WorkerGrid();
    auto* item = new QTreeWidgetItem(lvFindings);
    item->setIcon(fcSeverity, SeverityIcon(*FWindow.Window(), finding.Severity));
    item->setText(fcRow, QString::number(finding.RecNo));
    item->setText(fcTitle, ColumnTitle(grid, finding.Field));
    item->setText(fcMessage, QString::fromStdString(finding.MessageFa));
    // The index ties the row to FFindings whatever order the list later shows.
    item->setData(fcSeverity, Qt::UserRole, static_cast<int>(i));
  }
  lvFindings->setVisible(!FFindings.empty());
}

void TFindingsPanel::ShowSheet(const std::vector<TSheetFinding>& findings) {
  FFindings.clear();  // sheet rows are not the grids' records: a finding moves no grid
  lvFindings->clear();
  for (const TSheetFinding& finding : findings) {
    auto* item = new QTreeWidgetItem(lvFindings);
    item->setText(fcSeverity, SeverityWord(finding.Severity));
    // A row number of 0 or less is shown blank, since the finding names no sheet row.
    item->setText(fcRow, finding.Row > 0 ? QString::number(finding.Row) : QString());
    item->setText(fcTitle, QString::fromStdString(finding.Column));
    item->setText(fcMessage, QString::fromStdString(finding.MessageFa));
  }
  lvFindings->setVisible(!findings.empty());
}

void TFindingsPanel::lvFindingsActivate(QTreeWidgetItem* Item) {
  // A null item gives -1; a sheet row carries no index, reads as 0, and fails the size check
  // because FFindings is empty.
  const int index = Item ? Item->data(fcSeverity, Qt::UserRole).toInt() : -1;
  if (index < 0 || index >= static_cast<int>(FFindings.size())) return;
  const TFinding& finding = FFindings[static_cast<std::size_t>(index)];
  TDBGrid& grid = finding.Table == TListTable::Header ? FWindow.HeaderGrid() : FWindow.WorkerGrid();
  auto* dataSet = static_cast<TDbf*>(grid.DataSource()->DataSet());
  if (!dataSet || !dataSet->Active()) return;
  // A finding names a record of the file: sought by its number, whatever order the grid shows.
  try {
    // The move throws when the record cannot be reached, which the message below takes to mean the
    // current filter hides it.
    dataSet->GotoBookmark(BookmarkOfRecord(finding.RecNo));
  } catch (const std::exception&) {
    FWindow.ShowStatus(QString::fromUtf8("رديف %1 با فيلتر فعلي ديده نمي شود؛ فيلتر را پاك كنيد "
                                         "تا به آن برسيد.")
                           .arg(finding.RecNo));
    // The grid's column and focus are left as they were.
    return;
  }
  // No break: when several visible columns carry the field, the last one is selected.
  for (int i = 0; i < grid.Columns().Count(); ++i)
    if (grid.Columns()[i]->FieldName() == finding.Field && grid.Columns()[i]->Visible())
      grid.SetSelectedIndex(i);
  // Focus goes to the grid so the keys act on the cell just reached.
  grid.setFocus();
}
