// What the grids show of a list: the titles as a clerk reads them, the year in four digits, and
// the newest layout's extra amounts (DSW_INC, DSW_SPOUSE, DSK_INC, DSK_SPOUSE) shown, editable
// and titled in Persian wherever the window names them; a row's dependent amounts offered after
// its days or wages change.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/dependent_amounts.h"
#include "app/list_fields.h"
#include "app/list_totals.h"
#include "app/list_undo.h"
#include "codec/win1256.h"
#include "dialogs/sdialogs.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/qt_text.h"
#include "tests/app/editor_fixture.h"
#include "tests/common/shared_fixtures.h"

namespace {

QString Title(const char* utf8) { return PersianTextToQString(Utf8ToWin1256(utf8)); }

class ColumnsTest : public EditorTest {};

TEST_F(ColumnsTest, TitlesReadAsMeantAndTheYearHasFourDigits) {
  ASSERT_NO_FATAL_FAILURE(OpenNewerSample());
  const struct {
    const TDBGrid* Grid;
    const char* Field;
    const char* Title;
  } titles[] = {
      {window->sdbgW, "DSW_SEX", "جنسيت"},
      {window->sdbgW, "DSW_TOTL", "جمع دستمزد و مزاياي ماهانه مشمول و غير مشمول"},
      {window->sdbgK, "DSK_RATE", "نرخ حق بيمه"},
  };
  for (const auto& t : titles) EXPECT_EQ(ColumnTitle(*t.Grid, t.Field), Title(t.Title)) << t.Field;

  EXPECT_EQ(Cell(*window->sdbgK, 0, "DSK_YY"), "1393");
  EXPECT_EQ(Cell(*window->sdbgW, 0, "DSW_YY"), "1393");
  GoToCell(*window->sdbgK, 1, "DSK_YY");
  TypeIntoGrid(*window->sdbgK, "1404");
  Header()->Post();
  EXPECT_EQ(TStoredTable::Read(Temp("newer/DSKKAR0593.DBF")).Field(1, "DSK_YY"), " 4");
  EXPECT_EQ(Cell(*window->sdbgK, 0, "DSK_YY"), "1404");
}

TEST_F(ColumnsTest, TheNewestLayoutsAmountsAreShownEditedAndTitled) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  CopyIn(FixturePath("lists/sap-export-652/DSKKAR00.DBF"), "real/DSKKAR00.DBF");
  const auto worker = CopyIn(FixturePath("lists/sap-export-652/DSKWOR00.DBF"), "real/DSKWOR00.DBF");
  ChooseFile(worker);
  for (const auto& [grid, field, title] :
       {std::tuple{window->sdbgW, "DSW_INC", "پايه سنوات"}, {window->sdbgW, "DSW_SPOUSE", "حق تاهل"},
        {window->sdbgK, "DSK_INC", "جمع پايه سنوات"}, {window->sdbgK, "DSK_SPOUSE", "جمع حق تاهل"}}) {
    const int column = ColumnOf(*grid, field);
    ASSERT_GE(column, 0) << field;
    EXPECT_TRUE(grid->Columns()[column]->Visible()) << field;
    EXPECT_EQ(ColumnTitle(*grid, field), Title(title));
  }
  EXPECT_EQ(Cell(*window->sdbgW, 0, "DSW_SPOUSE"), "5000000");
  GoToCell(*window->sdbgW, 1, "DSW_INC");
  TypeIntoGrid(*window->sdbgW, "1234567");
  Worker()->Post();
  EXPECT_EQ(TStoredTable::Read(worker).Field(1, "DSW_INC"), "     1234567");

  // The totals name every column in Persian.
  const TShownDialog asked = CatchDialog([&] { window->Totals->btnTotals->click(); }, mrNo);
  EXPECT_TRUE(asked.Message.contains(Title("جمع پايه سنوات"))) << asked.Message.toStdString();
  EXPECT_FALSE(asked.Message.contains("DSK_")) << asked.Message.toStdString();

  // A list of the older layouts has none of them.
  ASSERT_NO_FATAL_FAILURE(OpenNewerSample());
  EXPECT_FALSE(window->sdbgW->Columns()[ColumnOf(*window->sdbgW, "DSW_INC")]->Visible());
  EXPECT_FALSE(window->sdbgK->Columns()[ColumnOf(*window->sdbgK, "DSK_SPOUSE")]->Visible());
}

// Days changed on a row whose monthly wage was days x daily wage: F4 brings monthly wage,
// covered pay, total pay and the worker's share in line, as one undo step.
TEST_F(ColumnsTest, ChangedDaysOfferTheRowsDependentAmounts) {
  ASSERT_NO_FATAL_FAILURE(OpenNewerSample());
  const auto file = Temp("newer/DSKWOR0593.DBF");
  ASSERT_EQ(TStoredTable::Read(file).Field(1, "DSW_MAH"), "    10524500");  // 31 x 339500
  GoToCell(*window->sdbgW, 1, "DSW_DD");
  TypeIntoGrid(*window->sdbgW, "30");
  Worker()->Post();
  const std::string edited = TStoredTable::Read(file).Record(1);
  EXPECT_TRUE(window->pRecCount->text().contains(
      U(u"F4: دستمزد ماهانه 10185000، جمع مشمول 10735000، جمع كل 10735000 و سهم بيمه شده 751450 شود؟")))
      << window->pRecCount->text().toStdString();

  Press(*window->sdbgW, Qt::Key_F4);
  const TStoredTable after = TStoredTable::Read(file);
  EXPECT_EQ(after.Field(1, "DSW_MAH"), "    10185000");
  EXPECT_EQ(after.Field(1, "DSW_MASH"), "    10735000");
  EXPECT_EQ(after.Field(1, "DSW_TOTL"), "    10735000");
  EXPECT_EQ(after.Field(1, "DSW_BIME"), "      751450");
  EXPECT_FALSE(window->pRecCount->text().contains("F4"));

  QTest::mouseClick(window->Undo->btnUndo, Qt::LeftButton);
  EXPECT_EQ(TStoredTable::Read(file).Record(1), edited);
}

}  // namespace
