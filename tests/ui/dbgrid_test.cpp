// The data grid over an in-memory dataset: columns and titles, cell text through the field
// text events, in-place editing and the grid's editing keys, the key-down event, deleting,
// right-to-left columns, and scrolling a large table without reading all of it.
#include "platform/ui/dbgrid.h"

#include <QHeaderView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "codec/win1256.h"
#include "platform/db/datasource.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/numeric_input.h"
#include "tests/db/memdataset.h"
#include "tests/ui/test_application.h"

namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Counts the records the framework reads, to show that scrolling reads only a window.
class TCountingDataSet : public TMemDataSet {
public:
  using TMemDataSet::TMemDataSet;
  int Reads = 0;

protected:
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override {
    ++Reads;
    return TMemDataSet::GetRecord(buffer, mode, doCheck);
  }
};

// A people table (NAME string 10, AGE integer, CITY string 8) with persistent fields whose
// display labels are Persian, shown in a grid of 200 x 300 pixels.
class DBGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApplication().SetBiDiMode(bdLeftToRight);
    TestApplication().SetMessageBoxProc(
        [this](const QString& text, const QString&) { errors << text; });
    MakeTable(5);
  }
  void TearDown() override {
    grid.reset();
    source.reset();
    ds.reset();
    TestApplication().SetMessageBoxProc(nullptr);
  }

  void MakeTable(int rows) {
    grid.reset();
    source.reset();
    ds = std::make_unique<TCountingDataSet>(
        std::vector<TMemColumn>{{"NAME", ftString, 10}, {"AGE", ftInteger}, {"CITY", ftString, 8}},
        "People");
    for (int i = 1; i <= rows; ++i) {
      ds->AddRow({"P" + std::to_string(i), 19 + i, i % 2 ? "Tehran" : "Shiraz"});
    }
    name = ds->Fields().Add(std::make_unique<TStringField>("NAME", 10));
    name->SetDisplayLabel(Utf8ToWin1256("نام"));
    age = ds->Fields().Add(std::make_unique<TIntegerField>("AGE"));
    age->SetDisplayLabel(Utf8ToWin1256("سن"));
    city = ds->Fields().Add(std::make_unique<TStringField>("CITY", 8));
    source = std::make_unique<TDataSource>();
    source->SetDataSet(ds.get());
    grid = std::make_unique<TDBGrid>();
    grid->resize(300, 200);
    grid->show();
    grid->SetDataSource(source.get());
    ds->Open();
  }

  QString Cell(int row, int column) const {
    return grid->View()->model()->index(row, column).data().toString();
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = grid->EditorMode() ? static_cast<QWidget*>(grid->InplaceEditor())
                                         : static_cast<QWidget*>(grid->View());
    QTest::keyClick(target, key, modifiers);
  }
  // Types each character as a key press carrying it, as a keyboard of its script does.
  void Type(const QString& text) {
    for (QChar c : text) {
      QWidget* target = grid->EditorMode() ? static_cast<QWidget*>(grid->InplaceEditor())
                                           : static_cast<QWidget*>(grid->View());
      QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
      QApplication::sendEvent(target, &press);
    }
  }
  std::string Stored(int row, const char* field) {
    TBookmark mark = ds->GetBookmark();
    ds->First();
    ds->MoveBy(row);
    std::string value = ds->FieldByName(field)->AsString();
    ds->GotoBookmark(mark);
    return value;
  }

  std::unique_ptr<TCountingDataSet> ds;
  std::unique_ptr<TDataSource> source;
  std::unique_ptr<TDBGrid> grid;
  TField *name = nullptr, *age = nullptr, *city = nullptr;
  QStringList errors;
};

TEST_F(DBGridTest, DefaultColumnsShowVisibleFieldsWithTheirLabels) {
  QAbstractItemModel* model = grid->View()->model();
  ASSERT_EQ(grid->Columns().Count(), 3);
  EXPECT_EQ(grid->Columns().State(), csDefault);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QString::fromUtf16(u"نام"));
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "CITY");
  EXPECT_EQ(Cell(1, 0), "P2");
  EXPECT_EQ(Cell(1, 1), "21");

  ds->Close();
  city->Visible = false;
  ds->Open();
  EXPECT_EQ(grid->Columns().Count(), 2);
}

