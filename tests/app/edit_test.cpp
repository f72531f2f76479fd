// Editing through the two grids: no worker rows added, no row deleted, Persian text stored in
// its Iran System form, over-long texts and too-wide numbers refused, pending edits written on
// close and nothing written otherwise, and the status line following the current worker.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <fstream>

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "engine/dbf.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/qt_text.h"
#include "tests/app/editor_fixture.h"

namespace {

// The stored bytes of a typed display text in a character field of `width` bytes.
std::string StoredForm(const QString& typed, int width) {
  std::string stored = DisplayToIranSystem(QStringToDisplay(typed));
  stored.resize(width, ' ');
  return stored;
}

QString Position(int recNo, int count) {
  return QString("     %1").arg(recNo) + U(u" از ") + QString::number(count);
}

class EditTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenNewerSample());
    headerBefore = FileBytes(Temp(kHeaderFile));
    workerBefore = FileBytes(Temp(kWorkerFile));
  }

  // Whether the tables hold, byte for byte, what they held at open.
  void ExpectUnchanged(bool header, bool worker) {
    if (header) EXPECT_EQ(FileBytes(Temp(kHeaderFile)), headerBefore);
    if (worker) EXPECT_EQ(FileBytes(Temp(kWorkerFile)), workerBefore);
  }

  static constexpr const char* kHeaderFile = "newer/DSKKAR0593.DBF";
  static constexpr const char* kWorkerFile = "newer/DSKWOR0593.DBF";
  std::string headerBefore, workerBefore;
};

TEST_F(EditTest, WorkerGridAddsNoRow) {
  TDBGrid& grid = *window->sdbgW;
  Press(grid, Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(Worker()->RecNo(), 36);
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Insert}) {
    Press(grid, key);
    EXPECT_EQ(Worker()->State(), dsBrowse);
    EXPECT_EQ(Worker()->RecNo(), 36);
    EXPECT_EQ(Worker()->RecordCount(), 36);
  }
  window.reset();
  ExpectUnchanged(false, true);
}

// A list has one header row and the header grid one row of room: a second row added there
// could be neither seen nor deleted. Typing after Down or Insert edits the row that is shown.
TEST_F(EditTest, HeaderGridAddsNoSecondRow) {
  TDBGrid& grid = *window->sdbgK;
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Insert}) {
    SCOPED_TRACE(key);
    Press(grid, key);
    EXPECT_EQ(Header()->State(), dsBrowse);
    grid.SetSelectedIndex(ColumnOf(grid, "DSK_ID"));
    TypeIntoGrid(grid, "2100234599");
    Press(grid, Qt::Key_Up);
    EXPECT_EQ(Header()->State(), dsBrowse);
    EXPECT_EQ(Header()->RecordCount(), 1);
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  window.reset();
  const TStoredTable header = TStoredTable::Read(Temp(kHeaderFile));
  ASSERT_EQ(header.RecordCount, 1);
  EXPECT_EQ(header.Field(1, "DSK_ID"), "2100234599");
}

// A header table without its row gets one through the grid: dropped when nothing was typed
// into it, written when something was.
TEST_F(EditTest, EmptyHeaderTableGetsItsOneRow) {
  const TStoredTable full = TStoredTable::Read(Temp(kHeaderFile));
  std::string empty = full.Bytes.substr(0, full.HeaderSize) + '\x1A';
  empty.replace(4, 4, 4, '\0');
  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "untouched");
    CopyIn(Temp(kWorkerFile), "empty/DSKWOR0593.DBF");
    std::ofstream(Temp("empty/DSKKAR0593.DBF"), std::ios::binary) << empty;
    ChooseFile(Temp("empty/DSKKAR0593.DBF"));
    ASSERT_TRUE(Header()->Active());
    ASSERT_TRUE(Header()->IsEmpty());
    TDBGrid& grid = *window->sdbgK;
    Press(grid, Qt::Key_Insert);
    EXPECT_EQ(Header()->State(), dsInsert);
    Press(grid, Qt::Key_Down);  // an untouched new row stays where it is
    EXPECT_EQ(Header()->State(), dsInsert);
    if (typed) {
      grid.SetSelectedIndex(ColumnOf(grid, "DSK_LISTNO"));
      TypeIntoGrid(grid, "000000000002");
    }
    EXPECT_TRUE(window->close());
    window.reset();
    const TStoredTable header = TStoredTable::Read(Temp("empty/DSKKAR0593.DBF"));
    ASSERT_EQ(header.RecordCount, typed ? 1 : 0);
    if (typed) {
      EXPECT_EQ(header.Field(1, "DSK_LISTNO"), "000000000002");
    }
    window = std::make_unique<TfrmCollectiveSecurityInsuranceFloppyEditor>();
    window->show();
  }
}

