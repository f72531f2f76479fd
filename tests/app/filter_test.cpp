// The worker filter as the top panel drives it: field, operator and value against the rows of
// the newer sample list, the operator lists of text and number columns, numbers out of range,
// "between" with one or two bounds, and the status line while rows are hidden.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <set>

#include "codec/win1256.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/qt_text.h"
#include "tests/app/editor_fixture.h"

namespace {

const QStringList kTextOperators = {"=", U(u"شروع شود با"), U(u"حاوي"), "<>"};
const QStringList kNumberOperators = {"=", ">", "<", ">=", "<=", "<>", U(u"بين")};

// A worker row as the grid shows it.
struct TRow {
  int RecNo;
  QString Id1, FirstName, Surname, LeftOn;
  int Days;
  QString Total;
};

class FilterTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    CopySamples();
    ChooseFile(Temp("newer/DSKWOR0593.DBF"));
    all = Rows();
    ASSERT_EQ(all.size(), 36u);
  }

  // The rows the worker dataset lets through, in order.
  std::vector<TRow> Rows() {
    std::vector<TRow> rows;
    TDataSet* worker = Worker();
    auto text = [worker](const char* name) {
      return DisplayToQString(worker->FieldByName(name)->Text());
    };
    for (worker->First(); !worker->Eof(); worker->Next())
      rows.push_back({worker->RecNo(), text("DSW_ID1"), text("DSW_FNAME"), text("DSW_LNAME"),
                      text("DSW_EDATE"), text("DSW_DD").toInt(), text("DSW_TOTL")});
    worker->First();
    return rows;
  }

  std::vector<int> RecNos(const std::vector<TRow>& rows,
                          const std::function<bool(const TRow&)>& wanted = nullptr) {
    std::vector<int> numbers;
    for (const TRow& row : rows)
      if (!wanted || wanted(row)) numbers.push_back(row.RecNo);
    return numbers;
  }

  void Filter(const QString& field, const QString& op, const QString& value) {
    ChooseFilterField(field);
    ChooseOperator(op);
    TypeValue(value);
  }

  std::vector<TRow> all;
};

