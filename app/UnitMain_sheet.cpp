// Spreadsheets in the window: the open list exported to Excel or CSV, and a new list made from
// a sheet, its findings in the checker's panel (sheet row and column) and the new list opened.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressDialog>
#include <QTreeWidget>

#include "app/UnitMain.h"
#include "dialogs/sdialogs.h"
#include "list/sheet_export.h"
#include "list/sheet_import.h"
#include "list/sheet_fields.h"

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// A modal progress bar for one long piece of work; the callback keeps the window painted.
class TProgress {
public:
  TProgress(QWidget* parent, const QString& label) : FDialog(label, QString(), 0, 0, parent) {
    FDialog.setWindowModality(Qt::WindowModal);
    FDialog.setLayoutDirection(Qt::RightToLeft);
    FDialog.setMinimumDuration(500);
    FDialog.setValue(0);
  }
  TSheetProgress Callback() {
    return [this](int done, int total) {
      FDialog.setMaximum(total);
      FDialog.setValue(done);
      QCoreApplication::processEvents();
    };
  }

private:
  QProgressDialog FDialog;
};

QString SeverityWord(TSeverity severity) {
  switch (severity) {
    case TSeverity::Error: return QString::fromUtf8("خطا");
    case TSeverity::Warning: return QString::fromUtf8("هشدار");
    case TSeverity::Note: break;
  }
  return QString::fromUtf8("توضيح");
}

}  // namespace

void TfrmCollectiveSecurityInsuranceFloppyEditor::CreateSheetControls() {
  btnExport = new QPushButton(QString::fromUtf8("خروجی اکسل"), this);
  btnExport->setObjectName("btnExport");
  btnImport = new QPushButton(QString::fromUtf8("ساخت ليست از اکسل"), this);
  btnImport->setObjectName("btnImport");

  SaveSheetDialog = [](QWidget* parent) -> std::optional<QString> {
    return ChosenPath(QFileDialog::getSaveFileName(
        parent, QString(), QString(),
        QString::fromUtf8("کتاب اکسل (*.xlsx);;CSV (*.csv)")));
  };
  OpenSheetDialog = [](QWidget* parent) -> std::optional<QString> {
    return ChosenPath(QFileDialog::getOpenFileName(
        parent, QString(), QString(),
        QString::fromUtf8("کتاب اکسل يا CSV (*.xlsx *.XLSX *.csv *.CSV);;همه فايل‌ها (*)")));
  };
  ListFolderDialog = [](QWidget* parent) -> std::optional<QString> {
    return ChosenPath(QFileDialog::getExistingDirectory(
        parent, QString::fromUtf8("پوشه ليست تازه")));
  };
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::btnExportClick(QObject*) {
  // What the grids still hold is posted first, so the file has what the grids show.
  const TListPairFiles files = OpenPairFiles();
  const std::optional<QString> target = SaveSheetDialog(this);
  if (!target) return;
  const std::string path = target->toStdString();
  const TListPair pair = ReadListPair(files);
  TProgress progress(this, QString::fromUtf8("نوشتن فايل اکسل..."));
  if (target->endsWith(".csv", Qt::CaseInsensitive))
    ExportListCsv(pair, path, {}, progress.Callback());
  else
    ExportListXlsx(pair, path, progress.Callback());
  pRecCount->setText(QString::fromUtf8("ليست در «%1» نوشته شد.").arg(*target));
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::btnImportClick(QObject*) {
  const std::optional<QString> sheet = OpenSheetDialog(this);
  if (!sheet) return;
  const std::optional<QString> folder = ListFolderDialog(this);
  if (!folder) return;
  // The list open now is left: its pending edits are written first.
  PostPendingEdits();

  TImportOptions options;
  auto run = [&] {
    TProgress progress(this, QString::fromUtf8("ساخت ليست از اکسل..."));
    return ImportList(sheet->toStdString(), folder->toStdString(), options, progress.Callback());
  };
  TImportResult result = run();
  if (result.Outcome == TImportOutcome::Exists) {
    if (ShowMsgDlg(QString::fromUtf8("در اين پوشه ليستی هست. ليست تازه جای آن نوشته شود؟"),
                   mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
      return;
    options.Replace = true;
    result = run();
  }

  FFindings.clear();  // sheet rows are not the grids' records: a finding moves no grid
  lvFindings->clear();
  int errors = 0, warnings = 0;
  for (const TSheetFinding& finding : result.Findings) {
    errors += finding.Severity == TSeverity::Error;
    warnings += finding.Severity == TSeverity::Warning;
    auto* item = new QTreeWidgetItem(lvFindings);
    item->setText(0, SeverityWord(finding.Severity));
    item->setText(1, finding.Row > 0 ? QString::number(finding.Row) : QString());
    item->setText(2, Q(finding.Column));
    item->setText(3, Q(finding.MessageFa));
  }
  lvFindings->setVisible(!result.Findings.empty());

  if (result.Outcome == TImportOutcome::SheetErrors) {
    ShowMsgDlg(QString::fromUtf8("فايل اکسل %1 خطا دارد؛ ليستی ساخته نشد.").arg(errors), mtError,
               {mbOK}, 0);
    return;
  }
  if (result.Outcome == TImportOutcome::Findings) {
    if (ShowMsgDlg(QString::fromUtf8("ليست ساخته‌شده %1 خطا و %2 هشدار دارد. با اين حال نوشته شود؟")
                       .arg(errors)
                       .arg(warnings),
                   mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
      return;
    options.Force = true;
    result = run();
  }
  if (result.Outcome != TImportOutcome::Written) return;
  // The file box opens the new pair; emptied first, so a list of the same name opens afresh.
  eFile->setText(QString());
  eFile->setText(Q(result.Files.HeaderFile));
  pRecCount->setText(QString::fromUtf8("ليست تازه ساخته شد: %1 خطا، %2 هشدار").arg(errors).arg(warnings));
}
