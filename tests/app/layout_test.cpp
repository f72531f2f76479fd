// What the window shows whole whatever font stands in for Tahoma: column titles, every figure
// of dates, codes and numbers, the operator box's longest operator, and a top panel that keeps
// all its controls inside the window from the designed size up to a maximised one.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

#include "engine/dbf.h"
#include "list/list_schema.h"
#include "platform/ui/dbgrid.h"
#include "app/list_totals.h"
#include "tests/app/editor_fixture.h"

namespace {

class LayoutTest : public EditorTest {
protected:
  // The least width a column needs to show `text` in a cell: the text and the item's margins.
  static int CellNeeds(const TDBGrid& grid, const QString& text) {
    const QTableView& view = *grid.View();
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return QFontMetrics(view.font()).horizontalAdvance(text) + 2 * margin;
  }
  static int TitleNeeds(const TDBGrid& grid, const QString& title) {
    const QHeaderView& header = *grid.View()->horizontalHeader();
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    return QFontMetrics(header.font()).horizontalAdvance(title) + 2 * margin;
  }
  static int ShownWidth(const TDBGrid& grid, const std::string& fieldName) {
    return grid.View()->columnWidth(ColumnOf(grid, fieldName));
  }
};

// The figures the designed widths cut in a stand-in font, and the titles they clipped.
TEST_F(LayoutTest, DatesCodesAndTitlesShowWhole) {
  ASSERT_NO_FATAL_FAILURE(OpenNewerSample());
  struct TCase {
    bool Header;
    const char* Field;
    QString Figures;
  } cases[] = {
      {false, "DSW_SDATE", "13920115"}, {false, "DSW_EDATE", "13920131"},
      {false, "DSW_IDATE", "13600101"}, {false, "DSW_BDATE", "13600101"},
      {false, "DSW_JOB", "741100"},     {false, "DSW_ID1", "12345678"},
      {false, "PER_NATCOD", "0012345678"}, {true, "DSK_ID", "2100234599"},
      {true, "DSK_NUM", "99999"},       {true, "DSK_LISTNO", "000000000001"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field);
    const TDBGrid& grid = c.Header ? *window->sdbgK : *window->sdbgW;
    EXPECT_GE(ShownWidth(grid, c.Field), CellNeeds(grid, c.Figures));
  }
  EXPECT_GE(ShownWidth(*window->sdbgK, "DSK_NUM"), TitleNeeds(*window->sdbgK, U(u"تعداد نفرات ليست")));

  // Every column: its whole title, and for fields of figures their full width.
  for (TListTable table : {TListTable::Header, TListTable::Worker}) {
    const TDBGrid& grid = table == TListTable::Header ? *window->sdbgK : *window->sdbgW;
    for (const TListField& field : ListFields(table)) {
      if (ColumnOf(grid, field.Name) < 0) continue;
      SCOPED_TRACE(field.Name);
      EXPECT_GE(ShownWidth(grid, field.Name), TitleNeeds(grid, QString::fromUtf8(field.Title)));
      if (!field.Persian) {
        EXPECT_GE(ShownWidth(grid, field.Name), CellNeeds(grid, QString(field.Width, '0')));
      }
    }
  }

  // And what the list holds in them.
  for (const auto* column : {"DSW_ID1", "DSW_SDATE", "DSW_EDATE", "DSW_IDATE", "DSW_BDATE",
                             "DSW_JOB", "PER_NATCOD", "DSW_IDNO", "DSW_TOTL"})
    for (int row = 0; row < RowsShown(*window->sdbgW); ++row)
      EXPECT_GE(ShownWidth(*window->sdbgW, column), CellNeeds(*window->sdbgW, Cell(*window->sdbgW, row, column)))
          << column << " row " << row;
}

// From the designed size (and its client area) to a maximised window, every control of the top
// panel stands inside it, in the right-to-left order, none over another; the operator box
// shows «شروع شود با» whole.
TEST_F(LayoutTest, TopPanelHoldsFromTheDesignedSizeToMaximised) {
  CopySamples();
  ChooseFile(Temp("newer/DSKWOR0593.DBF"));
  ChooseFilterField(U(u"نام خانوادگي"));
  ASSERT_EQ(window->cbOpr->findText(U(u"شروع شود با")), 1);
  const QList<QWidget*> rightToLeft = {window->Label1,  window->SpeedButton1, window->eFile,
                                       window->Label17, window->cbField,      window->cbOpr,
                                       window->cbValue};
  for (const QSize size : {QSize(764, 448), QSize(780, 487), QSize(1920, 1040)}) {
    SCOPED_TRACE(std::to_string(size.width()));
    window->resize(size);
    QApplication::processEvents();
    EXPECT_EQ(window->width(), size.width());
    const int panel = window->Panel1->width();
    int right = panel;
    for (QWidget* control : rightToLeft) {
      SCOPED_TRACE(control->objectName().toStdString());
      const QRect at = control->geometry();
      EXPECT_GE(at.left(), 0);
      EXPECT_LE(at.right(), right - 1);  // left of the control before it
      right = at.left();
    }
    for (QWidget* control : {static_cast<QWidget*>(window->btnCheck),
                             static_cast<QWidget*>(window->Totals->btnTotals)}) {
      EXPECT_GE(control->geometry().left(), 0);
      EXPECT_LE(control->geometry().right(), right - 1);
    }
    EXPECT_GE(window->cbOpr->width(), window->cbOpr->sizeHint().width());
    EXPECT_GE(window->cbOpr->width(),
              QFontMetrics(window->cbOpr->font()).horizontalAdvance(U(u"شروع شود با")));
    EXPECT_GE(window->Label1->width(),
              QFontMetrics(window->Label1->font()).horizontalAdvance(U(u"فايل ليست")));
  }
}

}  // namespace
