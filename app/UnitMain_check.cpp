// The list checker and the header totals in the window: the two buttons of the top panel, the
// findings panel under the grids and the confirmation before totals are written.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "app/UnitMain.h"
#include "codec/win1256.h"
#include "dialogs/sdialogs.h"
#include "engine/dbf.h"
#include "list/totals.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/qt_text.h"

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

enum TFindingColumn { fcSeverity, fcRow, fcTitle, fcMessage, fcColumnCount };

QIcon SeverityIcon(const QWidget& widget, TSeverity severity) {
  switch (severity) {
    case TSeverity::Error: return widget.style()->standardIcon(QStyle::SP_MessageBoxCritical);
    case TSeverity::Warning: return widget.style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case TSeverity::Note: break;
  }
  return widget.style()->standardIcon(QStyle::SP_MessageBoxInformation);
}

// The grid's title of a field, as its column header shows it; the field's name for columns
// the grid does not show (the extra columns of newer files).
QString ColumnTitle(const TDBGrid& grid, const std::string& fieldName) {
  for (int i = 0; i < grid.Columns().Count(); ++i)
    if (grid.Columns()[i]->FieldName() == fieldName)
      return PersianTextToQString(grid.Columns()[i]->TitleCaption());
  return Q(fieldName);
}

}  // namespace

void TfrmCollectiveSecurityInsuranceFloppyEditor::CreateCheckControls() {
  btnCheck = new QPushButton(QString::fromUtf8("بررسی ليست"), Panel1);
  btnCheck->setObjectName("btnCheck");
  btnTotals = new QPushButton(QString::fromUtf8("محاسبه جمع‌ها"), Panel1);
  btnTotals->setObjectName("btnTotals");

  lvFindings = new QTreeWidget(this);
  lvFindings->setObjectName("lvFindings");
  lvFindings->setLayoutDirection(Qt::RightToLeft);
  lvFindings->setRootIsDecorated(false);
  lvFindings->setColumnCount(fcColumnCount);
  lvFindings->setHeaderLabels({QString(), QString::fromUtf8("رديف"), QString::fromUtf8("ستون"),
                               QString::fromUtf8("شرح")});
  lvFindings->header()->setSectionResizeMode(fcSeverity, QHeaderView::ResizeToContents);
  lvFindings->header()->setSectionResizeMode(fcRow, QHeaderView::ResizeToContents);
  lvFindings->header()->setSectionResizeMode(fcTitle, QHeaderView::ResizeToContents);
  lvFindings->setFixedHeight(120);
  lvFindings->hide();
}

TListPairFiles TfrmCollectiveSecurityInsuranceFloppyEditor::OpenPairFiles() {
  auto* header = static_cast<TDbf*>(dsDSKKAR.DataSet());
  auto* worker = static_cast<TDbf*>(dsDSKWOR.DataSet());
  if (!header || !worker || !header->Active() || !worker->Active())
    throw Exception(Utf8ToWin1256("ابتدا فايل ليست را انتخاب كنيد."));
  PostPendingEdits();
  return {header->FilePath() + header->TableName(), worker->FilePath() + worker->TableName()};
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::btnCheckClick(QObject*) {
  FFindings = CheckList(ReadListPair(OpenPairFiles()));
  lvFindings->clear();
  int errors = 0, warnings = 0;
  for (std::size_t i = 0; i < FFindings.size(); ++i) {
    const TFinding& finding = FFindings[i];
    errors += finding.Severity == TSeverity::Error;
    warnings += finding.Severity == TSeverity::Warning;
    const TDBGrid& grid = finding.Table == TListTable::Header ? *sdbgK : *sdbgW;
    auto* item = new QTreeWidgetItem(lvFindings);
    item->setIcon(fcSeverity, SeverityIcon(*this, finding.Severity));
    item->setText(fcRow, QString::number(finding.RecNo));
    item->setText(fcTitle, ColumnTitle(grid, finding.Field));
    item->setText(fcMessage, Q(finding.MessageFa));
    item->setData(fcSeverity, Qt::UserRole, static_cast<int>(i));
  }
  lvFindings->setVisible(!FFindings.empty());
  const QString summary = errors == 0 ? QString::fromUtf8("ليست خطايی ندارد.")
                                      : QString::fromUtf8("%1 خطا").arg(errors);
  pRecCount->setText(warnings == 0 ? summary
                                   : summary + QString::fromUtf8("، %1 هشدار").arg(warnings));
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::lvFindingsActivate(QTreeWidgetItem* Item) {
  const int index = Item ? Item->data(fcSeverity, Qt::UserRole).toInt() : -1;
  if (index < 0 || index >= static_cast<int>(FFindings.size())) return;
  const TFinding& finding = FFindings[index];
  TDBGrid& grid = finding.Table == TListTable::Header ? *sdbgK : *sdbgW;
  auto* dataSet = static_cast<TDbf*>(grid.DataSource()->DataSet());
  if (!dataSet || !dataSet->Active()) return;
  dataSet->SetRecNo(finding.RecNo);
  for (int i = 0; i < grid.Columns().Count(); ++i)
    if (grid.Columns()[i]->FieldName() == finding.Field && grid.Columns()[i]->Visible())
      grid.SetSelectedIndex(i);
  grid.setFocus();
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::btnTotalsClick(QObject*) {
  const TListPairFiles files = OpenPairFiles();
  // Totals from the rows of a list cut short would overwrite the header's count of the rows
  // that are missing.
  RefuseWhileReadOnly();
  QString changes;
  for (const TListTotal& total : ComputeTotals(ReadListPair(files))) {
    if (!total.Differs()) continue;
    changes += "\n" + ColumnTitle(*sdbgK, total.HeaderField) + ": " +
               (total.Current ? QString::number(*total.Current) : QString()) +
               QString::fromUtf8(" ← ") + QString::number(total.Computed);
  }
  if (changes.isEmpty()) {
    ShowMsgDlg(QString::fromUtf8("جمع‌های سربرگ با رديف‌های ليست برابر است."), mtInformation,
               {mbOK}, 0);
    return;
  }
  if (ShowMsgDlg(QString::fromUtf8("جمع‌های سربرگ از رديف‌ها:") + changes +
                     QString::fromUtf8("\nنوشته شود؟"),
                 mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
    return;
  // Past RefuseWhileReadOnly a list cut short is one the user chose to go on with: repaired.
  WriteTotals(files, false, static_cast<TDbf*>(dsDSKWOR.DataSet())->RepairCutShort());
  dsDSKKAR.DataSet()->Refresh();
}
