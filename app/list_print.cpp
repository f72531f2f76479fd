// The print button, the preview and the PDF file, each with a modal progress bar.
#include "app/list_print.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

#include "app/file_dialog.h"
#include "app/guarded.h"
#include "app/long_work.h"
#include "dialogs/sdialogs.h"
#include "list/list_paper.h"
#include "print/list_painter.h"
#include "print/list_pdf.h"
#include "print/paper_font.h"

TListPrint::TListPrint(QWidget* window, QLabel* status, TFilesProc files)
    : QObject(window), FWindow(window), FStatus(status), FFiles(std::move(files)) {
  btnPrint = new QPushButton(QString::fromUtf8("چاپ ليست"), window);
  btnPrint->setObjectName("btnPrint");
  auto* menu = new QMenu(btnPrint);
  menu->setObjectName("mnuPrint");
  QAction* preview = menu->addAction(QString::fromUtf8("پيش‌نمايش و چاپ..."));
  QAction* pdf = menu->addAction(QString::fromUtf8("ذخيره PDF..."));
  btnPrint->setMenu(menu);
  connect(preview, &QAction::triggered, this, [this] { Guarded([this] { Preview(); }); });
  connect(pdf, &QAction::triggered, this, [this] { Guarded([this] { SavePdf(); }); });

  SavePdfDialog = [](QWidget* parent) -> std::optional<QString> {
    return ChosenPath(QFileDialog::getSaveFileName(parent, QString(), QString(), QString::fromUtf8("PDF (*.pdf)")));
  };
}

bool TListPrint::FontReady() {
  if (PaperFontInstalled()) return true;
  ShowMsgDlg(QString::fromUtf8("قلم فارسی چاپ (%1) روی اين رايانه نصب نيست.").arg(kPaperFontFamily), mtError,
             {mbOK}, 0);
  return false;
}

void TListPrint::Preview() {
  // The files are fetched before the font check, so with no list open the error comes first, and
  // pending edits are written before anything is painted.
  const TListPairFiles files = FFiles();
  if (!FontReady()) return;
  QPrinter printer(QPrinter::HighResolution);
  SetUpListPaper(printer);
  QPrintPreviewDialog dialog(&printer, FWindow);
  dialog.setObjectName("dlgPrintPreview");
  dialog.setWindowTitle(QString::fromUtf8("چاپ ليست"));
  // The date is taken once, so every repaint of the preview carries the same date.
  const TJalaliDate today = PaperToday();
  // The preview paints again whenever its pages must be made anew (the page set-up changed,
  // or printing): each time under a progress bar, which stops at the page reached.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
    Guarded([&] {
      TLongWork progress(&dialog, QString::fromUtf8("آماده‌کردن صفحه‌ها..."));
      (void)PaintList(*target, files, today, progress.Progress());
    });
  });
  dialog.exec();
}

void TListPrint::SavePdf() {
  const TListPairFiles files = FFiles();
  if (!FontReady()) return;
  std::optional<QString> target = SavePdfDialog(FWindow);
  if (!target) return;
  // "list" becomes "list.pdf", while "LIST.PDF" is kept as it is.
  if (!target->endsWith(".pdf", Qt::CaseInsensitive)) *target += ".pdf";
  TLongWork progress(FWindow, QString::fromUtf8("نوشتن PDF..."));
  // A false result is reported as a cancelled write.
  if (!WriteListPdf(files, target->toStdString(), PaperToday(), progress.Progress())) {
    FStatus->setText(QString::fromUtf8("نوشتن PDF لغو شد."));
    return;
  }
  FStatus->setText(QString::fromUtf8("ليست در «%1» نوشته شد.").arg(*target));
}