TEST_F(DBGridTest, OwnColumnsKeepWidthsAndVisibility) {
  grid->Columns().Add()->SetFieldName("CITY");
  TColumn* ageColumn = grid->Columns().Add();
  ageColumn->SetFieldName("AGE");
  ageColumn->SetWidth(77);
  TColumn* nameColumn = grid->Columns().Add();
  nameColumn->SetFieldName("NAME");
  EXPECT_EQ(grid->Columns().State(), csCustomized);
  EXPECT_EQ(Cell(0, 0), "Tehran");
  EXPECT_EQ(grid->View()->columnWidth(1), 77);

  ageColumn->SetVisible(false);
  EXPECT_TRUE(grid->View()->isColumnHidden(1));
  // Closing and reopening keeps own columns and binds them again.
  ds->Close();
  EXPECT_EQ(ageColumn->Field(), nullptr);
  ds->Open();
  EXPECT_EQ(grid->Columns().Count(), 3);
  EXPECT_EQ(ageColumn->Field(), age);
  EXPECT_TRUE(grid->View()->isColumnHidden(1));
  EXPECT_EQ(nameColumn->TitleCaption(), name->DisplayLabel());
}

TEST_F(DBGridTest, OwnColumnsFollowTheSourceToAnotherDataSet) {
  TColumn* nameColumn = grid->Columns().Add();
  nameColumn->SetFieldName("NAME");
  TColumn* extra = grid->Columns().Add();
  extra->SetFieldName("EXTRA");  // a field only the other dataset has
  EXPECT_EQ(extra->Field(), nullptr);

  TMemDataSet other({{"NAME", ftString, 10}, {"EXTRA", ftString, 4}}, "Other");
  other.AddRow({"O1", "x"});
  ds->Close();
  extra->SetVisible(false);  // set while closed, as a window does before opening
  source->SetDataSet(&other);
  other.Open();
  EXPECT_EQ(nameColumn->Field(), other.FieldByName("NAME"));
  EXPECT_EQ(extra->Field(), other.FieldByName("EXTRA"));
  EXPECT_TRUE(grid->View()->isColumnHidden(1));
  EXPECT_EQ(Cell(0, 0), "O1");
  other.Close();
  source->SetDataSet(ds.get());
}

TEST_F(DBGridTest, CellTextComesFromGetTextAndEditsGoThroughSetText) {
  std::vector<std::string> setTexts;
  name->OnGetText = [](TField* f, std::string& text, bool) { text = "<" + f->AsString() + ">"; };
  name->OnSetText = [&](TField* f, const std::string& text) {
    setTexts.push_back(text);
    f->SetAsString(text + "!");
  };
  grid->View()->viewport()->update();
  EXPECT_EQ(Cell(0, 0), "<P1>");

  Type("Ali");
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditor()->text(), "Ali");
  EXPECT_EQ(ds->State(), dsEdit);
  Press(Qt::Key_Down);  // leaving the changed row posts it
  EXPECT_EQ(setTexts, std::vector<std::string>{"Ali"});
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->PostCalls, 1);
  EXPECT_EQ(Stored(0, "NAME"), "Ali!");
  EXPECT_EQ(Cell(0, 0), "<Ali!>");
}

TEST_F(DBGridTest, EditorStartsWithTheEditTextAndIsLimitedToTheFieldSize) {
  name->OnGetText = [](TField* f, std::string& text, bool display) {
    text = (display ? "D:" : "E:") + f->AsString();
  };
  Press(Qt::Key_F2);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->InplaceEditor()->text(), "E:P1");
  EXPECT_EQ(grid->InplaceEditor()->maxLength(), 10);
  EXPECT_EQ(ds->State(), dsBrowse);  // showing the editor does not edit yet
}

