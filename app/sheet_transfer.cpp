/*
 * Makes the export and import buttons and sends each click through Guarded to btnExportClick or
 * btnImportClick. It fills the three dialog members with QFileDialog calls, which a caller may
 * replace. Export takes the list's file pair from the window and asks for a target, then reads the
 * pair from the files and writes the sheet in one TLongWork pass. Import asks for a sheet and a
 * folder and posts the window's pending edits. It then calls ImportList up to three times with one
 * shared TImportOptions: first plain, then with Replace once the old list may go, then with Force
 * once the findings are accepted.
 */
#include "app/sheet_transfer.h"

#include <QFileDialog>
#include <QPushButton>

#include <filesystem>

#include "app/guarded.h"
#include "app/long_work.h"
#include "dialogs/sdialogs.h"
#include "engine/dbf.h"
#include "platform/rtl/sysutils.h"
#include "list/sheet_export.h"

TSheetTransfer::TSheetTransfer(TListWindow& window, QWidget* parent) : FWindow(window) {
  btnExport = new QPushButton(QString::fromUtf8("خروجی اکسل"), parent);
  btnExport->setObjectName("btnExport");
  btnImport = new QPushButton(QString::fromUtf8("ساخت ليست از اکسل"), parent);
  btnImport->setObjectName("btnImport");
  QObject::connect(btnExport, &QPushButton::clicked, btnExport,
                   [this] { Guarded([&] { btnExportClick(); }); });
  QObject::connect(btnImport, &QPushButton::clicked, btnImport,
                   [this] { Guarded([&] { btnImportClick(); }); });

  SaveSheetDialog = [](QWidget* parent, const QString& start) -> std::optional<QString> {
    return ChosenPath(QFileDialog::getSaveFileName(
        parent, QString(), start,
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

void TSheetTransfer::btnExportClick() {
  // What the grids still hold is posted first, so the file has what the grids show.
  const TListPairFiles files = FWindow.OpenPairFiles();
  const std::optional<QString> target = SaveSheetDialog(FWindow.Window(), ExportName(files));
  if (!target) return;
  const std::string path = target->toStdString();
  // The format follows the chosen name alone: "list.CSV" writes CSV, and any other ending, even
  // "list.txt", goes to the workbook writer.
  const bool csv = target->endsWith(".csv", Qt::CaseInsensitive);
  // Read and written on a thread of its own, from the files (not the datasets). A cancel
  // aborts the export, which writes under a temporary name: no file is left.
  TLongWork progress(FWindow.Window(), QString::fromUtf8("نوشتن فايل اکسل..."));
  // The first callback goes unused here; only orAbort is handed to the writers.
  progress.Run<bool>([&](const std::function<bool(int, int)>&,
                         const std::function<void(int, int)>& orAbort) {
    const TListPair pair = ReadListPair(files);
    if (csv)
      ExportListCsv(pair, path, {}, orAbort);
    else
      ExportListXlsx(pair, path, orAbort);
    return true;
  });
  FWindow.ShowStatus(QString::fromUtf8("ليست در «%1» نوشته شد.").arg(*target));
}

QString TSheetTransfer::ExportName(const TListPairFiles& files) const {
  const std::filesystem::path list(files.HeaderFile);
  TDbf* header = FWindow.HeaderDataSet();
  auto value = [header](const char* name) {
    const TField* field = header->FindField(name);
    return field ? QString::fromStdString(Trim(field->AsString())) : QString();
  };
  const QString code = value("DSK_ID"), year = value("DSK_YY"), month = value("DSK_MM");
  QString name = QString::fromStdString(list.stem().string());
  // The file stem stays when the header has no workshop code or no record. The fields are padded
  // but never cut: code "1234567890", year "4" and month "3" give "1234567890-04-03", while a year
  // "1404" keeps its four digits.
  if (!code.isEmpty() && !header->IsEmpty())
    name = QString("%1-%2-%3").arg(code, year.rightJustified(2, '0'), month.rightJustified(2, '0'));
  // The suggestion always ends in .xlsx and sits in the list's own folder: a header
  // "/lists/DSK.DBF" with no code suggests "/lists/DSK.xlsx".
  return QString::fromStdString((list.parent_path() / name.toStdString()).string()) + ".xlsx";
}

void TSheetTransfer::btnImportClick() {
  const std::optional<QString> sheet = OpenSheetDialog(FWindow.Window());
  if (!sheet) return;
  // The folder is asked after the sheet, and cancelling either dialog returns before the pending
  // edits are posted.
  const std::optional<QString> folder = ListFolderDialog(FWindow.Window());
  if (!folder) return;
  // The list open now is left: its pending edits are written first.
  FWindow.PostPendingEdits();

  TImportOptions options;
  // A cancel aborts the import, which writes under temporary names: the folder stays as it was.
  auto run = [&] {
    // Each pass builds its own progress window and reads `options` by reference, so the Replace
    // and Force set below take effect on the next call.
    TLongWork progress(FWindow.Window(), QString::fromUtf8("ساخت ليست از اکسل..."));
    return ImportList(sheet->toStdString(), folder->toStdString(), options,
                      progress.ProgressOrAbort());
  };
  TImportResult result = run();
  if (result.Outcome == TImportOutcome::Exists) {
    // Replacing a list loses it: Enter keeps it.
    if (ShowMsgDlgWithDefault(
            QString::fromUtf8("در اين پوشه ليستی هست. ليست تازه جای آن نوشته شود؟"),
            mtConfirmation, {mbYes, mbNo}, mbNo) != mrYes)
      return;
    // Replace stays set, so a later Force pass also replaces the list.
    options.Replace = true;
    result = run();
  }

  int errors = 0, warnings = 0;
  for (const TSheetFinding& finding : result.Findings) {
    errors += finding.Severity == TSeverity::Error;
    warnings += finding.Severity == TSeverity::Warning;
  }
  // The findings are shown whatever the outcome, a sheet with errors included, before the
  // decisions below.
  ShowFindings(result.Findings);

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
  // Any other outcome ends the click without a message.
  if (result.Outcome != TImportOutcome::Written) return;
  FWindow.OpenList(QString::fromStdString(result.Files.HeaderFile));
  FWindow.ShowStatus(
      QString::fromUtf8("ليست تازه ساخته شد: %1 خطا، %2 هشدار").arg(errors).arg(warnings));
}
