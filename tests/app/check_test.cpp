// The list checker and the totals from the window: the findings panel lists what a broken
// list breaks, a finding moves the grid to its cell, the status line counts, and computing the
// totals writes exactly the header fields that differ after the user confirms.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/findings_panel.h"
#include "app/list_undo.h"
#include "app/sort_order.h"
#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "engine/dbf.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "app/list_totals.h"
#include "tests/app/editor_fixture.h"

namespace {

class CheckTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    CopySamples();
  }
  void Open() {
    ChooseFile(Temp(kWorkerFile));
    ASSERT_TRUE(window->DSKWOR1->Active());
  }
  int64_t HeaderNumber(const char* field) {
    return std::stoll(TStoredTable::Read(Temp(kHeaderFile)).Field(1, field));
  }

  static constexpr const char* kHeaderFile = "newer/DSKKAR0593.DBF";
  static constexpr const char* kWorkerFile = "newer/DSKWOR0593.DBF";
};

TEST_F(CheckTest, FindingsOfABrokenListAndTheCellTheyPointAt) {
  SetStoredField(Temp(kHeaderFile), 1, "DSK_TDD", std::to_string(HeaderNumber("DSK_TDD") + 1), true);
  SetStoredField(Temp(kWorkerFile), 5, "DSW_SEX", DisplayToIranSystem(Utf8ToWin1256("زنه")), false);
  SetStoredField(Temp(kWorkerFile), 9, "DSW_BDATE", "13930101", false);
  Open();
  EXPECT_FALSE(window->Findings->lvFindings->isVisible());
  QTest::mouseClick(window->btnCheck, Qt::LeftButton);

  QTreeWidget& panel = *window->Findings->lvFindings;
  EXPECT_TRUE(panel.isVisible());
  EXPECT_EQ(panel.layoutDirection(), Qt::RightToLeft);
  // First the note that the sample's year (1393) is not in the table of legal wages.
  ASSERT_EQ(panel.topLevelItemCount(), 4);
  const struct {
    QString Row, Title;
  } rows[] = {{"1", U(u"جمع روزها")}, {"5", U(u"جنسیت")}, {"9", U(u"تاریخ تولد")}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(panel.topLevelItem(i + 1)->text(1), rows[i].Row);
    EXPECT_EQ(panel.topLevelItem(i + 1)->text(2), rows[i].Title);
    EXPECT_FALSE(panel.topLevelItem(i + 1)->icon(0).isNull());
  }
  EXPECT_EQ(panel.topLevelItem(2)->text(3), U(u"جنسیت باید «مرد» یا «زن» باشد، نه «زنه»."));
  EXPECT_EQ(window->pRecCount->text(), U(u"2 خطا، 1 هشدار"));

  // Enter on a finding: the worker grid goes to record 5, column DSW_SEX.
  panel.setCurrentItem(panel.topLevelItem(2));
  panel.setFocus();
  QTest::keyClick(&panel, Qt::Key_Return);
  EXPECT_EQ(Worker()->RecNo(), 5);
  EXPECT_EQ(window->sdbgW->SelectedIndex(), ColumnOf(*window->sdbgW, "DSW_SEX"));
  emit panel.itemActivated(panel.topLevelItem(1), 0);
  EXPECT_EQ(window->sdbgK->SelectedIndex(), ColumnOf(*window->sdbgK, "DSK_TDD"));
}

// A finding names a record of the file: the grid goes to that worker in any order it shows, and
// the status line says so when the filter hides it.
TEST_F(CheckTest, AFindingGoesToItsWorkerWhileSortedAndSaysWhenFiltered) {
  SetStoredField(Temp(kWorkerFile), 9, "DSW_BDATE", "13930101", false);
  Open();
  const std::string birth9 = TStoredTable::Read(Temp(kWorkerFile)).Field(9, "DSW_BDATE");
  window->Sort->SortByColumn(ColumnOf(*window->sdbgW, "DSW_LNAME"));
  QTest::mouseClick(window->btnCheck, Qt::LeftButton);
  QTreeWidget& panel = *window->Findings->lvFindings;
  ASSERT_EQ(panel.topLevelItemCount(), 2);  // and the note on the year's wages
  emit panel.itemActivated(panel.topLevelItem(1), 0);
  EXPECT_EQ(static_cast<TDbf*>(Worker())->PhysicalRecNo(), 9);
  EXPECT_EQ(Worker()->FieldByName("DSW_BDATE")->AsString(), birth9);

  ChooseFilterField(U(u"شماره بيمه"));
  TypeValue(QString::fromStdString(TStoredTable::Read(Temp(kWorkerFile)).Field(1, "DSW_ID1")));
  emit panel.itemActivated(panel.topLevelItem(1), 0);
  EXPECT_EQ(static_cast<TDbf*>(Worker())->PhysicalRecNo(), 1);
  EXPECT_EQ(window->pRecCount->text(),
            U(u"رديف 9 با فيلتر فعلي ديده نمي شود؛ فيلتر را پاك كنيد تا به آن برسيد."));
}

