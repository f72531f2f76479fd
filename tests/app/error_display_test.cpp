// Errors reach a clerk in the right-to-left dialog: a Persian sentence saying what happened and
// what to do first, then the engine's message exactly as it was raised, file names in Persian.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <fstream>

#include "app/error_display.h"
#include "engine/dbf_str.h"
#include "platform/rtl/sysutils.h"
#include "tests/app/editor_fixture.h"
#include "tests/ui/test_application.h"

namespace {

// The engine's message as the dialog sets it: left to right inside the right-to-left dialog.
QString LeftToRight(const QString& message) { return QChar(0x202A) + message + QChar(0x202C); }

bool IsPersianSentence(const QString& line) {
  int letters = 0;
  for (QChar c : line) letters += c.script() == QChar::Script_Arabic;
  return letters > line.size() / 2 && line.endsWith('.');
}

TEST(ErrorDialogText, PersianSentenceThenTheMessageAsRaised) {
  const QString anyOther = ErrorDialogText("Something unforeseen").split('\n').first();
  const QString messages[] = {
      "Invalid DBF file.",
      "DSKWOR1: Field 'DSW_ID' not found",
      U(u"'abc' is not a valid integer value for field 'كاركرد'"),
      "Number does not fit in field \"DSW_DD\" of width 2.",
      "Record locked.",
      "Open: file not found: \"/home/x/" + U(u"ليست") + "/DSKWOR00.DBF\".",
  };
  for (const QString& message : messages) {
    SCOPED_TRACE(message.toStdString());
    const QStringList lines = ErrorDialogText(message).split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(IsPersianSentence(lines[0])) << lines[0].toStdString();
    EXPECT_NE(lines[0], anyOther);  // a sentence of its own, not the catch-all
    EXPECT_EQ(lines[1], LeftToRight(message));
  }
  EXPECT_TRUE(IsPersianSentence(anyOther));
  // A message of several lines stays whole under the sentence, each line left to right.
  EXPECT_TRUE(ErrorDialogText("a\r\nb").endsWith("\n" + LeftToRight("a\r") + "\n" + LeftToRight("b")));
}

class ErrorDisplayTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    InstallErrorDisplay(TestApplication());
  }
};

// A table that is not a list, in a folder of a Persian name: the dialog, not an English box.
TEST_F(ErrorDisplayTest, EngineErrorShowsInTheRightToLeftDialog) {
  const std::string folder = "لیست‌های اسفند";  // Farsi yeh and a zero-width non-joiner
  for (const char* name : {"DSKKAR00.DBF", "DSKWOR00.DBF"}) {
    std::filesystem::create_directories(Temp(folder));
    std::ofstream(Temp(folder) / name, std::ios::binary) << "not a table at all";
  }
  Qt::LayoutDirection direction = Qt::LeftToRight;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&direction] {
    if (QWidget* dialog = QApplication::activeModalWidget()) direction = dialog->layoutDirection();
  });
  watch.start(0);
  const TShownDialog shown = CatchDialog([&] { ChooseFile(Temp(folder) / "DSKWOR00.DBF"); });
  ASSERT_TRUE(shown.Shown);
  EXPECT_EQ(shown.Caption, U(u"خطا"));
  EXPECT_EQ(direction, Qt::RightToLeft);
  const QStringList lines = shown.Message.split('\n');
  ASSERT_EQ(lines.size(), 2) << shown.Message.toStdString();
  EXPECT_TRUE(IsPersianSentence(lines[0]));
  EXPECT_EQ(lines[1], LeftToRight("Invalid DBF file."));
}

// The application's default error display, for any exception: a file name the engine spells
// as the system does (UTF-8) reads in Persian, not as Windows-1256 mojibake.
TEST_F(ErrorDisplayTest, FileNamesInMessagesReadAsPersian) {
  const std::string path = "/home/clerk/لیست‌ها/DSKWOR00.DBF";
  const TShownDialog shown = CatchDialog([&] {
    TestApplication().ShowException(Exception(Format(STRING_FILE_NOT_FOUND, path)));
  });
  ASSERT_TRUE(shown.Shown);
  EXPECT_TRUE(shown.Message.endsWith(
      "\n" + LeftToRight("Open: file not found: \"" + QString::fromStdString(path) + "\".")))
      << shown.Message.toStdString();
}

}  // namespace
