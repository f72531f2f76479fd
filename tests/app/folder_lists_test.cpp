// «ليست‌های يک پوشه»: the window's button shows every list under a folder in a right-to-left
// table that fills in while the scan runs; names sort in Persian order, the filter takes a
// workshop or a month as typed on a Persian or an Arabic keyboard, Enter and a double-click
// open the row's list in the window, and closing mid-scan stops the scan.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/list_folder_dialog.h"
#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "engine/dbf.h"
#include "tests/app/editor_fixture.h"

namespace fs = std::filesystem;

namespace {

const fs::path kNewer = fs::path(LB_SOURCE_DIR) / "samples/newer";

class FolderListsTest : public EditorTest {
protected:
  // A copy of the newer sample in `folder` under the scanned folder, its workshop renamed and
  // its month set.
  void AddList(const std::string& folder, const char* name, int month) {
    const fs::path header = CopyIn(kNewer / "DSKKAR0593.DBF", "lists/" + folder + "/DSKKAR00.DBF");
    CopyIn(kNewer / "DSKWOR0593.DBF", "lists/" + folder + "/DSKWOR00.DBF");
    SetStoredField(header, 1, "DSK_NAME", DisplayToIranSystem(Utf8ToWin1256(name)), false);
    SetStoredField(header, 1, "DSK_MM", std::to_string(month), true);
  }
  // Four workshops of two months, and a worker table without its header.
  void MakeLists() {
    AddList("w1", "لاله", 5);
    AddList("w2", "پارس", 6);
    AddList("w3", "گلستان", 5);
    AddList("w4", "تهران کیان", 6);
    CopyIn(kNewer / "DSKWOR0593.DBF", "lists/w5/DSKWOR01.DBF");
  }

  // Shows the folder window from the button and scans `folder` chosen with its browse button.
  TListFolderDialog& ScanFolder(const fs::path& folder) {
    window->show();
    QTest::mouseClick(window->btnFolderLists, Qt::LeftButton);
    TListFolderDialog& dialog = *window->FolderLists;
    dialog.FolderDialog = [folder](QWidget*) { return std::optional<QString>(QString::fromStdString(folder.string())); };
    QTest::mouseClick(dialog.btnBrowse, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog.Scanning(); }, 20000));
    return dialog;
  }

  static QStringList Column(const TListFolderDialog& dialog, int column) {
    QStringList texts;
    for (int row = 0; row < dialog.lvLists->model()->rowCount(); ++row)
      texts << dialog.lvLists->model()->index(row, column).data().toString();
    return texts;
  }
};

TEST_F(FolderListsTest, ShowsEveryListRightToLeftWithWhyOneCannotBeRead) {
  MakeLists();
  const TListFolderDialog& dialog = ScanFolder(Temp("lists"));
  EXPECT_EQ(dialog.layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(dialog.windowTitle(), U(u"ليست‌های يک پوشه"));
  EXPECT_EQ(Column(dialog, lcFolder), QStringList({"w1", "w2", "w3", "w4", "w5"}));
  EXPECT_EQ(Column(dialog, lcName),
            QStringList({U(u"لاله"), U(u"پارس"), U(u"گلستان"), U(u"تهران کیان"), QString()}));
  EXPECT_EQ(Column(dialog, lcPeriod).first(), "1393/05");
  EXPECT_EQ(Column(dialog, lcWages).first(), "329,576,637");
  EXPECT_EQ(Column(dialog, lcDue).first(), "98,872,989");
  EXPECT_EQ(Column(dialog, lcProblem).last(), U(u"فايل ليست ماهانه وجود ندارد: DSKKAR01.DBF"));
  EXPECT_EQ(dialog.lStatus->text(), U(u"5 ليست، 2 ليست با خطا، 1 خوانده نشد"));
}

TEST_F(FolderListsTest, SortsByAnyColumnNamesInPersianOrder) {
  MakeLists();
  TListFolderDialog& dialog = ScanFolder(Temp("lists"));
  ASSERT_TRUE(dialog.lvLists->isSortingEnabled());
  dialog.lvLists->sortByColumn(lcName, Qt::AscendingOrder);
  // By code points the order would be ت ل پ گ.
  EXPECT_EQ(Column(dialog, lcName),
            QStringList({QString(), U(u"پارس"), U(u"تهران کیان"), U(u"گلستان"), U(u"لاله")}));
  dialog.lvLists->sortByColumn(lcPeriod, Qt::DescendingOrder);
  EXPECT_EQ(Column(dialog, lcPeriod).mid(0, 2), QStringList({"1393/06", "1393/06"}));
  dialog.lvLists->sortByColumn(lcErrors, Qt::AscendingOrder);
  EXPECT_EQ(Column(dialog, lcErrors).first(), QString());  // the list not read first
}

TEST_F(FolderListsTest, FiltersByWorkshopOrMonthAsEitherKeyboardTypesThem) {
  MakeLists();
  TListFolderDialog& dialog = ScanFolder(Temp("lists"));
  const struct {
    QString Typed;
    QStringList Folders;
  } cases[] = {
      {U(u"لاله"), {"w1"}},
      {U(u"كيان"), {"w4"}},  // Arabic kaf and yeh
      {U(u"1393/06"), {"w2", "w4"}},
      {U(u"۱۳۹۳/۰۵"), {"w1", "w3"}},  // Persian digits
      {"2100234512", {"w1", "w2", "w3", "w4"}},
      {QString(), {"w1", "w2", "w3", "w4", "w5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed.toStdString());
    dialog.eFilter->clear();
    Type(*dialog.eFilter, c.Typed);
    EXPECT_EQ(Column(dialog, lcFolder), c.Folders);
  }
}

TEST_F(FolderListsTest, EnterOrADoubleClickOpensTheRowsList) {
  MakeLists();
  TListFolderDialog& dialog = ScanFolder(Temp("lists"));
  dialog.lvLists->sortByColumn(lcName, Qt::AscendingOrder);
  dialog.lvLists->setFocus();
  dialog.lvLists->setCurrentIndex(dialog.lvLists->model()->index(4, lcName));  // لاله
  QTest::keyClick(dialog.lvLists, Qt::Key_Return);
  EXPECT_EQ(window->eFile->text().toStdString(), Temp("lists/w1/DSKKAR00.DBF").string());
  ASSERT_TRUE(Header()->Active());

  const QRect cell = dialog.lvLists->visualRect(dialog.lvLists->model()->index(1, lcFolder));  // پارس
  // A double-click reaches a widget as a click and then a double-click event.
  QTest::mouseClick(dialog.lvLists->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(dialog.lvLists->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(window->eFile->text().toStdString(), Temp("lists/w2/DSKKAR00.DBF").string());
  EXPECT_TRUE(Header()->Active());
}

TEST_F(FolderListsTest, ClosingTheWindowMidScanStopsTheScan) {
  for (int i = 0; i < 40; ++i) AddList("m" + std::to_string(i), "لاله", 5);
  window->show();
  QTest::mouseClick(window->btnFolderLists, Qt::LeftButton);
  window->FolderLists->Scan(QString::fromStdString(Temp("lists").string()));
  EXPECT_TRUE(window->FolderLists->Scanning());
  window.reset();  // joins the scan; a summary still queued for the window goes nowhere
  QTest::qWait(50);
}

}  // namespace