TEST_F(CheckTest, ASoundListSaysSoPlainly) {
  Open();
  QTest::mouseClick(window->btnCheck, Qt::LeftButton);
  // Only the note that the sample's year (1393) is not in the table of legal wages.
  EXPECT_EQ(window->Findings->lvFindings->topLevelItemCount(), 1);
  EXPECT_EQ(window->pRecCount->text(), U(u"ليست خطايی ندارد."));
}

// The check runs off the window's thread: the window's own events go on while it runs.
TEST_F(CheckTest, TheWindowKeepsHandlingEventsWhileTheListIsChecked) {
  Open();
  bool handled = false;
  QTimer::singleShot(0, [&handled] { handled = true; });
  QTest::mouseClick(window->btnCheck, Qt::LeftButton);
  EXPECT_TRUE(handled);
  EXPECT_EQ(window->pRecCount->text(), U(u"ليست خطايی ندارد."));
}

// Only the differing totals are written, after the user says yes; the rest of the header
// record keeps its bytes, and the header grid shows the new values.
TEST_F(CheckTest, ComputeTotalsWritesExactlyTheDifferingHeaderFields) {
  const int64_t days = HeaderNumber("DSK_TDD"), monthly = HeaderNumber("DSK_TMAH");
  SetStoredField(Temp(kHeaderFile), 1, "DSK_TDD", std::to_string(days + 3), true);
  SetStoredField(Temp(kHeaderFile), 1, "DSK_TMAH", std::to_string(monthly - 10), true);
  SetStoredField(Temp(kHeaderFile), 1, "DSK_TKOSO", "1", true);  // never rewritten
  Open();
  const std::string before = TStoredTable::Read(Temp(kHeaderFile)).Record(1);

  const TShownDialog declined = CatchDialog([&] { QTest::mouseClick(window->Totals->btnTotals, Qt::LeftButton); }, 7);
  EXPECT_EQ(declined.Caption, U(u"تائيديه"));
  EXPECT_EQ(declined.Message, U(u"جمع‌های سربرگ از رديف‌ها:\nجمع روزها: ") + QString::number(days + 3) +
                                  U(u" ← ") + QString::number(days) + U(u"\nجمع دستمزد ماهانه: ") +
                                  QString::number(monthly - 10) + U(u" ← ") + QString::number(monthly) +
                                  U(u"\nنوشته شود؟"));
  EXPECT_EQ(TStoredTable::Read(Temp(kHeaderFile)).Record(1), before);

  CatchDialog([&] { QTest::mouseClick(window->Totals->btnTotals, Qt::LeftButton); }, 6);
  const TStoredTable after = TStoredTable::Read(Temp(kHeaderFile));
  std::string expected = before;
  for (const auto& [field, value] : {std::pair<const char*, int64_t>{"DSK_TDD", days}, {"DSK_TMAH", monthly}}) {
    const TStoredTable::TPlace& place = after.Fields.at(field);
    const std::string digits = std::to_string(value);
    expected.replace(place.Offset, place.Length, std::string(place.Length - digits.size(), ' ') + digits);
  }
  EXPECT_EQ(after.Record(1), expected);
  EXPECT_EQ(Cell(*window->sdbgK, 0, "DSK_TDD"), QString::number(days));

  EXPECT_EQ(window->pRecCount->text(),
            U(u"2 جمع سربرگ نوشته شد؛ «برگشت آخرين تغيير» آن را برمی‌گرداند."));

  const TShownDialog nothing = CatchDialog([&] { QTest::mouseClick(window->Totals->btnTotals, Qt::LeftButton); });
  EXPECT_EQ(nothing.Message, U(u"جمع‌های سربرگ با رديف‌های ليست برابر است."));
}

// Totals the window wrote are one step of undo: after a worker edit and the totals, undo takes
// back the totals whole, then the edit, and the header matches the rows again.
TEST_F(CheckTest, TotalsWrittenAreOneUndoStep) {
  Open();
  const std::string header = TStoredTable::Read(Temp(kHeaderFile)).Record(1);
  GoToCell(*window->sdbgW, 3, "DSW_DD");
  TypeIntoGrid(*window->sdbgW, "1");
  Worker()->Post();
  CatchDialog([&] { QTest::mouseClick(window->Totals->btnTotals, Qt::LeftButton); }, 6);
  ASSERT_NE(TStoredTable::Read(Temp(kHeaderFile)).Record(1), header);

  QTest::mouseClick(window->Undo->btnUndo, Qt::LeftButton);
  EXPECT_EQ(TStoredTable::Read(Temp(kHeaderFile)).Record(1), header);
  QTest::mouseClick(window->Undo->btnUndo, Qt::LeftButton);
  const TShownDialog sound = CatchDialog([&] { QTest::mouseClick(window->Totals->btnTotals, Qt::LeftButton); });
  EXPECT_EQ(sound.Message, U(u"جمع‌های سربرگ با رديف‌های ليست برابر است."));
}

}  // namespace
