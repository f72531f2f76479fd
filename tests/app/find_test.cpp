// Find without filtering: Ctrl+F reaches the find box, Enter and F3 move the worker grid to the
// next worker whose national code, insurance number or name holds the text, Persian typed with
// either keheh or kaf and either yeh, among the rows the filter shows; the status line counts
// the matches.
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "app/find_bar.h"
#include "engine/dbf.h"

#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/qt_text.h"
#include "tests/app/editor_fixture.h"

namespace {

class FindTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenNewerSample());
  }

  // The record numbers of the shown workers whose fields hold `text`, read from the grid's
  // dataset with both Persian spellings folded to one.
  std::vector<int> Expected(const QString& text) {
    auto fold = [](QString s) {
      return s.replace(QChar(0x06A9), QChar(0x0643)).replace(QChar(0x06CC), QChar(0x064A)).toUpper();
    };
    std::vector<int> found;
    TDataSet* worker = Worker();
    const TBookmark current = worker->GetBookmark();
    for (worker->First(); !worker->Eof(); worker->Next()) {
      auto field = [worker](const char* name) {
        return DisplayToQString(worker->FieldByName(name)->Text());
      };
      const QString fields[] = {field("PER_NATCOD"), field("DSW_ID1"), field("DSW_FNAME"),
                                field("DSW_LNAME"), field("DSW_FNAME") + " " + field("DSW_LNAME")};
      for (const QString& f : fields)
        if (fold(f).contains(fold(text))) {
          found.push_back(worker->RecNo());
          break;
        }
    }
    worker->GotoBookmark(current);
    return found;
  }

  void Find(const QString& text) {
    Press(*window->sdbgW, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(window->focusWidget(), window->FindBar->eFind);
    window->FindBar->eFind->setText(text);
    QTest::keyClick(window->FindBar->eFind, Qt::Key_Return);
  }

  QString Status(int at, int of) {
    return QString::fromUtf8("     %1 از %2 مورد").arg(at).arg(of);
  }
};

TEST_F(FindTest, EnterAndF3StepThroughTheMatchesAndWrapAround) {
  auto text = [this](const char* name) { return DisplayToQString(Worker()->FieldByName(name)->Text()); };
  const QString natcod = text("PER_NATCOD");
  const QString fullName = text("DSW_FNAME") + " " + text("DSW_LNAME");
  Worker()->MoveBy(6);
  const QString id1 = text("DSW_ID1");
  const QString firstName = text("DSW_FNAME");
  Worker()->First();
  struct TCase {
    QString Text;
  } cases[] = {
      {natcod.mid(2, 5)},        // part of a national code
      {id1},                     // a whole insurance number
      {U(u"کاظمی")},             // typed with keheh and Farsi yeh, stored with kaf and yeh
      {firstName},               // a first name
      {fullName},                // first and last name together
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    const std::vector<int> expected = Expected(c.Text);
    ASSERT_FALSE(expected.empty());
    Find(c.Text);
    for (std::size_t i = 0; i <= expected.size(); ++i) {
      const std::size_t at = i % expected.size();
      EXPECT_EQ(Worker()->RecNo(), expected[at]);
      EXPECT_TRUE(window->pRecCount->text().endsWith(Status(static_cast<int>(at) + 1,
                                                            static_cast<int>(expected.size()))))
          << window->pRecCount->text().toStdString();
      QTest::keyClick(i % 2 ? static_cast<QWidget*>(window->FindBar->eFind) : static_cast<QWidget*>(window->sdbgW->View()), Qt::Key_F3);
    }
  }
}

TEST_F(FindTest, TextNoWorkerHoldsLeavesTheGridWhereItWas) {
  Worker()->MoveBy(3);
  Find("ZZZ");
  EXPECT_EQ(Worker()->RecNo(), 4);
  EXPECT_TRUE(window->pRecCount->text().endsWith(QString::fromUtf8("موردي پيدا نشد")));
  window->FindBar->eFind->clear();
  EXPECT_EQ(window->pRecCount->text(), QString::fromUtf8("     4 از 36"));
}

TEST_F(FindTest, OnlyTheRowsTheFilterShowsAreFound) {
  ChooseFilterField(U(u"كاركرد"));
  ChooseOperator("<");
  TypeValue("29");
  const std::vector<int> expected = Expected(U(u"ي"));
  ASSERT_FALSE(expected.empty());
  Find(U(u"ی"));
  EXPECT_EQ(Worker()->RecNo(), expected[0]);
  EXPECT_TRUE(window->pRecCount->text().endsWith(Status(1, static_cast<int>(expected.size()))));
}

}  // namespace
