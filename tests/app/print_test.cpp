// «چاپ ليست» in the window: the menu's preview shows the pages the layout gives, the PDF goes to
// the chosen file and the status line says where, and with no list open the window says to
// choose one first.
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTimer>

#include "app/list_print.h"
#include "tests/app/editor_fixture.h"

namespace {

class PrintTest : public EditorTest {
protected:
  QAction* MenuAction(int index) const { return window->Print->btnPrint->menu()->actions().at(index); }
};

TEST_F(PrintTest, ThePreviewShowsTheSummaryAndTheWorkersPages) {
  OpenNewerSample();
  int pages = -1;
  // The preview is modal: looked at and closed from the event loop it runs, once it shows (the
  // progress bar runs events before that).
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = window->findChild<QPrintPreviewDialog*>("dlgPrintPreview");
    if (!dialog || !dialog->isVisible()) return;
    pages = dialog->findChild<QPrintPreviewWidget*>()->pageCount();
    dialog->reject();
  });
  poll.start(10);
  MenuAction(0)->trigger();
  ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_EQ(pages, 3);  // the summary and 36 workers at 25 a page
}

TEST_F(PrintTest, ThePdfGoesToTheChosenFile) {
  OpenNewerSample();
  const std::filesystem::path pdf = Temp("list");  // the extension is added
  window->Print->SavePdfDialog = [&](QWidget*) { return std::optional<QString>(QString::fromStdString(pdf.string())); };
  MenuAction(1)->trigger();
  ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  const std::filesystem::path written = Temp("list.pdf");
  ASSERT_TRUE(std::filesystem::exists(written));
  EXPECT_EQ(FileBytes(written).substr(0, 5), "%PDF-");
  EXPECT_EQ(window->pRecCount->text(), U(u"ليست در «%1» نوشته شد.").arg(QString::fromStdString(written.string())));
}

TEST_F(PrintTest, WithNoListOpenTheWindowAsksForOne) {
  window->Print->SavePdfDialog = [](QWidget*) -> std::optional<QString> {
    ADD_FAILURE() << "no file dialog without a list";
    return std::nullopt;
  };
  MenuAction(1)->trigger();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0], U(u"ابتدا فايل ليست را انتخاب كنيد."));
  errors.clear();
}

}  // namespace
