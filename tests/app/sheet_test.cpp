// Spreadsheets from the window: the open list exported through the button's file dialog, a
// list made from that sheet and opened, and a broken sheet whose faults fill the findings panel.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "engine/dbf.h"
#include "list/sheet_data.h"
#include "platform/db/dataset.h"
#include "tests/app/editor_fixture.h"

namespace {

class SheetTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    CopySamples();
  }
  // The dialogs answer these paths.
  void Answer(const std::filesystem::path& save, const std::filesystem::path& open,
              const std::filesystem::path& folder) {
    window->SaveSheetDialog = [save](QWidget*) { return std::optional<QString>(QString::fromStdString(save.string())); };
    window->OpenSheetDialog = [open](QWidget*) { return std::optional<QString>(QString::fromStdString(open.string())); };
    window->ListFolderDialog = [folder](QWidget*) { return std::optional<QString>(QString::fromStdString(folder.string())); };
  }
};

TEST_F(SheetTest, ExportedListComesBackAsANewListThatOpens) {
  ChooseFile(Temp("newer/DSKWOR0593.DBF"));
  const std::filesystem::path book = Temp("list.xlsx");
  Answer(book, book, Temp("made"));
  QTest::mouseClick(window->btnExport, Qt::LeftButton);
  ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  const TWorkbook read = ReadXlsx(book.string());
  ASSERT_EQ(read.Sheets.size(), 2u);
  EXPECT_EQ(read.Sheets[1].Rows.size(), 36u + 2);

  QTest::mouseClick(window->btnImport, Qt::LeftButton);
  ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_EQ(window->eFile->text().toStdString(), Temp("made/DSKKAR00.DBF").string());
  ASSERT_TRUE(window->DSKWOR1->Active());
  EXPECT_EQ(window->DSKWOR1->RecordCount(), 36);
  EXPECT_TRUE(window->lvFindings->isHidden());
}

TEST_F(SheetTest, ABrokenSheetListsItsFaultsAndMakesNoList) {
  const std::filesystem::path sheet = Temp("broken.csv");
  std::ofstream(sheet) << "DSW_ID1,DSW_FNAME,DSW_LNAME,DSW_DD,DSW_ROOZ,DSW_MAH,DSW_MASH\n"
                          "12345678,Ali,Kazemi,3x,1,1,1\n";
  Answer(sheet, sheet, Temp("made"));
  const TShownDialog shown = CatchDialog([&] { QTest::mouseClick(window->btnImport, Qt::LeftButton); });
  EXPECT_EQ(shown.Message, U(u"فايل اکسل 2 خطا دارد؛ ليستی ساخته نشد."));
  EXPECT_FALSE(std::filesystem::exists(Temp("made")));
  ASSERT_FALSE(window->lvFindings->isHidden());
  ASSERT_EQ(window->lvFindings->topLevelItemCount(), 2);  // the header values, the days
  const QTreeWidgetItem* cell = window->lvFindings->topLevelItem(1);
  EXPECT_EQ(cell->text(1), "2");
  EXPECT_EQ(cell->text(2), "D");  // the days "3x"
}

}  // namespace