// Entering edit state reloaded the editor and selected all of its text, so the first key
// replaced the whole cell: Backspace at the end of "abc" emptied it instead of leaving "ab".
TEST_F(DBGridTest, FirstKeyOfAnEditActsAtTheCaret) {
  struct TCase {
    const char* name;
    int caret;
    Qt::Key key;        // pressed, or Qt::Key_unknown to type `typed`
    const char* typed;
    const char* edited;
  };
  const TCase cases[] = {
      {"Backspace at the end", 3, Qt::Key_Backspace, "", "ab"},
      {"Delete at the start", 0, Qt::Key_Delete, "", "bc"},
      {"a letter in the middle", 1, Qt::Key_unknown, "X", "aXbc"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTable(5);
    ds->Edit();
    name->SetAsString("abc");
    ds->Post();
    Press(Qt::Key_F2);
    ASSERT_EQ(grid->InplaceEditor()->text(), "abc");
    grid->InplaceEditor()->setCursorPosition(c.caret);
    if (c.key != Qt::Key_unknown) Press(c.key);
    else Type(c.typed);
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(grid->InplaceEditor()->text(), c.edited);
    Press(Qt::Key_Down);
    EXPECT_EQ(Stored(0, "NAME"), c.edited);
  }
}

// A value that changes as the record enters edit state (re-read with another user's change)
// is shown in the editor, and the key that started the edit does not act on it unseen.
TEST_F(DBGridTest, ValueChangedOnEnteringEditStateIsShownBeforeAnyKeyActs) {
  ds->AfterEdit = [this](TDataSet*) { name->SetAsString("xyz"); };
  Press(Qt::Key_F2);
  grid->InplaceEditor()->end(false);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(grid->InplaceEditor()->text(), "xyz");
  grid->InplaceEditor()->end(false);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(grid->InplaceEditor()->text(), "xy");
  Press(Qt::Key_Down);
  EXPECT_EQ(Stored(0, "NAME"), "xy");
}

// The editor's length limit was set before its text, so a display text longer than its field
// (stored bytes a get-text handler decodes into more letters) was cut when the editor opened,
// and changing one letter then lost the cut-off end on post.
TEST_F(DBGridTest, EditorTakesATextLongerThanItsFieldWhole) {
  // Each stored "&" shows as "and", as a decoder may turn one byte into several letters.
  name->OnGetText = [](TField* f, std::string& text, bool) {
    text = ReplaceAll(f->AsString(), "&", "and");
  };
  name->OnSetText = [](TField* f, const std::string& text) {
    f->SetAsString(ReplaceAll(text, "and", "&"));
  };
  ds->Edit();
  name->SetAsString("1&2&3&4&5&");
  ds->Post();
  Press(Qt::Key_F2);
  QLineEdit* editor = grid->InplaceEditor();
  EXPECT_EQ(editor->text(), "1and2and3and4and5and");
  editor->home(false);
  Press(Qt::Key_Delete);
  Type("9");
  editor->end(false);
  Type("x");  // the text may change within its length, not grow
  EXPECT_EQ(editor->text(), "9and2and3and4and5and");
  Press(Qt::Key_Down);
  EXPECT_EQ(Stored(0, "NAME"), "9&2&3&4&5&");

  // A text within the field's size still stops growing at it.
  grid->SetSelectedIndex(2);
  Type("Kermanshah");
  EXPECT_EQ(grid->InplaceEditor()->text(), "Kermansh");
}

TEST_F(DBGridTest, TabMovesBetweenVisibleCellsAndWrapsToTheNextRow) {
  grid->Columns().Add()->SetFieldName("NAME");
  grid->Columns().Add()->SetFieldName("AGE");
  grid->Columns().Add()->SetFieldName("CITY");
  grid->Columns()[1]->SetVisible(false);
  Press(Qt::Key_Tab);
  EXPECT_EQ(grid->SelectedIndex(), 2);
  Press(Qt::Key_Tab);
  EXPECT_EQ(grid->SelectedIndex(), 0);
  EXPECT_EQ(ds->RecNo(), 2);
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(grid->SelectedIndex(), 2);
  EXPECT_EQ(ds->RecNo(), 1);

  // The text typed into a cell reaches its field when Tab leaves the cell.
  Press(Qt::Key_Home);
  Type("Zed");
  Press(Qt::Key_Tab);
  EXPECT_EQ(grid->SelectedIndex(), 2);
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(name->AsString(), "Zed");
}

TEST_F(DBGridTest, InsertAndAppendedRowsAreDroppedWhenLeftUnchanged) {
  ds->MoveBy(1);
  Press(Qt::Key_Insert);
  EXPECT_EQ(ds->State(), dsInsert);
  Press(Qt::Key_Down);  // an untouched inserted row is dropped
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RowCount(), 5);

  ds->Last();
  Press(Qt::Key_Down);  // past the last row: a new row
  EXPECT_EQ(ds->State(), dsInsert);
  Press(Qt::Key_Down);  // still untouched at the end: nothing
  EXPECT_EQ(ds->State(), dsInsert);
  Press(Qt::Key_Up);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RowCount(), 5);
  EXPECT_EQ(name->AsString(), "P5");

  Press(Qt::Key_Down);
  Type("P6");
  Press(Qt::Key_Up);  // a changed new row is posted
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RowCount(), 6);
  EXPECT_EQ(Stored(5, "NAME"), "P6");
}