TEST_F(EditTest, CtrlDeleteDeletesNothingAndAsksNothing) {
  int asked = 0;
  for (TDBGrid* grid : {window->sdbgK, window->sdbgW})
    grid->ConfirmDelete = [&asked](TDBGrid&, const QString&) { return ++asked, true; };
  struct TCase {
    TDBGrid* Grid;
    Qt::KeyboardModifiers Modifiers;
    bool InEditor;
  } cases[] = {
      {window->sdbgK, Qt::ControlModifier, false},
      {window->sdbgK, Qt::ControlModifier | Qt::ShiftModifier, false},
      {window->sdbgK, Qt::ControlModifier, true},
      {window->sdbgW, Qt::ControlModifier, false},
      {window->sdbgW, Qt::ControlModifier | Qt::ShiftModifier, false},
      {window->sdbgW, Qt::ControlModifier | Qt::AltModifier, false},
      {window->sdbgW, Qt::ControlModifier, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Grid->objectName().toStdString() + (c.InEditor ? " editor" : ""));
    TDataSet* dataSet = c.Grid->DataSource()->DataSet();
    dataSet->Last();
    if (c.InEditor) Press(*c.Grid, Qt::Key_F2);
    const int count = dataSet->RecordCount();
    const TShownDialog dialog = CatchDialog([&] { Press(*c.Grid, Qt::Key_Delete, c.Modifiers); });
    EXPECT_FALSE(dialog.Shown);
    EXPECT_EQ(dataSet->RecordCount(), count);
    EXPECT_EQ(dataSet->State(), dsBrowse);
    Press(*c.Grid, Qt::Key_Escape);
  }
  EXPECT_EQ(asked, 0);
  window.reset();
  ExpectUnchanged(true, true);
}

// Persian text typed into a codec cell is stored in its Iran System form and shown again once
// the row is posted, with the keheh and Farsi yeh a Persian keyboard types whichever form was
// typed; both forms store the same bytes.
TEST_F(EditTest, TypedPersianTextIsStoredInIranSystemForm) {
  const std::string headerRead = DbfreadSummary(Temp(kHeaderFile));
  const std::string workerRead = DbfreadSummary(Temp(kWorkerFile));
  struct TCase {
    bool Header;
    int RecNo;
    const char* Field;
    QString Typed;
    QString Shown;
  } cases[] = {
      {false, 2, "DSW_FNAME", U(u"فاطمه"), U(u"فاطمه")},
      {false, 3, "DSW_LNAME", U(u"کاظمی"), U(u"کاظمی")},
      {false, 4, "DSW_OCP", U(u"تكنسين برق"), U(u"تکنسین برق")},
      {false, 5, "DSW_IDPLC", U(u"كرمانشاه"), U(u"کرمانشاه")},
      {true, 1, "DSK_NAME", U(u"شركت ساختماني البرز"), U(u"شرکت ساختمانی البرز")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field);
    TDBGrid& grid = c.Header ? *window->sdbgK : *window->sdbgW;
    GoToCell(grid, c.RecNo, c.Field);
    TypeIntoGrid(grid, c.Typed);
    EXPECT_EQ(grid.InplaceEditor()->text(), c.Typed);
    // Leaving the row posts it; the header's only row is left by the new row below it.
    Press(grid, Qt::Key_Down);
    if (c.Header) Press(grid, Qt::Key_Up);
    EXPECT_EQ(grid.DataSource()->DataSet()->State(), dsBrowse);
    EXPECT_EQ(Cell(grid, c.RecNo - 1, c.Field), c.Shown);
    const TStoredTable table = TStoredTable::Read(Temp(c.Header ? kHeaderFile : kWorkerFile));
    const int width = table.Fields.at(c.Field).Length;
    EXPECT_EQ(table.Field(c.RecNo, c.Field), StoredForm(c.Shown, width));
  }
  window.reset();
  EXPECT_EQ(DbfreadSummary(Temp(kHeaderFile)), headerRead);
  EXPECT_EQ(DbfreadSummary(Temp(kWorkerFile)), workerRead);
}

