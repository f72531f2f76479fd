// The keyboard: the list tools' keys under a Persian layout alone (Ctrl with the key where Z or
// F sits types a Persian letter there, and the tools still answer, by the key's place), and Tab
// and Shift+Tab through the window's working controls.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QTableView>
#include <QTest>

#include "app/find_bar.h"
#include "engine/dbf.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "tests/app/editor_fixture.h"

namespace {

// A key of the Persian layout pressed with Ctrl, as the platform reports it: the Persian
// letter's code and the key's place (X keyboard code, scan code plus 8).
void PressPersianCtrl(TDBGrid& grid, char16_t letter, quint32 xKeyCode) {
  QWidget* target = grid.EditorMode() ? static_cast<QWidget*>(grid.InplaceEditor())
                                      : static_cast<QWidget*>(grid.View());
  QKeyEvent press(QEvent::KeyPress, letter, Qt::ControlModifier, xKeyCode, letter, 0x04,
                  QString());
  QApplication::sendEvent(target, &press);
}

constexpr quint32 kKeyZ = 52, kKeyF = 41;  // where Persian «ظ» and «ب» sit

using ShortcutTest = EditorTest;
using TabTest = EditorTest;

TEST_F(ShortcutTest, CtrlZAndCtrlFWorkInAPersianLayout) {
  OpenNewerSample();
  const QString before = Cell(*window->sdbgW, 1, "DSW_FNAME");
  GoToCell(*window->sdbgW, 2, "DSW_FNAME");
  TypeIntoGrid(*window->sdbgW, U(u"مريم"));
  Press(*window->sdbgW, Qt::Key_Up);  // leaving the row writes it
  ASSERT_NE(Cell(*window->sdbgW, 1, "DSW_FNAME"), before);

  PressPersianCtrl(*window->sdbgW, u'ظ', kKeyZ);
  Worker()->First();
  EXPECT_EQ(Cell(*window->sdbgW, 1, "DSW_FNAME"), before);

  PressPersianCtrl(*window->sdbgW, u'ب', kKeyF);
  EXPECT_EQ(window->focusWidget(), window->FindBar->eFind);
}

// Without Ctrl the same key types its Persian letter into the cell.
TEST_F(ShortcutTest, APersianLetterWithoutCtrlIsTyped) {
  OpenNewerSample();
  GoToCell(*window->sdbgW, 2, "DSW_FNAME");
  QKeyEvent press(QEvent::KeyPress, u'ظ', Qt::NoModifier, kKeyZ, u'ظ', 0, U(u"ظ"));
  QApplication::sendEvent(window->sdbgW->View(), &press);
  ASSERT_TRUE(window->sdbgW->EditorMode());
  EXPECT_EQ(window->sdbgW->InplaceEditor()->text(), U(u"ظ"));
}

// Tab from the file box reaches the filter, both grids (the header grid no longer keeps it)
// and the find box; Shift+Tab walks back the same way.
TEST_F(TabTest, TabWalksFileBoxFilterGridsAndFindBox) {
  OpenNewerSample();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const std::vector<QWidget*> chain = {window->eFile,  window->cbField, window->cbOpr,
                                       window->cbValue, window->sdbgK,  window->sdbgW,
                                       window->FindBar->eFind};
  auto at = [&chain] {
    QWidget* focus = QApplication::focusWidget();
    for (std::size_t i = 0; i < chain.size(); ++i)
      if (focus == chain[i] || chain[i]->isAncestorOf(focus)) return static_cast<int>(i);
    return -1;
  };
  window->eFile->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(at(), 0);
  for (int i = 1; i < static_cast<int>(chain.size()); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(at(), i);
  }
  for (int i = static_cast<int>(chain.size()) - 2; i >= 0; --i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(at(), i);
  }
}

}  // namespace
