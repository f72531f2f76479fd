// The editor at start and when a list-file pair is chosen: pairing by name in any letter case,
// the missing-partner dialogs, tables it cannot use, the schema variant chosen by probing the
// worker table, and the columns only the newer schema has.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <fstream>

#include "engine/dbf.h"
#include "engine/dbf_dbffile.h"
#include "platform/ui/dbgrid.h"
#include "tests/app/editor_fixture.h"

namespace {

namespace fs = std::filesystem;

const QString kHeaderMissing = U(u"فايل ليست ماهانه وجود ندارد.");
const QString kWorkerMissing = U(u"فايل ليست ريز كاركرد وجود ندارد.");
const QString kErrorCaption = U(u"خطا");

using OpenTest = EditorTest;

TEST_F(OpenTest, StartsWithNothingOpen) {
  EXPECT_EQ(RowsShown(*window->sdbgK), 0);
  EXPECT_EQ(RowsShown(*window->sdbgW), 0);
  EXPECT_EQ(window->pRecCount->text(), "");
  EXPECT_EQ(window->cbOpr->currentText(), "=");
  EXPECT_EQ(window->cbField->currentText(), "");
  for (TDbf* dataSet : {window->DSKKAR1.get(), window->DSKWOR1.get(), window->DSKKAR0.get(),
                        window->DSKWOR0.get(), window->tmpDBF.get()})
    EXPECT_FALSE(dataSet->Active()) << dataSet->Name();
}

// Whichever file of the pair is named, in whatever letter case, both tables open.
TEST_F(OpenTest, EitherFileOfThePairOpensBoth) {
  const std::filesystem::path samples = std::filesystem::path(LB_SOURCE_DIR) / "samples/newer";
  struct TCase {
    const char* HeaderOnDisk;
    const char* WorkerOnDisk;
    const char* Chosen;
  } cases[] = {
      {"DSKKAR0593.DBF", "DSKWOR0593.DBF", "DSKWOR0593.DBF"},
      {"DSKKAR0593.DBF", "DSKWOR0593.DBF", "DSKKAR0593.DBF"},
      {"DSKKAR0593.DBF", "dskwor0593.dbf", "dskwor0593.dbf"},
      {"dskkar0593.dbf", "DSKWOR0593.DBF", "dskkar0593.dbf"},
      {"DSKKAR_DSKKAR.DBF", "DSKWOR_DSKWOR.DBF", "DSKWOR_DSKWOR.DBF"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chosen);
    const std::string folder = "case" + std::to_string(++n) + "/";
    CopyIn(samples / "DSKKAR0593.DBF", folder + c.HeaderOnDisk);
    CopyIn(samples / "DSKWOR0593.DBF", folder + c.WorkerOnDisk);
    ChooseFile(Temp(folder + c.Chosen));
    EXPECT_TRUE(window->DSKKAR1->Active());
    EXPECT_TRUE(window->DSKWOR1->Active());
    EXPECT_EQ(RowsShown(*window->sdbgK), 1);
    EXPECT_GT(RowsShown(*window->sdbgW), 0);
    EXPECT_EQ(Worker()->RecordCount(), 36);
  }
}

// A relative path is looked up and opened from the current folder.
TEST_F(OpenTest, RelativePathOpensFromTheCurrentFolder) {
  CopySamples();
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(Temp("newer"));
  ChooseFile("DSKWOR0593.DBF");
  std::filesystem::current_path(saved);
  EXPECT_TRUE(window->DSKWOR1->Active());
  EXPECT_EQ(Worker()->RecordCount(), 36);
}

TEST_F(OpenTest, MissingPartnerIsReportedAndNothingStaysOpen) {
  CopySamples();
  CopyIn(Temp("newer/DSKWOR0593.DBF"), "lonely/DSKWOR0593.DBF");
  CopyIn(Temp("newer/DSKKAR0593.DBF"), "lonely/DSKKAR0777.DBF");
  struct TCase {
    const char* Chosen;
    QString Message;
  } cases[] = {
      {"lonely/DSKWOR0593.DBF", kHeaderMissing + "\nDSKKAR0593.DBF"},
      {"lonely/DSKKAR0777.DBF", kWorkerMissing + "\nDSKWOR0777.DBF"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chosen);
    ChooseFile(Temp("newer/DSKWOR0593.DBF"));  // a list open before
    ASSERT_GT(RowsShown(*window->sdbgW), 0);
    const TShownDialog dialog = CatchDialog([&] { ChooseFile(Temp(c.Chosen)); });
    EXPECT_TRUE(dialog.Shown);
    EXPECT_EQ(dialog.Caption, kErrorCaption);
    EXPECT_EQ(dialog.Message, c.Message);
    EXPECT_EQ(RowsShown(*window->sdbgK), 0);
    EXPECT_EQ(RowsShown(*window->sdbgW), 0);
    EXPECT_FALSE(window->DSKKAR1->Active());
    EXPECT_FALSE(window->DSKWOR1->Active());
  }
}

// Persian folder and file names, common where the editor is used, read as typed in every
// message: the missing partner's dialog, and the error display for a table another program
// holds exclusively.
TEST_F(OpenTest, PersianFolderNamesReadInMessages) {
  CopySamples();
  const std::string folder = "ليست مهر/";
  const fs::path worker = CopyIn(Temp("newer/DSKWOR0593.DBF"), folder + "DSKWOR0593.DBF");
  CopyIn(Temp("newer/DSKKAR0593.DBF"), folder + "DSKKAR0593.DBF");
  ChooseFile(worker);
  EXPECT_TRUE(window->DSKWOR1->Active());

  const fs::path lonely = CopyIn(worker, folder + "DSKWOR مهر.DBF");
  const TShownDialog dialog = CatchDialog([&] { ChooseFile(lonely); });
  EXPECT_EQ(dialog.Message, kHeaderMissing + U(u"\nDSKKAR مهر.DBF"));

  TDbfFile holder;
  holder.SetFileName(worker.string());
  holder.SetMode(amExclusiveOpen);
  holder.OpenTable();
  ChooseFile(worker);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Cannot open file \"" + QString::fromStdString(worker.string()) + "\"."))
      << errors[0].toStdString();
  errors.clear();
  holder.CloseTable();
}