TEST_F(EditTest, TypedBlanksStoreAnEmptyValue) {
  TDBGrid& grid = *window->sdbgW;
  GoToCell(grid, 2, "DSW_FNAME");
  TypeIntoGrid(grid, "   ");
  Press(grid, Qt::Key_Down);
  EXPECT_EQ(Cell(grid, 1, "DSW_FNAME"), "");
  EXPECT_EQ(TStoredTable::Read(Temp(kWorkerFile)).Field(2, "DSW_FNAME"), std::string(60, ' '));
}

// Typing stops at the field's declared size; a longer text set through the field's text
// handler is refused with a message and the field keeps its value.
TEST_F(EditTest, OverLongValueIsRefused) {
  TDBGrid& grid = *window->sdbgW;
  GoToCell(grid, 1, "DSW_SEX");
  TypeIntoGrid(grid, U(u"مردزن"));
  EXPECT_EQ(grid.InplaceEditor()->text(), U(u"مرد"));
  Press(grid, Qt::Key_Escape);
  Press(grid, Qt::Key_Escape);
  ASSERT_EQ(Worker()->State(), dsBrowse);

  TField* sex = Worker()->FieldByName("DSW_SEX");
  const std::string before = sex->AsString();
  Worker()->Edit();
  const TShownDialog dialog = CatchDialog([&] { sex->SetText(Utf8ToWin1256("مرد زن")); });
  EXPECT_TRUE(dialog.Shown);
  EXPECT_EQ(dialog.Caption, U(u"خطا"));
  EXPECT_EQ(dialog.Message, U(u"متن وارد شده براي اين فيلد طولاني است. اندازه فيلد 3 حرف است."));
  EXPECT_EQ(sex->AsString(), before);
  Worker()->Cancel();
  window.reset();
  ExpectUnchanged(false, true);
}

// Lists of other writers carry name columns narrower than the declared 60: the width that
// counts is the file's. A name that fits is stored whole; a longer one is refused, not cut
// (cutting visual-order bytes drops the name's first letters).
TEST_F(EditTest, NameWiderThanTheFilesColumnIsRefused) {
  CopyNarrowed(Temp(kWorkerFile), "narrow/DSKWOR0593.DBF", {{"DSW_FNAME", 20}});
  CopyIn(Temp(kHeaderFile), "narrow/DSKKAR0593.DBF");
  ChooseFile(Temp("narrow/DSKWOR0593.DBF"));
  ASSERT_TRUE(window->DSKWOR1->Active());
  TField* name = Worker()->FieldByName("DSW_FNAME");
  ASSERT_EQ(name->Size(), 60);

  const QString fits = U(u"عبدالرحمن محمدرضا");
  Worker()->Edit();
  EXPECT_FALSE(CatchDialog([&] { name->SetText(QStringToDisplay(fits)); }).Shown);
  Worker()->Post();

  const QString tooLong = U(u"عبدالرحمن محمدرضا حسين");
  Worker()->Edit();
  const TShownDialog dialog = CatchDialog([&] { name->SetText(QStringToDisplay(tooLong)); });
  EXPECT_TRUE(dialog.Shown);
  EXPECT_EQ(dialog.Message, U(u"متن وارد شده براي اين فيلد طولاني است. اندازه فيلد 20 حرف است."));
  Worker()->Post();
  window.reset();
  EXPECT_EQ(TStoredTable::Read(Temp("narrow/DSKWOR0593.DBF")).Field(1, "DSW_FNAME"),
            StoredForm(fits, 20));
}