TEST_F(FilterTest, ConditionsSelectTheMatchingWorkers) {
  const QString id1 = all[4].Id1;
  struct TCase {
    QString Field, Op, Value;
    std::function<bool(const TRow&)> Wanted;
  } cases[] = {
      {U(u"شماره بيمه"), "=", id1, [&](const TRow& r) { return r.Id1 == id1; }},
      {U(u"شماره بيمه"), "<>", id1, [&](const TRow& r) { return r.Id1 != id1; }},
      {U(u"نام"), U(u"شروع شود با"), U(u"مه"),
       [](const TRow& r) { return r.FirstName.startsWith(U(u"مه")); }},
      {U(u"نام"), U(u"شروع شود با"), U(u"م"),
       [](const TRow& r) { return r.FirstName.startsWith(U(u"م")); }},
      {U(u"شماره بيمه"), U(u"حاوي"), "42", [](const TRow& r) { return r.Id1.contains("42"); }},
      {U(u"كاركرد"), ">", "29", [](const TRow& r) { return r.Days > 29; }},
      {U(u"كاركرد"), "<=", "15", [](const TRow& r) { return r.Days <= 15; }},
      {U(u"كاركرد"), "<>", "31", [](const TRow& r) { return r.Days != 31; }},
      // An empty field and a filled one.
      {U(u"ترك كار"), "=", "~", [](const TRow& r) { return r.LeftOn.isEmpty(); }},
      {U(u"ترك كار"), "<>", "~", [](const TRow& r) { return !r.LeftOn.isEmpty(); }},
      {U(u"ترك كار"), U(u"حاوي"), "~", nullptr},
      // Keheh and Farsi yeh as a Persian keyboard types them match the stored kaf and yeh.
      {U(u"نام خانوادگي"), U(u"حاوي"), U(u"ک"),
       [](const TRow& r) { return r.Surname.contains(U(u"ك")); }},
      {U(u"نام خانوادگي"), U(u"شروع شود با"), U(u"کاظمی"),
       [](const TRow& r) { return r.Surname.startsWith(U(u"كاظمي")); }},
      // Between two bounds, and with one value as both.
      {U(u"كاركرد"), U(u"بين"), "10 20", [](const TRow& r) { return r.Days >= 10 && r.Days <= 20; }},
      {U(u"كاركرد"), U(u"بين"), "28", [](const TRow& r) { return r.Days == 28; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE((c.Field + " " + c.Op + " " + c.Value).toStdString());
    Filter(c.Field, c.Op, c.Value);
    const std::vector<int> expected = RecNos(all, c.Wanted);
    if (c.Wanted) {  // the case must tell rows apart
      EXPECT_FALSE(expected.empty());
      EXPECT_LT(expected.size(), all.size());
    }
    EXPECT_TRUE(Worker()->Filtered());
    EXPECT_EQ(RecNos(Rows()), expected);
  }
}

TEST_F(FilterTest, ClearingTheValueShowsEveryWorker) {
  Filter(U(u"كاركرد"), ">", "29");
  ASSERT_LT(Rows().size(), all.size());
  window->cbValue->selectAll();
  QTest::keyClick(window->cbValue, Qt::Key_Backspace);
  EXPECT_EQ(window->cbValue->text(), "");
  EXPECT_FALSE(Worker()->Filtered());
  EXPECT_EQ(RecNos(Rows()), RecNos(all));
  // Blanks alone are no value either.
  TypeValue("   ");
  EXPECT_FALSE(Worker()->Filtered());
}

TEST_F(FilterTest, OperatorListFollowsTheFieldType) {
  EXPECT_EQ(Operators(), kTextOperators);  // the insurance number, chosen on opening
  ChooseFilterField(U(u"كاركرد"));
  EXPECT_EQ(Operators(), kNumberOperators);
  ChooseOperator(">");
  ChooseFilterField(U(u"نام"));
  EXPECT_EQ(Operators(), kTextOperators);
  EXPECT_EQ(window->cbOpr->currentText(), "=");

  // Text typed into the chooser that names no column changes neither the list nor the filter.
  ChooseFilterField(U(u"كاركرد"));
  ChooseOperator(">");
  TypeValue("29");
  window->cbField->setEditText("DSW_DD");
  EXPECT_EQ(Operators(), kNumberOperators);
  EXPECT_EQ(window->cbOpr->currentText(), ">");
  EXPECT_TRUE(Worker()->Filtered());
}

// Amounts are the twelve-digit numbers they are, beyond 32 bits too; a value the column cannot
// hold is refused in Persian and matches no row, never read as some other number.
TEST_F(FilterTest, AmountsCompareAsTwelveDigitNumbers) {
  TDataSet* worker = Worker();
  worker->First();
  worker->MoveBy(2);
  worker->Edit();
  worker->FieldByName("DSW_TOTL")->SetAsString("3000000001");
  worker->Post();
  const int large = worker->RecNo();
  const QString title = U(u"جمع دستمزد و مزاياي ماهانه مشمول و غير مشمول");
  auto only = [&](bool wanted) {
    return RecNos(all, [&](const TRow& r) { return (r.RecNo == large) == wanted; });
  };
  const struct {
    const char* Operator;
    const char* Value;
    std::vector<int> Expected;
  } cases[] = {
      {">", "2147483648", only(true)},  {"<", "2500000000", only(false)},
      {"=", "3000000001", only(true)},  {">", "3000000001", {}},
      {">=", "-5", RecNos(all, [](const TRow&) { return true; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Operator) + " " + c.Value);
    Filter(title, c.Operator, c.Value);
    EXPECT_EQ(RecNos(Rows()), c.Expected);
  }

  for (const char* refused : {"3990037382", "12x", "100"}) {
    SCOPED_TRACE(refused);
    Filter(U(u"كاركرد"), "=", refused);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(window->pRecCount->text(),
              U(u"«") + refused + U(u"» در ستون «كاركرد» جا نمي گيرد: اين ستون عدد درستي تا 2 رقم دارد؛ هيچ رديفي نشان داده نمي شود."));
  }
}

// A value with a character no list can hold (a Spanish ñ, an emoji) matches
// no row, and the status line says which character it is; the filter does not switch off.
TEST_F(FilterTest, ValueWithACharacterNoListHoldsMatchesNoRow) {
  for (const QString& value : {QString::fromUtf8("Mu\u00f1oz"), QString::fromUtf8("\U0001F600")}) {
    SCOPED_TRACE(value.toStdString());
    ChooseFilterField(U(u"نام"));
    ChooseOperator(U(u"حاوي"));
    window->cbValue->setText(value);  // as pasted
    EXPECT_TRUE(Worker()->Filtered());
    EXPECT_EQ(RowsShown(*window->sdbgW), 0);
    const QString missing = value.startsWith('M') ? QString::fromUtf8("\u00f1") : value;
    EXPECT_EQ(window->pRecCount->text(),
              U(u"حرف «") + missing + U(u"» در فايل ليست نوشته نمي شود؛ هيچ رديفي با اين مقدار پيدا نمي شود."));
    EXPECT_TRUE(Rows().empty());
  }
  TypeValue(U(u"م"));
  EXPECT_FALSE(Rows().empty());
}

// The status line keeps the table's record count and shows the physical number of the row.
TEST_F(FilterTest, StatusLineCountsEveryRecordWhileFiltered) {
  EXPECT_EQ(window->pRecCount->text(), U(u"     1 از 36"));
  Filter(U(u"كاركرد"), "<", "29");
  const std::vector<int> shown = RecNos(Rows());
  ASSERT_GE(shown.size(), 2u);
  // ... and how many rows the filter shows.
  const QString count = U(u"     فيلتر: ") + QString::number(shown.size()) + U(u" رديف");
  EXPECT_EQ(window->pRecCount->text(), QString("     %1").arg(shown[0]) + U(u" از ") + "36" + count);
  Press(*window->sdbgW, Qt::Key_Down);
  EXPECT_EQ(window->pRecCount->text(), QString("     %1").arg(shown[1]) + U(u" از ") + "36" + count);
}

// A posted edit counts at once: the row it leaves or joins the filter's rows.
TEST_F(FilterTest, FilterCountFollowsAPostedEdit) {
  Filter(U(u"كاركرد"), ">", "29");
  const std::size_t before = Rows().size();
  Worker()->First();
  Worker()->Edit();
  Worker()->FieldByName("DSW_DD")->SetAsString("1");
  Worker()->Post();
  EXPECT_TRUE(window->pRecCount->text().endsWith(U(u"فيلتر: ") + QString::number(before - 1) + U(u" رديف")))
      << window->pRecCount->text().toStdString();
}

// A large list is filtered once typing pauses, away from the window: the grid keeps the last
// result until the new one is read, and only the last value typed is applied.
TEST_F(FilterTest, LargeListIsFilteredWhenTypingPauses) {
  window->BackgroundFilterFrom = 0;  // the sample list counts as large
  ChooseFilterField(U(u"كاركرد"));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window->FilterPending(); }));
  ChooseOperator(">");
  TypeValue("2");
  TypeValue("29");
  EXPECT_TRUE(window->FilterPending());
  EXPECT_FALSE(Worker()->Filtered());
  EXPECT_EQ(Rows().size(), all.size());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window->FilterPending(); }));
  EXPECT_TRUE(Worker()->Filtered());
  EXPECT_EQ(RecNos(Rows()), RecNos(all, [](const TRow& r) { return r.Days > 29; }));
  EXPECT_TRUE(window->pRecCount->text().endsWith(
      U(u"فيلتر: ") + QString::number(RecNos(all, [](const TRow& r) { return r.Days > 29; }).size()) +
      U(u" رديف")));
  // Clearing the value shows every row at once.
  window->cbValue->clear();
  EXPECT_FALSE(window->FilterPending());
  EXPECT_EQ(Rows().size(), all.size());
}

}  // namespace
