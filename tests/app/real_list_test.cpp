// A list written by a payroll converter (Arabic Windows language driver, columns the editor
// does not declare), copied: it opens in the newer schema with readable names, and a surname
// typed into the grid changes that field's bytes and nothing else.
#include <QLineEdit>

#include "codec/iransystem.h"
#include "engine/dbf.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/qt_text.h"
#include "tests/app/editor_fixture.h"
#include "tests/common/shared_fixtures.h"

namespace {

class RealListTest : public EditorTest {
protected:
  void SetUp() override {
    SKIP_WITHOUT_SHARED_FIXTURES();
    EditorTest::SetUp();
    const std::filesystem::path pair = FixturePath("lists/sap-export-652");
    header = CopyIn(pair / "DSKKAR00.DBF", "DSKKAR00.DBF");
    workers = CopyIn(pair / "DSKWOR00.DBF", "DSKWOR00.DBF");
  }

  // Whether a name reads as Persian words: Arabic-script letters and single blanks between.
  static bool ReadsAsPersian(const QString& text) {
    if (text.isEmpty() || text.startsWith(' ') || text.endsWith(' ') || text.contains("  "))
      return false;
    for (QChar c : text)
      if (c != ' ' && c.script() != QChar::Script_Arabic) return false;
    return true;
  }

  std::filesystem::path header, workers;
};

TEST_F(RealListTest, OpensInTheNewerSchemaWithReadableNames) {
  ChooseFile(workers);
  ASSERT_TRUE(window->DSKWOR1->Active());
  EXPECT_TRUE(window->DSKKAR1->Active());
  EXPECT_EQ(Worker()->RecordCount(), 652);
  // The newest layout's extra amounts too: DSW_INC, DSW_SPOUSE and DSK_INC, DSK_SPOUSE.
  EXPECT_EQ(VisibleColumnCount(*window->sdbgW), 27);
  EXPECT_EQ(VisibleColumnCount(*window->sdbgK), 25);
  // Fathers' names are missing from some rows of this list.
  for (int row = 0; row < RowsShown(*window->sdbgW); ++row) {
    for (const char* field : {"DSW_FNAME", "DSW_LNAME", "DSW_DNAME"}) {
      const QString name = Cell(*window->sdbgW, row, field);
      if (name.isEmpty() && field == std::string("DSW_DNAME")) continue;
      EXPECT_TRUE(ReadsAsPersian(name)) << field << " row " << row << ": " << name.toStdString();
    }
  }
  EXPECT_TRUE(ReadsAsPersian(Cell(*window->sdbgK, 0, "DSK_NAME")))
      << Cell(*window->sdbgK, 0, "DSK_NAME").toStdString();
}

TEST_F(RealListTest, SurnameEditChangesOnlyThatField) {
  const TStoredTable before = TStoredTable::Read(workers);
  const std::string headerBefore = FileBytes(header);
  const std::string dbfreadBefore = DbfreadSummary(workers);
  ASSERT_EQ(dbfreadBefore.find("dbfread failed"), std::string::npos) << dbfreadBefore;
  constexpr int recNo = 10;

  ChooseFile(workers);
  TDBGrid& grid = *window->sdbgW;
  GoToCell(grid, recNo, "DSW_LNAME");
  const QString surname = U(u"رضايي");
  ASSERT_NE(Cell(grid, recNo - 1, "DSW_LNAME"), surname);
  TypeIntoGrid(grid, surname);
  Press(grid, Qt::Key_Down);
  EXPECT_EQ(Cell(grid, recNo - 1, "DSW_LNAME"), U(u"رضایی"));  // as Persian keyboards spell it
  window.reset();

  const TStoredTable after = TStoredTable::Read(workers);
  ASSERT_EQ(after.Bytes.size(), before.Bytes.size());
  std::string expected = before.Records();
  const TStoredTable::TPlace place = before.Fields.at("DSW_LNAME");
  std::string stored = DisplayToIranSystem(QStringToDisplay(surname));
  stored.resize(place.Length, ' ');
  expected.replace(static_cast<std::size_t>(recNo - 1) * before.RecordSize + place.Offset,
                   place.Length, stored);
  EXPECT_TRUE(after.Records() == expected);
  for (int i = 1; i <= before.RecordCount; ++i) {
    if (i == recNo) continue;
    EXPECT_EQ(after.Record(i), before.Record(i)) << "record " << i;
  }
  // The edit, the first write, stamps today's date; the rest of the header stays, and the
  // header table, not written, keeps every byte.
  EXPECT_EQ(after.Bytes.substr(4, before.HeaderSize - 4),
            before.Bytes.substr(4, before.HeaderSize - 4));
  EXPECT_EQ(FileBytes(header), headerBefore);
  EXPECT_EQ(DbfreadSummary(workers), dbfreadBefore);
}

}  // namespace
