// Undo in the editor: Ctrl+Z and the undo button take back posted changes newest first, down to
// the list as it was opened, writing each through the dataset; a pending edit is cancelled
// first; the row indicator marks the rows that still differ from the opened list.
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "app/list_undo.h"
#include "engine/dbf.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "tests/app/editor_fixture.h"

namespace {

const QChar kMark(0x2022);

class UndoTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenNewerSample());
    workerBefore = FileBytes(Temp(kWorkerFile));
  }

  // Types `text` over a worker cell and leaves the row, which posts it.
  void ChangeWorker(int recNo, const std::string& field, const QString& text) {
    TDBGrid& grid = *window->sdbgW;
    GoToCell(grid, recNo, field);
    TypeIntoGrid(grid, text);
    Press(grid, recNo == 1 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(Worker()->State(), dsBrowse);
  }

  std::string Stored(int recNo, const std::string& field) {
    return TStoredTable::Read(Temp(kWorkerFile)).Field(recNo, field);
  }

  // The rows (1-based record numbers) the worker grid marks, among the first `rows` shown.
  std::vector<int> Marked() {
    std::vector<int> marked;
    TDBGrid& grid = *window->sdbgW;
    const int firstRecNo = Worker()->RecNo() - grid.DataLink().ActiveRecord();
    for (int row = 0; row < RowsShown(grid); ++row)
      if (grid.IndicatorText(row).toString().contains(kMark)) marked.push_back(firstRecNo + row);
    return marked;
  }

  void CtrlZ() { Press(*window->sdbgW, Qt::Key_Z, Qt::ControlModifier); }

  static constexpr const char* kWorkerFile = "newer/DSKWOR0593.DBF";
  std::string workerBefore;
};

TEST_F(UndoTest, ChangesAreTakenBackNewestFirstDownToTheOpenedList) {
  const std::string id3 = Stored(3, "DSW_ID1");
  ChangeWorker(3, "DSW_ID1", "99999999");
  const std::string name5 = Stored(5, "DSW_FNAME");
  ChangeWorker(5, "DSW_FNAME", U(u"مريم"));
  ChangeWorker(3, "DSW_ID1", "88888888");
  EXPECT_EQ(Stored(3, "DSW_ID1"), "88888888");
  Worker()->First();
  EXPECT_EQ(Marked(), (std::vector<int>{3, 5}));

  CtrlZ();
  EXPECT_EQ(Stored(3, "DSW_ID1"), "99999999");
  EXPECT_EQ(Worker()->RecNo(), 3);  // the grid goes to the row taken back
  window->Undo->btnUndo->click();
  EXPECT_EQ(Stored(5, "DSW_FNAME"), name5);
  Worker()->First();
  EXPECT_EQ(Marked(), (std::vector<int>{3}));
  CtrlZ();
  EXPECT_EQ(Stored(3, "DSW_ID1"), id3);
  Worker()->First();
  EXPECT_TRUE(Marked().empty());
  CtrlZ();  // nothing left: nothing happens
  window.reset();
  EXPECT_EQ(WithoutDateStamp(FileBytes(Temp(kWorkerFile))), WithoutDateStamp(workerBefore));
}

TEST_F(UndoTest, PendingEditIsCancelledBeforeAnyPostedChange) {
  ChangeWorker(2, "DSW_ID1", "12121212");
  GoToCell(*window->sdbgW, 4, "DSW_ID1");
  TypeIntoGrid(*window->sdbgW, "34343434");
  ASSERT_EQ(Worker()->State(), dsEdit);
  CtrlZ();
  EXPECT_EQ(Worker()->State(), dsBrowse);
  EXPECT_EQ(Stored(2, "DSW_ID1"), "12121212");
  CtrlZ();
  EXPECT_EQ(Worker()->RecNo(), 2);
  EXPECT_EQ(Worker()->State(), dsBrowse);
  window.reset();
  EXPECT_EQ(WithoutDateStamp(FileBytes(Temp(kWorkerFile))), WithoutDateStamp(workerBefore));
}

TEST_F(UndoTest, HeaderChangesAreTakenBackToo) {
  const std::string headerFile = "newer/DSKKAR0593.DBF";
  const std::string before = FileBytes(Temp(headerFile));
  TDBGrid& grid = *window->sdbgK;
  GoToCell(grid, 1, "DSK_ID");
  TypeIntoGrid(grid, "1111111111");
  Header()->Post();
  ASSERT_NE(WithoutDateStamp(FileBytes(Temp(headerFile))), WithoutDateStamp(before));
  EXPECT_TRUE(grid.IndicatorText(0).toString().contains(kMark));
  Press(grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(grid.IndicatorText(0).toString().contains(kMark));
  window.reset();
  EXPECT_EQ(WithoutDateStamp(FileBytes(Temp(headerFile))), WithoutDateStamp(before));
}

// Opening another list starts with nothing to take back.
TEST_F(UndoTest, OpeningAListForgetsTheOtherListsChanges) {
  ChangeWorker(2, "DSW_ID1", "12121212");
  ChooseFile(Temp("older/DSKWOR0592.DBF"));
  ChooseFile(Temp(kWorkerFile));
  CtrlZ();
  EXPECT_EQ(Stored(2, "DSW_ID1"), "12121212");
}

}  // namespace
