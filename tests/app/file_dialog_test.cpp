// The browse button's file dialog speaks Persian (Qt's own translations) and offers list files
// first, every file second; cancelling it changes nothing.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "tests/app/editor_fixture.h"

namespace {

// True when any character is in the Arabic script.
bool IsPersian(const QString& text) {
  for (QChar c : text)
    if (c.script() == QChar::Script_Arabic) return true;
  return false;
}

class FileDialogTest : public EditorTest {};

TEST_F(FileDialogTest, ListFilesFirstWithPersianCaptions) {
  QStringList filters, buttons;
  QTimer watch;
  // The timer repeats every 10 ms until the file dialog is the active modal widget. It then
  // records the filters and visible button captions, and cancels the dialog.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    filters = dialog->nameFilters();
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->isVisible()) buttons << button->text();
    // Rejecting is the cancel whose effect the last check tests. After it no modal widget is
    // active, so later timeouts return at once.
    dialog->reject();
  });
  watch.start(10);
  const QString before = window->eFile->text();
  QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
  watch.stop();
  EXPECT_EQ(filters, (QStringList{U(u"فايل‌هاي ليست (*.dbf *.DBF)"), U(u"همه فايل‌ها (*)")}));
  ASSERT_FALSE(buttons.isEmpty());
  for (const QString& caption : buttons) EXPECT_TRUE(IsPersian(caption)) << caption.toStdString();
  // The file box keeps its text when the dialog is cancelled.
  EXPECT_EQ(window->eFile->text(), before);
}

}  // namespace
