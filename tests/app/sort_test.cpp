// Sorting the workers by a column title: ascending, descending, file order; the order held in a
// temporary index in the system's temporary folder, removed when the order ends and when the
// window closes; an edited key moves its row.
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "app/ordered_dbf.h"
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

  std::string IndexFile() { return dynamic_cast<TOrderedDbf&>(*Worker()).IndexFileName(); }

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
  EXPECT_EQ(fs::path(IndexFile()).parent_path(), fs::temp_directory_path());
  EXPECT_TRUE(fs::exists(IndexFile()));
  EXPECT_EQ(Rows("DSW_ID1"), ascending);
  EXPECT_EQ(FilesIn(Temp("newer")), listFiles);  // nothing beside the list

  ClickTitle("DSW_ID1");
  EXPECT_EQ(Rows("DSW_ID1"), descending);
  const std::string index = IndexFile();

  ClickTitle("DSW_ID1");
  EXPECT_EQ(Rows("DSW_ID1"), fileOrder);
  EXPECT_FALSE(fs::exists(index));
  EXPECT_TRUE(IndexFile().empty());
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

TEST_F(SortTest, AnEditedKeyMovesItsRow) {
  ClickTitle("DSW_ID1");
  Worker()->First();
  const int first = static_cast<TDbf*>(Worker())->PhysicalRecNo();
  GoToCell(*window->sdbgW, 1, "DSW_ID1");
  TypeIntoGrid(*window->sdbgW, "99999999");
  Worker()->Post();
  EXPECT_EQ(static_cast<TDbf*>(Worker())->PhysicalRecNo(), first);
  EXPECT_EQ(Worker()->RecNo(), 36);  // the grid follows the row to its new place
  const auto rows = Rows("DSW_ID1");
  EXPECT_EQ(rows.back(), std::make_pair(first, std::string("99999999")));
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; }));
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

TEST_F(SortTest, ClosingTheWindowRemovesTheIndex) {
  ClickTitle("DSW_LNAME");
  const std::string index = IndexFile();
  ASSERT_TRUE(fs::exists(index));
  window.reset();
  EXPECT_FALSE(fs::exists(index));
}

}  // namespace
