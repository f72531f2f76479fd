// A list whose worker table was cut short by a failed transfer (its header counts 36 rows, the
// file holds 10): the editor warns in Persian at open, shows the list read-only in its title and
// status line, refuses edits with a Persian message and changes no byte of either table; going
// on lets the first write store the count the file holds.
#include <QLabel>
#include <QPushButton>

#include <fstream>

#include "dialogs/msgdlg_types.h"
#include "engine/dbf.h"
#include "platform/ui/dbgrid.h"
#include "app/list_totals.h"
#include "tests/app/editor_fixture.h"

namespace {

const QString kWarning = U(
    u"فايل «DSKWOR0593.DBF» 10 رديف دارد، اما سرآيند آن 36 رديف مي‌شمارد؛ شايد فايل ناقص كپي شده "
    u"است.\nليست فقط براي خواندن باز شد.\nويرايش ادامه يابد؟ با اولين ذخيره، تعداد رديف‌هاي سرآيند "
    u"برابر رديف‌هاي فايل مي‌شود.");
const QString kRefusal = U(
    u"اين ليست فقط براي خواندن باز شده است: فايل آن كمتر از رديف‌هايي كه سرآيندش مي‌شمارد رديف "
    u"دارد. براي ويرايش، ليست را دوباره باز كنيد و ادامه ويرايش را بپذيريد.");
const QString kReadOnly = U(u"فقط خواندني");

class CutShortTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    CopySamples();
    std::string bytes = FileBytes(Temp(kWorkerFile));
    const TStoredTable table = TStoredTable::Parse(bytes);
    ASSERT_EQ(table.RecordCount, 36);
    bytes.resize(static_cast<size_t>(table.HeaderSize + 10 * table.RecordSize));
    std::ofstream(Temp(kWorkerFile), std::ios::binary) << bytes;
    headerBefore = FileBytes(Temp(kHeaderFile));
    workerBefore = FileBytes(Temp(kWorkerFile));
  }
  // Chooses the list and answers the warning; fails unless it showed.
  void OpenAnswering(int answer) {
    const TShownDialog shown = CatchDialog([&] { ChooseFile(Temp(kWorkerFile)); }, answer);
    ASSERT_TRUE(shown.Shown);
    EXPECT_EQ(shown.Message, kWarning);
    ASSERT_TRUE(window->DSKWOR1->Active());
  }

  static constexpr const char* kHeaderFile = "newer/DSKKAR0593.DBF";
  static constexpr const char* kWorkerFile = "newer/DSKWOR0593.DBF";
  std::string headerBefore, workerBefore;
};

TEST_F(CutShortTest, OpensReadOnlyRefusesEditsAndChangesNoByte) {
  ASSERT_NO_FATAL_FAILURE(OpenAnswering(mrNo));
  EXPECT_TRUE(window->ListReadOnly());
  EXPECT_TRUE(window->windowTitle().endsWith(" - " + kReadOnly)) << window->windowTitle().toStdString();
  EXPECT_TRUE(window->pRecCount->text().endsWith(kReadOnly)) << window->pRecCount->text().toStdString();
  EXPECT_EQ(Worker()->RecordCount(), 10) << "every row the file holds is shown";

  for (TDBGrid* grid : {window->sdbgW, window->sdbgK}) {
    SCOPED_TRACE(grid == window->sdbgW ? "workers" : "header");
    GoToCell(*grid, 1, grid == window->sdbgW ? "DSW_FNAME" : "DSK_NAME");
    const TShownDialog refused = CatchDialog([&] { TypeIntoGrid(*grid, "x"); });
    EXPECT_EQ(refused.Message, kRefusal);
    EXPECT_EQ(grid->DataSource()->DataSet()->State(), dsBrowse);
  }
  const TShownDialog totals = CatchDialog([&] { window->Totals->btnTotals->click(); });
  EXPECT_EQ(totals.Message, kRefusal);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

  window.reset();
  EXPECT_EQ(FileBytes(Temp(kHeaderFile)), headerBefore);
  EXPECT_EQ(FileBytes(Temp(kWorkerFile)), workerBefore);
}

TEST_F(CutShortTest, GoingOnLetsTheFirstWriteStoreTheCountTheFileHolds) {
  ASSERT_NO_FATAL_FAILURE(OpenAnswering(mrYes));
  EXPECT_FALSE(window->ListReadOnly());
  EXPECT_FALSE(window->windowTitle().contains(kReadOnly));
  EXPECT_EQ(FileBytes(Temp(kWorkerFile)), workerBefore) << "going on writes nothing by itself";

  TDBGrid& grid = *window->sdbgW;
  GoToCell(grid, 2, "DSW_FNAME");
  TypeIntoGrid(grid, U(u"فاطمه"));
  Press(grid, Qt::Key_Down);
  EXPECT_EQ(Worker()->State(), dsBrowse);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_EQ(TStoredTable::Read(Temp(kWorkerFile)).RecordCount, 10);
  EXPECT_EQ(FileBytes(Temp(kHeaderFile)), headerBefore) << "the header table was not written";
}

// Gone on with, the list's totals are those of the rows the file holds: written as a repair,
// the worker table's count with them, so that header and worker table agree again.
TEST_F(CutShortTest, GoingOnTheTotalsAreWrittenWithTheWorkerTablesCount) {
  ASSERT_NO_FATAL_FAILURE(OpenAnswering(mrYes));
  const TShownDialog asked = CatchDialog([&] { window->Totals->btnTotals->click(); }, mrYes);
  EXPECT_TRUE(asked.Message.endsWith(U(u"نوشته شود؟"))) << asked.Message.toStdString();
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_EQ(TStoredTable::Read(Temp(kWorkerFile)).RecordCount, 10);
  EXPECT_EQ(QString::fromStdString(TStoredTable::Read(Temp(kHeaderFile)).Field(1, "DSK_NUM")).trimmed(),
            "10");
}

// Choosing another list leaves the read-only state behind with the list.
TEST_F(CutShortTest, AWholeListOpenedAfterItIsEditable) {
  ASSERT_NO_FATAL_FAILURE(OpenAnswering(mrNo));
  const TShownDialog shown = CatchDialog([&] { ChooseFile(Temp("older/DSKWOR0592.DBF")); });
  EXPECT_FALSE(shown.Shown);
  EXPECT_FALSE(window->ListReadOnly());
  EXPECT_FALSE(window->windowTitle().contains(kReadOnly));
  EXPECT_FALSE(window->pRecCount->text().contains(kReadOnly));
}

}  // namespace
