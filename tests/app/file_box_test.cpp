// The file box as a user types into it: a path opens once it is whole (Enter, leaving the box,
// or a file picked in the dialog), never on a keystroke, and an error box raised by the path
// stays up until the user closes it.
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "engine/dbf.h"
#include "tests/app/editor_fixture.h"

namespace {

using FileBoxTest = EditorTest;

// Typing another list's path keystroke by keystroke leaves the list shown open and raises no
// box; Enter opens the typed list.
TEST_F(FileBoxTest, TypingAPathOpensNothingUntilEnter) {
  OpenNewerSample();
  const QString older = QString::fromStdString(Temp("older/DSKWOR0592.DBF").string());
  window->eFile->selectAll();
  const TShownDialog typing = CatchDialog([&] { Type(*window->eFile, older); });
  EXPECT_FALSE(typing.Shown) << typing.Message.toStdString();
  EXPECT_EQ(window->eFile->text(), older);
  EXPECT_TRUE(window->DSKWOR1->Active());
  EXPECT_FALSE(window->DSKWOR0->Active());

  QTest::keyClick(window->eFile, Qt::Key_Return);
  EXPECT_FALSE(window->DSKWOR1->Active());
  EXPECT_TRUE(window->DSKWOR0->Active());
}

// The box raised by a path without its partner is the Enter's own: it shows after the Enter,
// once, and is not closed by it.
TEST_F(FileBoxTest, TheErrorBoxOfATypedPathShowsAfterItsEnter) {
  CopySamples();
  const std::filesystem::path lone = CopyIn(Temp("newer/DSKWOR0593.DBF"), "lone/DSKWOR0593.DBF");
  const TShownDialog typing =
      CatchDialog([&] { Type(*window->eFile, QString::fromStdString(lone.string())); });
  EXPECT_FALSE(typing.Shown);
  const TShownDialog entered =
      CatchDialog([&] { QTest::keyClick(window->eFile, Qt::Key_Return); });
  EXPECT_TRUE(entered.Shown);
  EXPECT_EQ(entered.Message, U(u"فايل ليست ماهانه وجود ندارد.\nDSKKAR0593.DBF"));
  // Leaving the box afterwards does not ask again about the same path.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  EXPECT_FALSE(CatchDialog([&] { QApplication::sendEvent(window->eFile, &out); }).Shown);
}

TEST_F(FileBoxTest, LeavingTheBoxOpensThePathTyped) {
  CopySamples();
  Type(*window->eFile, QString::fromStdString(Temp("newer/DSKKAR0593.DBF").string()));
  EXPECT_FALSE(window->DSKWOR1->Active());
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(window->eFile, &out);
  EXPECT_TRUE(window->DSKWOR1->Active());
}

TEST_F(FileBoxTest, AFilePickedInTheDialogOpens) {
  CopySamples();
  const QString picked = QString::fromStdString(Temp("older/DSKKAR0592.DBF").string());
  window->OpenDialog1 = [picked](QWidget*, const QString&) { return std::optional<QString>(picked); };
  QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(window->eFile->text(), picked);
  EXPECT_TRUE(window->DSKWOR0->Active());
}

}  // namespace