// Leaving the grid writes what was typed (a new row or a changed one): the user has gone on to
// something else, and an edit left pending would be written only by some later move, or lost.
TEST_F(DBGridTest, LeavingTheGridPostsTypedRowsAndDropsUntouchedNewOnes) {
  struct TCase {
    const char* name;
    TDBGridOptions options;
    Qt::Key start;  // Insert: a new row; F2: the current row
    const char* typed;
    TDataSetState after;
    int rows;
  };
  const TCase cases[] = {
      {"untouched", DefaultDBGridOptions, Qt::Key_Insert, "", dsBrowse, 5},
      {"untouched, no cancel on exit", DefaultDBGridOptions & ~dgCancelOnExit, Qt::Key_Insert, "",
       dsInsert, 5},
      {"typed new row", DefaultDBGridOptions, Qt::Key_Insert, "New", dsBrowse, 6},
      {"typed into a row", DefaultDBGridOptions, Qt::Key_F2, "New", dsBrowse, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTable(5);
    grid->SetOptions(c.options);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(grid.get());
    auto* other = new QLineEdit(&window);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    grid->setFocus();
    Press(c.start);
    Type(c.typed);
    other->setFocus();
    EXPECT_EQ(ds->State(), c.after);
    EXPECT_FALSE(grid->EditorMode());
    if (*c.typed) {
      EXPECT_EQ(name->AsString(), c.typed);
    }
    EXPECT_EQ(ds->RowCount(), c.rows);
    grid->setParent(nullptr);
  }
}

// Enter on a row's last cell writes the row; on any other cell it only closes the editor.
TEST_F(DBGridTest, EnterOnTheLastCellPostsTheRow) {
  grid->SetSelectedIndex(0);
  Type("Q1");
  Press(Qt::Key_Return);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(ds->State(), dsEdit);
  grid->SetSelectedIndex(2);
  Type("Yazd");
  Press(Qt::Key_Return);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(Stored(0, "NAME"), "Q1");
  EXPECT_EQ(Stored(0, "CITY"), "Yazd");
  EXPECT_EQ(ds->RecNo(), 1);

  // A new row nothing was typed into is dropped, not written empty.
  ds->Last();
  Press(Qt::Key_Down);
  ASSERT_EQ(ds->State(), dsInsert);
  Press(Qt::Key_Return);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RowCount(), 5);
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DBGridTest, AppendRefusedByBeforeInsertIsSilent) {
  ds->BeforeInsert = [](TDataSet*) { Abort(); };
  ds->Last();
  Press(Qt::Key_Down);
  Press(Qt::Key_Insert);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecNo(), 5);
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DBGridTest, EscapeUndoesTheCellThenTheRecord) {
  Type("X");
  Press(Qt::Key_Escape);  // the typed text goes, the record stays in edit
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(Cell(0, 0), "P1");

  Type("Y");
  Press(Qt::Key_Tab);  // into the field
  EXPECT_EQ(name->AsString(), "Y");
  Press(Qt::Key_Escape);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(name->AsString(), "P1");
  EXPECT_EQ(ds->PostCalls, 0);
}

