// The print button, the preview and the PDF file, each with a modal progress bar.
#include "app/list_print.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>

#include "app/UnitMain.h"
#include "dialogs/sdialogs.h"
#include "list/list_paper.h"
#include "platform/ui/application.h"
#include "print/list_painter.h"
#include "print/list_pdf.h"
#include "print/paper_font.h"

namespace {

// A modal progress bar over the pages; its callback keeps the window painted and says whether
// to go on.
class TPageProgress {
public:
  TPageProgress(QWidget* parent, const QString& label) : FDialog(label, QString::fromUtf8("انصراف"), 0, 0, parent) {
    FDialog.setWindowModality(Qt::WindowModal);
    FDialog.setLayoutDirection(Qt::RightToLeft);
    FDialog.setMinimumDuration(500);
    FDialog.setValue(0);
  }
  TPrintProgress Callback() {
    return [this](int done, int pages) {
      FDialog.setMaximum(pages);
      FDialog.setValue(done);
      QCoreApplication::processEvents();
      return !FDialog.wasCanceled();
    };
  }

private:
  QProgressDialog FDialog;
};

template <typename F>
void Guarded(F action) {
  try {
    action();
  } catch (...) {
    Application()->HandleException();
  }
}

}  // namespace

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
  const TListPairFiles files = FFiles();
  if (!FontReady()) return;
  QPrinter printer(QPrinter::HighResolution);
  SetUpListPaper(printer);
  QPrintPreviewDialog dialog(&printer, FWindow);
  dialog.setObjectName("dlgPrintPreview");
  dialog.setWindowTitle(QString::fromUtf8("چاپ ليست"));
  const TJalaliDate today = PaperToday();
  // The preview paints again whenever its pages must be made anew (the page set-up changed,
  // or printing): each time under a progress bar, which stops at the page reached.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
    Guarded([&] {
      TPageProgress progress(&dialog, QString::fromUtf8("آماده‌کردن صفحه‌ها..."));
      (void)PaintList(*target, files, today, progress.Callback());
    });
  });
  dialog.exec();
}

void TListPrint::SavePdf() {
  const TListPairFiles files = FFiles();
  if (!FontReady()) return;
  std::optional<QString> target = SavePdfDialog(FWindow);
  if (!target) return;
  if (!target->endsWith(".pdf", Qt::CaseInsensitive)) *target += ".pdf";
  TPageProgress progress(FWindow, QString::fromUtf8("نوشتن PDF..."));
  if (!WriteListPdf(files, target->toStdString(), PaperToday(), progress.Callback())) {
    FStatus->setText(QString::fromUtf8("نوشتن PDF لغو شد."));
    return;
  }
  FStatus->setText(QString::fromUtf8("ليست در «%1» نوشته شد.").arg(*target));
}