// Most keystrokes while a path is typed name no file: nothing is said and nothing is open.
TEST_F(OpenTest, PathOfNoFileOpensNothingSilently) {
  CopySamples();
  ChooseFile(Temp("newer/DSKWOR0593.DBF"));
  const TShownDialog dialog = CatchDialog([&] { ChooseFile(Temp("newer/DSKWOR059")); });
  EXPECT_FALSE(dialog.Shown);
  EXPECT_FALSE(window->DSKWOR1->Active());
  EXPECT_EQ(RowsShown(*window->sdbgW), 0);
  EXPECT_FALSE(CatchDialog([&] { ChooseFile(Temp("newer")); }).Shown);  // a folder
}

// Tables the editor cannot use: the error display says why and no list stays open.
TEST_F(OpenTest, UnusableTablesAreReportedAndNothingStaysOpen) {
  CopySamples();
  CopyIn(Temp("newer/DSKWOR0593.DBF"), "plain/LIST.DBF");  // its own partner
  CopyIn(Temp("older/DSKKAR0592.DBF"), "mixed/DSKKAR0593.DBF");
  CopyIn(Temp("newer/DSKWOR0593.DBF"), "mixed/DSKWOR0593.DBF");
  CopyIn(Temp("newer/DSKKAR0593.DBF"), "garbage/DSKKAR0593.DBF");
  std::ofstream(Temp("garbage/DSKWOR0593.DBF"), std::ios::binary) << "not a table, only text";
  struct TCase {
    const char* Chosen;
    const char* Error;
  } cases[] = {
      {"plain/LIST.DBF", "DSKKAR1: Field 'DSK_ID' not found"},
      {"mixed/DSKWOR0593.DBF", "DSKKAR1: Field 'DSK_BIMH' not found"},
      {"garbage/DSKWOR0593.DBF", "Invalid DBF file."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chosen);
    ChooseFile(Temp("newer/DSKWOR0593.DBF"));
    ChooseFile(Temp(c.Chosen));
    EXPECT_EQ(errors, QStringList{c.Error});
    errors.clear();
    for (TDbf* dataSet : {window->DSKKAR1.get(), window->DSKWOR1.get(), window->DSKKAR0.get(),
                          window->DSKWOR0.get(), window->tmpDBF.get()})
      EXPECT_FALSE(dataSet->Active()) << dataSet->Name();
    EXPECT_EQ(RowsShown(*window->sdbgW), 0);
  }
}

// The worker table's DSW_BDATE field picks the newer datasets and shows their five columns;
// switching back and forth keeps only the matching variant open.
TEST_F(OpenTest, SchemaVariantFollowsTheWorkerTable) {
  CopySamples();
  const char* newerOnlyWorker[] = {"DSW_BDATE", "DSW_JOB", "PER_NATCOD"};
  const char* newerOnlyHeader[] = {"DSK_BIMH", "MON_PYM"};
  struct TCase {
    const char* Chosen;
    bool Newer;
    int HeaderColumns;
    int WorkerColumns;
  } cases[] = {
      {"newer/DSKWOR0593.DBF", true, 23, 25},
      {"older/DSKKAR0592.DBF", false, 21, 22},
      {"newer/DSKKAR0593.DBF", true, 23, 25},
      {"older/DSKWOR0592.DBF", false, 21, 22},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Chosen);
    ChooseFile(Temp(c.Chosen));
    EXPECT_EQ(window->DSKKAR1->Active(), c.Newer);
    EXPECT_EQ(window->DSKWOR1->Active(), c.Newer);
    EXPECT_EQ(window->DSKKAR0->Active(), !c.Newer);
    EXPECT_EQ(window->DSKWOR0->Active(), !c.Newer);
    EXPECT_FALSE(window->tmpDBF->Active());
    EXPECT_EQ(Worker()->RecordCount(), c.Newer ? 36 : 24);
    EXPECT_EQ(VisibleColumnCount(*window->sdbgK), c.HeaderColumns);
    EXPECT_EQ(VisibleColumnCount(*window->sdbgW), c.WorkerColumns);
    for (const char* field : newerOnlyWorker)
      EXPECT_EQ(window->sdbgW->View()->isColumnHidden(ColumnOf(*window->sdbgW, field)), !c.Newer)
          << field;
    for (const char* field : newerOnlyHeader)
      EXPECT_EQ(window->sdbgK->View()->isColumnHidden(ColumnOf(*window->sdbgK, field)), !c.Newer)
          << field;
    // The filter offers exactly the visible worker columns.
    EXPECT_EQ(window->cbField->count(), c.WorkerColumns);
    EXPECT_EQ(window->cbField->currentText(), U(u"شماره بيمه"));
  }
  // The newer-only fields show their stored text.
  ChooseFile(Temp("newer/DSKWOR0593.DBF"));
  EXPECT_EQ(Cell(*window->sdbgW, 0, "DSW_BDATE"), "13430212");
  EXPECT_EQ(Cell(*window->sdbgW, 0, "DSW_JOB"), "741101");
}

}  // namespace
