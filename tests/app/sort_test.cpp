// Sorting the workers by a column title: ascending, descending, file order; Persian text as a
// Persian dictionary orders it, numbers by value, dates by date; nothing written beside the
// list; an edited key keeps its row in place.
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "app/ordered_dbf.h"
#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/qt_text.h"
#include "tests/app/editor_fixture.h"

namespace fs = std::filesystem;

namespace {

class SortTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenNewerSample());
    listFiles = FilesIn(Temp("newer"));
  }

  static std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  void ClickTitle(const std::string& fieldName) {
    QHeaderView* titles = window->sdbgW->View()->horizontalHeader();
    const int column = ColumnOf(*window->sdbgW, fieldName);
    const QPoint middle(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                        titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, middle);
  }

  // (record number in the file, field text) of every worker, in the grid's order.
  std::vector<std::pair<int, std::string>> Rows(const std::string& fieldName) {
    auto* worker = static_cast<TDbf*>(Worker());
    std::vector<std::pair<int, std::string>> rows;
    for (worker->First(); !worker->Eof(); worker->Next())
      rows.emplace_back(worker->PhysicalRecNo(), worker->FieldByName(fieldName)->AsString());
    return rows;
  }

  std::vector<fs::path> listFiles;
};

TEST_F(SortTest, TitleClicksOrderAscendingThenDescendingThenFileOrder) {
  const auto fileOrder = Rows("DSW_ID1");
  auto ascending = fileOrder;
  std::stable_sort(ascending.begin(), ascending.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  auto descending = fileOrder;
  std::stable_sort(descending.begin(), descending.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  Worker()->MoveBy(4);
  const int current = static_cast<TDbf*>(Worker())->PhysicalRecNo();

  ClickTitle("DSW_ID1");
  EXPECT_EQ(static_cast<TDbf*>(Worker())->PhysicalRecNo(), current);  // the grid stays on it
  EXPECT_EQ(Rows("DSW_ID1"), ascending);
  EXPECT_EQ(FilesIn(Temp("newer")), listFiles);  // nothing beside the list

  ClickTitle("DSW_ID1");
  EXPECT_EQ(Rows("DSW_ID1"), descending);

  ClickTitle("DSW_ID1");
  EXPECT_EQ(Rows("DSW_ID1"), fileOrder);
}

// The stored bytes are in visual order, so ordering them groups words by their last letters.
// Surnames order as read, letter by letter in the Persian alphabet, Arabic kaf and yeh as the
// Persian ones; dates as dates whichever way they are written.
TEST_F(SortTest, PersianTextOrdersAsReadAndDatesAsDates) {
  ChooseFile("");  // the list left, so its file can be changed
  const struct {
    int RecNo;
    const char* Surname;
    const char* Birth;
  } rows[] = {
      {1, "مفرد", "13700101"}, {2, "مجد", "50/06/01"}, {3, "فرد", "67/10/08"},
      {4, "خرد", "13600101"},  {5, "كيا", "13651231"}, {6, "کيان", "13501231"},
  };
  const fs::path worker = Temp("newer/DSKWOR0593.DBF");
  for (const auto& row : rows) {
    SetStoredField(worker, row.RecNo, "DSW_LNAME", DisplayToIranSystem(Utf8ToWin1256(row.Surname)),
                   false);
    SetStoredField(worker, row.RecNo, "DSW_BDATE", row.Birth, false);
  }
  ChooseFile(worker);
  auto placesOf = [&](const std::string& field) {
    std::vector<int> order;
    for (const auto& [recNo, text] : Rows(field))
      if (recNo <= 6) order.push_back(recNo);
    return order;
  };
  ClickTitle("DSW_LNAME");
  EXPECT_EQ(placesOf("DSW_LNAME"), (std::vector<int>{4, 3, 5, 6, 2, 1}));
  ClickTitle("DSW_BDATE");
  EXPECT_EQ(placesOf("DSW_BDATE"), (std::vector<int>{2, 6, 4, 5, 3, 1}));
}

TEST_F(SortTest, NumbersOrderByValueAndTheStatusLineCountsPlaces) {
  ClickTitle("DSW_DD");
  const auto rows = Rows("DSW_DD");
  ASSERT_EQ(rows.size(), 36u);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return std::stoi(a.second) < std::stoi(b.second);
  }));
  Press(*window->sdbgW, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(window->pRecCount->text(), U(u"     36 از 36"));
}

// The clerk correcting a row keeps it in view: the order is the one asked for, not re-read at
// each edit.
TEST_F(SortTest, AnEditedKeyKeepsItsRowInPlace) {
  ClickTitle("DSW_ID1");
  const auto before = Rows("DSW_ID1");
  Worker()->First();
  const int first = static_cast<TDbf*>(Worker())->PhysicalRecNo();
  GoToCell(*window->sdbgW, 1, "DSW_ID1");
  TypeIntoGrid(*window->sdbgW, "99999999");
  Worker()->Post();
  EXPECT_EQ(static_cast<TDbf*>(Worker())->PhysicalRecNo(), first);
  EXPECT_EQ(Worker()->RecNo(), 1);
  auto expected = before;
  expected.front().second = "99999999";
  EXPECT_EQ(Rows("DSW_ID1"), expected);
  ClickTitle("DSW_ID1");  // asked again (descending): the row takes its place
  EXPECT_EQ(Rows("DSW_ID1").front(), std::make_pair(first, std::string("99999999")));
}

TEST_F(SortTest, FilteredRowsKeepTheOrder) {
  ClickTitle("DSW_ID1");
  ChooseFilterField(U(u"كاركرد"));
  ChooseOperator("<");
  TypeValue("29");
  const auto rows = Rows("DSW_ID1");
  ASSERT_GE(rows.size(), 2u);
  ASSERT_LT(rows.size(), 36u);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; }));
  ClickTitle("DSW_ID1");
  ClickTitle("DSW_ID1");  // file order, still filtered
  const auto fileOrder = Rows("DSW_ID1");
  EXPECT_EQ(fileOrder.size(), rows.size());
  EXPECT_TRUE(std::is_sorted(fileOrder.begin(), fileOrder.end()));
}

}  // namespace