TEST_F(DBGridTest, CtrlDeleteDeletesAfterConfirmation) {
  struct TCase {
    const char* name;
    TDBGridOptions options;
    bool answer;
    int asked, rowsLeft;
  };
  const TCase cases[] = {
      {"confirmed", DefaultDBGridOptions, true, 1, 4},
      {"refused", DefaultDBGridOptions, false, 1, 5},
      {"without confirmation", DefaultDBGridOptions & ~dgConfirmDelete, false, 0, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeTable(5);
    grid->SetOptions(c.options);
    int asked = 0;
    grid->ConfirmDelete = [&](TDBGrid&, const QString& question) {
      ++asked;
      EXPECT_EQ(question, "Delete record?");
      return c.answer;
    };
    Press(Qt::Key_Delete);  // without Ctrl the grid deletes nothing
    Press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(ds->RowCount(), c.rowsLeft);
  }
}

TEST_F(DBGridTest, KeyDownRunsFirstAndCanSwallowTheKey) {
  std::vector<std::pair<uint16_t, TShiftState>> seen;
  int recNoSeen = 0;
  grid->OnKeyDown = [&](TDBGrid* sender, uint16_t& key, TShiftState shift) {
    EXPECT_EQ(sender, grid.get());
    if (key >= 0x10 && key <= 0x12) return;  // Shift, Ctrl and Alt themselves
    seen.emplace_back(key, shift);
    recNoSeen = ds->RecNo();
    if (key == VK_DELETE && (shift & ssCtrl)) key = 0;
  };
  int asked = 0;
  grid->ConfirmDelete = [&](TDBGrid&, const QString&) { return ++asked, true; };

  Press(Qt::Key_Down);
  EXPECT_EQ(recNoSeen, 1);  // before the grid moved
  EXPECT_EQ(ds->RecNo(), 2);
  Press(Qt::Key_Delete, Qt::ControlModifier);
  Press(Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
  Type("Q");  // a cell editor passes its keys to the event too
  Press(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(ds->RowCount(), 5);
  EXPECT_EQ(seen, (std::vector<std::pair<uint16_t, TShiftState>>{
                      {VK_DOWN, 0}, {VK_DELETE, ssCtrl}, {VK_DELETE, ssCtrl | ssShift},
                      {uint16_t('Q'), 0}, {VK_DELETE, ssCtrl}}));
}

TEST_F(DBGridTest, FailedPostIsShownAndKeepsTheEdit) {
  ds->BeforePost = [](TDataSet*) { throw Exception("Record locked."); };
  grid->SetSelectedIndex(1);
  Type("45");
  Press(Qt::Key_Down);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0], "Record locked.");
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(grid->InplaceEditor()->text(), "45");
  ds->BeforePost = nullptr;
  ds->Cancel();

  // A text the field cannot take names the field by its display label.
  ds->Edit();
  try {
    age->SetText("abc");
    ADD_FAILURE() << "taken";
  } catch (const std::exception& error) {
    EXPECT_EQ(QString::fromStdString(Win1256ToUtf8(error.what())),
              QString::fromUtf16(u"'abc' is not a valid integer value for field 'سن'"));
  }
}

// A numeric cell takes, key by key, only what its field can hold; Persian and Arabic-Indic
// digits are typed as ASCII ones. A refused key neither changes the cell nor starts an edit.
TEST_F(DBGridTest, NumericCellsTakeOnlyWhatTheFieldHolds) {
  age->SetDisplayWidth(3);
  struct TCase {
    const char* name;
    QString typed;
    QString shown;  // "" when no edit may start
  } cases[] = {
      {"letters", "a1b2", "12"},
      {"a letter first", "x", ""},
      {"Persian digits", QString::fromUtf16(u"\u06F4\u06F5"), "45"},
      {"Arabic-Indic digits", QString::fromUtf16(u"\u0663\u0669"), "39"},
      {"one sign, in front", "-5-+", "-5"},
      {"no point in a whole number", "1.5", "15"},
      {"no wider than the field", "12345", "123"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    grid->SetSelectedIndex(1);
    Type(c.typed);
    if (c.shown.isEmpty()) {
      EXPECT_FALSE(grid->EditorMode());
      EXPECT_EQ(ds->State(), dsBrowse);
      continue;
    }
    EXPECT_EQ(grid->InplaceEditor()->text(), c.shown);
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    ASSERT_EQ(ds->State(), dsBrowse);
  }
  // Pasted text is held to the same rules; text cells take any digit as typed.
  grid->SetSelectedIndex(1);
  Press(Qt::Key_F2);
  grid->InplaceEditor()->clear();
  grid->InplaceEditor()->insert("9z");
  EXPECT_EQ(grid->InplaceEditor()->text(), "");
  Press(Qt::Key_Escape);
  Press(Qt::Key_Escape);
  grid->SetSelectedIndex(0);
  Type(QString::fromUtf16(u"\u06F4"));
  EXPECT_EQ(grid->InplaceEditor()->text(), QString::fromUtf16(u"\u06F4"));
  EXPECT_TRUE(errors.isEmpty());
}

TEST(NumberField, DecimalPointOnlyWhereTheFieldHasDecimals) {
  TFloatField amount("AMOUNT");
  amount.SetDisplayWidth(6);
  TIntegerField count("COUNT");
  struct TCase {
    const TField* field;
    const char* text;
    bool fits;
  } cases[] = {
      {&amount, "-12.5", true}, {&amount, "1.2.3", false}, {&amount, ".", true},
      {&amount, "1234567", false}, {&count, "12.", false}, {&count, "+12", true},
      {&count, "", true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FitsNumberField(*c.field, c.text), c.fits) << c.field->FieldName() << " " << c.text;
}

TEST_F(DBGridTest, PersianTextCrossesAsWindows1256) {
  ds->Edit();
  name->SetAsString(Utf8ToWin1256("علي"));
  ds->Post();
  // Shown with the Farsi yeh a Persian keyboard types.
  EXPECT_EQ(Cell(0, 0), QString::fromUtf16(u"علی"));

  Press(Qt::Key_F2);
  grid->InplaceEditor()->clear();
  Type(QString::fromUtf16(u"رضا"));
  Press(Qt::Key_Down);
  EXPECT_EQ(Stored(0, "NAME"), Utf8ToWin1256("رضا"));

  // A character Windows-1256 cannot hold is refused with a message that reads right in the
  // error display; nothing is stored.
  Press(Qt::Key_Up);
  Press(Qt::Key_F2);
  grid->InplaceEditor()->clear();
  Type(QString::fromUtf16(u"\u06C0"));
  Press(Qt::Key_Down);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0], "Character U+06C0 has no Windows-1256 code");
  EXPECT_EQ(ds->State(), dsEdit);
  Press(Qt::Key_Escape);
  Press(Qt::Key_Escape);
  EXPECT_EQ(Stored(0, "NAME"), Utf8ToWin1256("رضا"));
}

TEST_F(DBGridTest, RightToLeftGridMirrorsColumnsAndArrowKeys) {
  grid->setLayoutDirection(Qt::RightToLeft);
  QTableView* view = grid->View();
  const QRect first = view->visualRect(view->model()->index(0, 0));
  const QRect second = view->visualRect(view->model()->index(0, 1));
  EXPECT_GT(first.left(), second.left());
  Press(Qt::Key_Left);
  EXPECT_EQ(grid->SelectedIndex(), 1);
  Press(Qt::Key_Right);
  EXPECT_EQ(grid->SelectedIndex(), 0);
}

TEST_F(DBGridTest, LargeTableScrollsThroughAWindowOfRecords) {
  MakeTable(100000);
  const int rows = grid->VisibleRowCount();
  EXPECT_EQ(grid->View()->model()->rowCount(), rows);
  EXPECT_EQ(grid->ScrollBar()->maximum(), 99999);

  ds->Reads = 0;
  Press(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(ds->RecNo(), 100000);
  EXPECT_EQ(grid->ScrollBar()->value(), 99999);
  EXPECT_EQ(Cell(rows - 1, 0), "P100000");
  EXPECT_LE(ds->Reads, 2 * rows + 2);

  ds->Reads = 0;
  Press(Qt::Key_PageUp);
  Press(Qt::Key_Up);
  EXPECT_EQ(ds->RecNo(), 100000 - rows - 1);
  EXPECT_LE(ds->Reads, 2 * rows + 2);

  grid->ScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(grid->ScrollBar()->value(), 0);

  // Letting go of the dragged thumb goes to the record at its place.
  grid->ScrollBar()->setSliderPosition(49999);
  emit grid->ScrollBar()->sliderReleased();
  EXPECT_EQ(ds->RecNo(), 50000);

  // Each wheel notch moves one record.
  QWidget* viewport = grid->View()->viewport();
  QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                    QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &wheel);
  EXPECT_EQ(ds->RecNo(), 50002);
}

}  // namespace