// A number cell takes no more characters than the list's column holds, letters not at all, and
// Persian digits as ASCII ones. A number set wider than its column some other way is still
// refused with the engine's message, not stored with its leading digits cut.
TEST_F(EditTest, NumbersAreTypedWithinTheirColumn) {
  TDBGrid& grid = *window->sdbgW;
  struct TCase {
    const char* Field;
    QString Typed;
    QString Shown;
  } cases[] = {
      {"DSW_DD", "123", "12"},
      {"DSW_DD", "-10", "-1"},
      {"DSW_DD", "3a0", "30"},
      {"DSW_DD", U(u"۲۵"), "25"},
      {"DSW_MAH", "1234567890123", "123456789012"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field + (" " + c.Typed.toStdString()));
    GoToCell(grid, 3, c.Field);
    TypeIntoGrid(grid, c.Typed);
    EXPECT_EQ(grid.InplaceEditor()->text(), c.Shown);
    Press(grid, Qt::Key_Escape);
    Press(grid, Qt::Key_Escape);
    EXPECT_EQ(Worker()->State(), dsBrowse);
  }
  GoToCell(grid, 3, "DSW_DD");
  Worker()->Edit();
  try {
    Worker()->FieldByName("DSW_DD")->SetText("123");
    Worker()->Post();
    ADD_FAILURE() << "posted";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Number does not fit in field \"DSW_DD\" of width 2.");
  }
  Worker()->Cancel();
  window.reset();
  ExpectUnchanged(false, true);
}

// Numbers are typed within the width the open file gives the column, which other writers
// narrow.
TEST_F(EditTest, NumbersAreTypedWithinTheFilesColumn) {
  CopyNarrowed(Temp(kWorkerFile), "narrow/DSKWOR0593.DBF", {{"DSW_DD", 1}});
  CopyIn(Temp(kHeaderFile), "narrow/DSKKAR0593.DBF");
  ChooseFile(Temp("narrow/DSKWOR0593.DBF"));
  ASSERT_TRUE(window->DSKWOR1->Active());
  TDBGrid& grid = *window->sdbgW;
  GoToCell(grid, 3, "DSW_DD");
  TypeIntoGrid(grid, "25");
  EXPECT_EQ(grid.InplaceEditor()->text(), "2");
  Press(grid, Qt::Key_Escape);
  Press(grid, Qt::Key_Escape);

  ChooseFile(Temp(kWorkerFile));  // the list's own width again
  GoToCell(grid, 3, "DSW_DD");
  TypeIntoGrid(grid, "25");
  EXPECT_EQ(grid.InplaceEditor()->text(), "25");
  Press(grid, Qt::Key_Escape);
  Press(grid, Qt::Key_Escape);
}

// Closing posts what is still being edited, the header before the workers.
TEST_F(EditTest, ClosingWritesPendingEditsHeaderFirst) {
  std::vector<std::string> posted;
  for (TDataSet* dataSet : {Header(), Worker()})
    dataSet->AfterPost = [&posted](TDataSet* d) { posted.push_back(d->Name()); };
  GoToCell(*window->sdbgK, 1, "DSK_FARM");
  TypeIntoGrid(*window->sdbgK, U(u"زهرا موسوي"));
  GoToCell(*window->sdbgW, 7, "DSW_LNAME");
  TypeIntoGrid(*window->sdbgW, U(u"نوري"));
  ASSERT_EQ(Header()->State(), dsEdit);
  ASSERT_EQ(Worker()->State(), dsEdit);

  EXPECT_TRUE(window->close());
  EXPECT_EQ(posted, (std::vector<std::string>{"DSKKAR1", "DSKWOR1"}));
  window.reset();
  EXPECT_EQ(TStoredTable::Read(Temp(kHeaderFile)).Field(1, "DSK_FARM"),
            StoredForm(U(u"زهرا موسوي"), 30));
  EXPECT_EQ(TStoredTable::Read(Temp(kWorkerFile)).Field(7, "DSW_LNAME"),
            StoredForm(U(u"نوري"), 60));
}

