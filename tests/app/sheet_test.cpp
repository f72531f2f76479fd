// Spreadsheets from the window: the open list exported through the button's file dialog, a
// list made from that sheet and opened, a broken sheet whose faults fill the findings panel, and
// sheets that list a million empty rows or a value past a sheet's end.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

#include "app/findings_panel.h"
#include "app/sheet_transfer.h"
#include "engine/dbf.h"
#include "list/sheet_data.h"
#include "list/sheet_fields.h"
#include "platform/db/dataset.h"
#include "tests/app/editor_fixture.h"
#include "tests/list/raw_workbook.h"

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
    window->Sheets->SaveSheetDialog = [save](QWidget*, const QString&) { return std::optional<QString>(QString::fromStdString(save.string())); };
    window->Sheets->OpenSheetDialog = [open](QWidget*) { return std::optional<QString>(QString::fromStdString(open.string())); };
    window->Sheets->ListFolderDialog = [folder](QWidget*) { return std::optional<QString>(QString::fromStdString(folder.string())); };
  }
};

TEST_F(SheetTest, ExportedListComesBackAsANewListThatOpens) {
  ChooseFile(Temp("newer/DSKWOR0593.DBF"));
  const std::filesystem::path book = Temp("list.xlsx");
  Answer(book, book, Temp("made"));
  QTest::mouseClick(window->Sheets->btnExport, Qt::LeftButton);
  ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  const TWorkbook read = ReadXlsx(book.string());
  ASSERT_EQ(read.Sheets.size(), 3u);  // header, workers, the hidden layout
  EXPECT_EQ(read.Sheets[1].Rows.size(), 36u + 2);

  QTest::mouseClick(window->Sheets->btnImport, Qt::LeftButton);
  ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  EXPECT_EQ(window->eFile->text().toStdString(), Temp("made/DSKKAR00.DBF").string());
  ASSERT_TRUE(window->DSKWOR1->Active());
  EXPECT_EQ(window->DSKWOR1->RecordCount(), 36);
  // Only the note that the sample's year (1393) is not in the table of legal wages.
  EXPECT_EQ(window->Findings->lvFindings->topLevelItemCount(), 1);
}

TEST_F(SheetTest, ABrokenSheetListsItsFaultsAndMakesNoList) {
  const std::filesystem::path sheet = Temp("broken.csv");
  std::ofstream(sheet) << "DSW_ID1,DSW_FNAME,DSW_LNAME,DSW_DD,DSW_ROOZ,DSW_MAH,DSW_MASH\n"
                          "12345678,Ali,Kazemi,3x,1,1,1\n";
  Answer(sheet, sheet, Temp("made"));
  const TShownDialog shown = CatchDialog([&] { QTest::mouseClick(window->Sheets->btnImport, Qt::LeftButton); });
  EXPECT_EQ(shown.Message, U(u"فايل اکسل 2 خطا دارد؛ ليستی ساخته نشد."));
  EXPECT_FALSE(std::filesystem::exists(Temp("made")));
  ASSERT_FALSE(window->Findings->lvFindings->isHidden());
  ASSERT_EQ(window->Findings->lvFindings->topLevelItemCount(), 2);  // the header values, the days
  const QTreeWidgetItem* cell = window->Findings->lvFindings->topLevelItem(1);
  EXPECT_EQ(cell->text(1), "2");
  EXPECT_EQ(cell->text(2), "D");  // the days "3x"
}

// The export suggests a file beside the list named by its workshop, year and month; importing
// into a folder that holds a list asks first, and Enter there keeps the list.
TEST_F(SheetTest, ExportSuggestsANameAndEnterKeepsAListAnImportWouldReplace) {
  ChooseFile(Temp("newer/DSKWOR0593.DBF"));
  const TStoredTable header = TStoredTable::Read(Temp("newer/DSKKAR0593.DBF"));
  auto stored = [&header](const char* field) {
    return QString::fromStdString(header.Field(1, field)).trimmed();
  };
  const QString suggested = QString::fromStdString(Temp("newer").string()) + "/" +
                            stored("DSK_ID") + "-" + stored("DSK_YY").rightJustified(2, '0') +
                            "-" + stored("DSK_MM").rightJustified(2, '0') + ".xlsx";
  const std::filesystem::path book = Temp("list.xlsx");
  Answer(book, book, Temp("made"));
  QString startedAt;
  window->Sheets->SaveSheetDialog = [&startedAt, book](QWidget*, const QString& start) {
    startedAt = start;
    return std::optional<QString>(QString::fromStdString(book.string()));
  };
  QTest::mouseClick(window->Sheets->btnExport, Qt::LeftButton);
  EXPECT_EQ(startedAt, suggested);
  QTest::mouseClick(window->Sheets->btnImport, Qt::LeftButton);
  ASSERT_TRUE(std::filesystem::exists(Temp("made/DSKWOR00.DBF")));
  SetStoredField(Temp("made/DSKWOR00.DBF"), 1, "DSW_ID1", "7777", false);  // marks this list

  const std::string before = FileBytes(Temp("made/DSKWOR00.DBF"));
  bool asked = false;
  QTimer::singleShot(0, [&asked] {
    QWidget* dialog = QApplication::activeModalWidget();
    asked = dialog != nullptr;
    if (dialog) QTest::keyClick(dialog, Qt::Key_Return);
  });
  QTest::mouseClick(window->Sheets->btnImport, Qt::LeftButton);
  EXPECT_TRUE(asked);
  EXPECT_EQ(FileBytes(Temp("made/DSKWOR00.DBF")), before);
}

// A million empty rows make the list of the rows that hold workers; a value past a sheet's last
// row is refused with the reader's message and makes no list. The sheets do not change.
TEST_F(SheetTest, AMillionEmptyRowsMakeTheirListAndAValuePastTheLastRowIsRefused) {
  using namespace raw_workbook;
  const TSheetXml header{kHeaderSheetName, Row(1, kHeaderTitles) + Row(2, kHeaderValues)};
  std::string rows = Row(1, kWorkerTitles) + Row(2, SoundWorker()) + Row(3, SoundWorker());
  const std::filesystem::path past = Temp("past.xlsx");
  Write(past.string(), {header, {"workers", rows + Row(1048577, {"x"})}});
  for (int row = 4; row < 4 + 1000000; ++row) rows += "<row r=\"" + std::to_string(row) + "\"/>";
  const std::filesystem::path empty = Temp("empty.xlsx");
  Write(empty.string(), {header, {"workers", rows, "A1:XFD1048576"}});
  const std::string emptyBytes = FileBytes(empty), pastBytes = FileBytes(past);

  Answer(empty, empty, Temp("made"));
  QTest::mouseClick(window->Sheets->btnImport, Qt::LeftButton);
  ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
  ASSERT_TRUE(window->DSKWOR1->Active());
  EXPECT_EQ(window->DSKWOR1->RecordCount(), 2);

  Answer(past, past, Temp("refused"));
  QTest::mouseClick(window->Sheets->btnImport, Qt::LeftButton);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].contains("a value lies past the last row or column a sheet has (XFD1048576)"))
      << errors[0].toStdString();
  errors.clear();
  EXPECT_FALSE(std::filesystem::exists(Temp("refused")));
  EXPECT_EQ(FileBytes(empty), emptyBytes);
  EXPECT_EQ(FileBytes(past), pastBytes);
}

}  // namespace