TEST_F(EditTest, ClosingWhileBrowsingWritesNothing) {
  Press(*window->sdbgW, Qt::Key_Down);
  Press(*window->sdbgW, Qt::Key_End, Qt::ControlModifier);
  GoToCell(*window->sdbgW, 3, "DSW_FNAME");
  Press(*window->sdbgW, Qt::Key_F2);  // an editor shown but nothing typed
  EXPECT_TRUE(window->close());
  window.reset();
  ExpectUnchanged(true, true);
}

// Choosing another list writes the pending edit first, as closing the window does; when it
// cannot be written the error is shown, the list stays open with the edit and the file box
// names it again.
TEST_F(EditTest, ChoosingAnotherListWritesThePendingEditFirst) {
  GoToCell(*window->sdbgW, 2, "DSW_FNAME");
  TypeIntoGrid(*window->sdbgW, U(u"مريم"));
  const QString opened = window->eFile->text();
  Worker()->BeforePost = [](TDataSet*) { throw Exception("Record locked."); };
  window->eFile->setText(opened + " ");
  QTest::keyClick(window->eFile, Qt::Key_Return);
  EXPECT_EQ(errors.size(), 1);
  errors.clear();
  EXPECT_EQ(window->eFile->text(), opened);
  ASSERT_TRUE(window->DSKWOR1->Active());
  EXPECT_EQ(Worker()->State(), dsEdit);
  EXPECT_EQ(window->sdbgW->InplaceEditor()->text(), U(u"مريم"));

  Worker()->BeforePost = nullptr;
  ChooseFile(Temp("older/DSKWOR0592.DBF"));
  EXPECT_TRUE(window->DSKWOR0->Active());
  window.reset();
  EXPECT_EQ(TStoredTable::Read(Temp(kWorkerFile)).Field(2, "DSW_FNAME"),
            StoredForm(U(u"مريم"), 60));
}

// A header edit is written without leaving the window: by Enter on the row's last cell and by
// going on to another control.
TEST_F(EditTest, HeaderEditIsWrittenByEnterOnTheLastCellAndByLeavingTheGrid) {
  QApplication::setActiveWindow(window.get());
  TDBGrid& grid = *window->sdbgK;
  grid.setFocus();
  GoToCell(grid, 1, "MON_PYM");
  TypeIntoGrid(grid, "007");
  Press(grid, Qt::Key_Return);
  EXPECT_EQ(Header()->State(), dsBrowse);
  EXPECT_EQ(TStoredTable::Read(Temp(kHeaderFile)).Field(1, "MON_PYM"), "007");

  GoToCell(grid, 1, "DSK_LISTNO");
  TypeIntoGrid(grid, "000000000009");
  window->sdbgW->setFocus();
  EXPECT_EQ(Header()->State(), dsBrowse);
  EXPECT_EQ(TStoredTable::Read(Temp(kHeaderFile)).Field(1, "DSK_LISTNO"), "000000000009");
}

TEST_F(EditTest, StatusLineShowsTheCurrentWorker) {
  TDBGrid& grid = *window->sdbgW;
  EXPECT_EQ(window->pRecCount->text(), Position(1, 36));
  for (int i = 0; i < 4; ++i) Press(grid, Qt::Key_Down);
  EXPECT_EQ(window->pRecCount->text(), Position(5, 36));
  // While a row is edited the line keeps its text.
  grid.SetSelectedIndex(ColumnOf(grid, "DSW_FNAME"));
  TypeIntoGrid(grid, U(u"علي"));
  EXPECT_EQ(window->pRecCount->text(), Position(5, 36));
  Press(grid, Qt::Key_Escape);
  Press(grid, Qt::Key_Escape);
  Press(grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(window->pRecCount->text(), Position(36, 36));
  ChooseFile(Temp("older/DSKKAR0592.DBF"));
  EXPECT_EQ(window->pRecCount->text(), Position(1, 24));
}

}  // namespace
