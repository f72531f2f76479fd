// The message dialog: captions, icons and buttons, the unit-based layout and its mirroring,
// hot keys, results, the Help button, the check box and the Ctrl+C text.
#include "dialogs/sdialogs.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/ui/fonts.h"
#include "tests/ui/test_application.h"

namespace {

// The message has two lines, a text line and a file name after "\n", so the layout test can expect
// the label to be at least two line heights tall.
const QString MissingHeader = QString::fromUtf16(u"فايل ليست ماهانه وجود ندارد.") + "\nDSKKAR0593.DBF";

// Runs `action` on the dialog once it shows; closes it afterwards if the action did not.
void WhenShown(std::function<void(QDialog&)> action) {
  // A zero-delay timer fires only once control is back in the event loop, which the modal dialog
  // runs, so this must be queued before the call that shows the dialog, and the action then finds
  // it as the active modal widget.
  QTimer::singleShot(0, [action] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // A failing ASSERT only returns from this lambda, not from the test.
    ASSERT_NE(dialog, nullptr);
    action(*dialog);
    // Closing with -1 keeps the modal loop from waiting forever when the action did not end the
    // dialog, and -1 is the result the Escape test expects when no button answers Escape.
    if (dialog->isVisible()) dialog->done(-1);
  });
}

void PressKey(QDialog& dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // The key goes to the focused widget, normally a button, as a user's key press would, and to the
  // dialog itself when nothing has focus.
  QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
  QTest::keyClick(target, key, modifiers);
}

// The distances the layout is expected to use, each derived from the font by UnitsOf.
struct TUnits {
  int hm, vm, hs, vs, bw, bh, bsp, mw;
};

TUnits UnitsOf(const QFont& font) {
  const QFontMetrics m(font);
  const int a = m.averageCharWidth(), h = m.height();
  // Rounds n*num/den to the nearest integer, with exact halves rounding down: mulDiv(6, 13, 8)
  // computes (156 + 8) / 16 = 10, where the exact value is 9.75.
  auto mulDiv = [](int n, int num, int den) { return (n * num * 2 + den) / (2 * den); };
  // Horizontal values count quarters of the average character width and vertical values count
  // eighths of the line height. For example, mw is 260 quarters, that is 65 average characters.
  return {mulDiv(8, a, 4), mulDiv(6, h, 8), mulDiv(8, a, 4), mulDiv(5, h, 8),
          mulDiv(60, a, 4), mulDiv(14, h, 8), mulDiv(4, a, 4), mulDiv(260, a, 4)};
}

class MessageDialogTest : public ::testing::Test {
protected:
  // Each test starts from the same application title and left-to-right mode, because
  // EventsAndParentSettings changes the mode and the custom-type test reads the title.
  void SetUp() override {
    TestApplication().SetTitle(QString::fromUtf16(u"تامين اجتماعي"));
    TestApplication().SetBiDiMode(bdLeftToRight);
  }
};

// SetUp leaves the application left to right, yet the checks below find the icon on the right and
// OK on the left, so this error dialog is laid out mirrored.
TEST_F(MessageDialogTest, MissingPartnerErrorLaysOutRightToLeft) {
  QString title;
  QRect image, message, ok, panel;
  QString okText, messageText;
  int clientWidth = 0;
  bool okIsDefault = false;
  WhenShown([&](QDialog& d) {
    title = d.windowTitle();
    clientWidth = d.width();
    auto* imageLabel = d.findChild<QLabel*>("Image");
    auto* messageLabel = d.findChild<QLabel*>("Message");
    auto* okButton = d.findChild<QPushButton*>("OK");
    ASSERT_TRUE(imageLabel && messageLabel && okButton);
    image = imageLabel->geometry();
    message = messageLabel->geometry();
    messageText = messageLabel->text();
    ok = okButton->geometry();
    okText = okButton->text();
    okIsDefault = okButton->isDefault();
    panel = d.findChild<QWidget*>("ButtonsPanel")->geometry();
    EXPECT_EQ(d.findChildren<QPushButton*>().size(), 1);
    // Return reaches the default OK button, which ends the dialog with mrOk.
    PressKey(d, Qt::Key_Return);
  });
  EXPECT_EQ(ShowMsgDlg(MissingHeader, mtError, {mbOK}, 0), mrOk);

  const TUnits u = UnitsOf(TahomaFont());
  EXPECT_EQ(title, QString::fromUtf16(u"خطا"));
  EXPECT_EQ(messageText, MissingHeader);
  EXPECT_EQ(okText, QString::fromUtf16(u"تائيد"));
  EXPECT_TRUE(okIsDefault);
  // Icon at the right margin, the message to its left, the button at the bottom left.
  EXPECT_EQ(image.right() + 1, clientWidth - u.hm);
  // In QRect, right() + 1 is the exclusive edge, so the message ends one horizontal spacing before
  // the image: an image left of 300 with hs 16 puts the message edge at 284.
  EXPECT_EQ(message.right() + 1, image.left() - u.hs);
  EXPECT_EQ(ok.left(), u.hm);
  EXPECT_GE(panel.top(), message.bottom());
  EXPECT_GE(message.height(), 2 * QFontMetrics(TahomaFont()).height());
}

// Escape answers Cancel, No or a lone OK; with Abort/Retry/Ignore nothing answers it, and
// WhenShown closes with -1. Return answers the default button, which is Retry there rather than
// the first button.
TEST_F(MessageDialogTest, EscapeAnswersTheCancelButton) {
  struct TCase {
    TMsgDlgButtons buttons;
    TModalResult escape, enter;
  };
  const TCase cases[] = {
      {{mbOK}, mrOk, mrOk},
      {{mbYes, mbNo}, mrNo, mrYes},
      {{mbOK, mbCancel}, mrCancel, mrOk},
      {{mbYes, mbNo, mbCancel}, mrCancel, mrYes},
      {{mbAbort, mbRetry, mbIgnore}, mrNone, mrRetry},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.buttons.Bits());
    WhenShown([](QDialog& d) { PressKey(d, Qt::Key_Escape); });
    EXPECT_EQ(ShowMsgDlg("?", mtConfirmation, c.buttons, 0), c.escape == mrNone ? -1 : c.escape);
    WhenShown([](QDialog& d) { PressKey(d, Qt::Key_Return); });
    EXPECT_EQ(ShowMsgDlg("?", mtConfirmation, c.buttons, 0), c.enter);
  }
}

TEST_F(MessageDialogTest, EachButtonClosesWithItsResult) {
  const char* const names[] = {"Yes",   "No",  "OK",      "Cancel",  "Abort",
                               "Retry", "Ignore", "All", "NoToAll", "YesToAll"};
  // i is used both as a TMsgDlgBtn and as an index into names and ModalResults, so both lists must
  // follow the enum order of the first ten buttons.
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(names[i]);
    WhenShown([&](QDialog& d) {
      auto* button = d.findChild<QPushButton*>(names[i]);
      ASSERT_NE(button, nullptr);
      button->click();
    });
    EXPECT_EQ(ShowMsgDlg("?", mtInformation, {TMsgDlgBtn(i)}, 0), ModalResults[i]);
  }
}

// Help passes the dialog's help context (42) to the application's OnHelp and leaves the dialog
// open, so OK still decides the result.
TEST_F(MessageDialogTest, HelpButtonCallsHelpAndStaysOpen) {
  int helped = -1;
  TestApplication().OnHelp = [&](int context) { helped = context; };
  bool openAfterHelp = false;
  WhenShown([&](QDialog& d) {
    d.findChild<QPushButton*>("Help")->click();
    openAfterHelp = d.isVisible();
    d.findChild<QPushButton*>("OK")->click();
  });
  EXPECT_EQ(ShowMsgDlg("?", mtInformation, {mbOK, mbHelp}, 42), mrOk);
  // The handler captures this frame's local by reference, so it is cleared before the function
  // returns.
  TestApplication().OnHelp = nullptr;
  EXPECT_TRUE(openAfterHelp);
  EXPECT_EQ(helped, 42);
}

// "Hi" needs less than the minimum width, so the dialog is exactly mw wide.
TEST_F(MessageDialogTest, OneWordMessageGetsTheMinimumWidth) {
  int width = 0;
  WhenShown([&](QDialog& d) { width = d.width(); });
  ShowMsgDlg("Hi", mtInformation, {mbOK}, 0);
  EXPECT_EQ(width, UnitsOf(TahomaFont()).mw);
}

TEST_F(MessageDialogTest, LongMessageWrapsAtAThirdOfTheScreen) {
  const int third = QGuiApplication::primaryScreen()->geometry().width() / 3;
  const QString words = QString("word ").repeated(100).trimmed();
  QRect message;
  int width = 0;
  WhenShown([&](QDialog& d) {
    message = d.findChild<QLabel*>("Message")->geometry();
    width = d.width();
  });
  ShowMsgDlg(words, mtWarning, {mbOK}, 0);
  const QFontMetrics metrics(TahomaFont());
  // The expected height comes from wrapping the same text in the same font at a third of the
  // primary screen's width.
  const QRect wrapped = metrics.boundingRect(QRect(0, 0, third, 0), Qt::TextWordWrap, words);
  EXPECT_GT(wrapped.height(), 5 * metrics.height());
  EXPECT_EQ(message.height(), wrapped.height());
  // The wrapped text is narrower than the minimum width, which the message then fills.
  const TUnits u = UnitsOf(TahomaFont());
  EXPECT_EQ(width, u.mw);
  // The message fills the minimum width less two margins, the 32-pixel icon and one spacing: with
  // mw 520, hm 16 and hs 16 it is 520 - 32 - 32 - 16 = 440.
  EXPECT_EQ(message.width(), u.mw - 2 * u.hm - 32 - u.hs);
}

// mtCustom has no icon, so no Image label exists, and with no caption of its own the dialog takes
// the title set in SetUp.
TEST_F(MessageDialogTest, CustomTypeWithoutCaptionTakesTheApplicationTitle) {
  QString title;
  bool hasImage = true;
  WhenShown([&](QDialog& d) {
    title = d.windowTitle();
    hasImage = d.findChild<QLabel*>("Image") != nullptr;
  });
  ShowMsgDlg("x", mtCustom, {mbOK}, 0);
  EXPECT_EQ(title, QString::fromUtf16(u"تامين اجتماعي"));
  EXPECT_FALSE(hasImage);
}

// The copied text puts rules of 27 dashes around the title, the message and the button row, ends
// every line with CRLF and follows each button caption with three spaces.
TEST_F(MessageDialogTest, CtrlCCopiesTheDialogText) {
  WhenShown([](QDialog& d) { PressKey(d, Qt::Key_C, Qt::ControlModifier); });
  ShowMsgDlg(MissingHeader, mtError, {mbOK}, 0);
  const QString rule(27, u'-');
  EXPECT_EQ(QApplication::clipboard()->text(),
            rule + "\r\n" + QString::fromUtf16(u"خطا") + "\r\n" + rule + "\r\n" + MissingHeader +
                "\r\n" + rule + "\r\n" + QString::fromUtf16(u"تائيد") + "   \r\n" + rule + "\r\n");

  // A dialog that was never executed has no text to copy.
  TMessageDialog idle;
  EXPECT_EQ(idle.GetDialogText(), QString());
}

// The expected texts show "&" placed before the first ASCII letter no earlier caption took: "yes
// no" gets "&e" because Y went to Yes, "1 A&&B" skips the digit and keeps its "&&" literal, and
// the non-ASCII caption gets none.
TEST_F(MessageDialogTest, HotKeysTakeTheFirstFreeAsciiLetter) {
  TMessageDialog dialog;
  TMsgDlgBtnCaptions& captions = dialog.ButtonCaptions();
  captions.SetCaption(mbYes, "Yes");
  captions.SetCaption(mbNo, "yes no");
  captions.SetCaption(mbOK, "Ok");
  captions.SetCaption(mbCancel, "Can&cel");
  captions.SetCaption(mbIgnore, "1 A&&B");
  captions.SetCaption(mbAll, QString::fromUtf16(u"همه"));
  QStringList texts;
  WhenShown([&](QDialog& d) {
    for (const char* name : {"Yes", "No", "OK", "Cancel", "Ignore", "All"}) {
      texts << d.findChild<QPushButton*>(name)->text();
    }
    QTest::keyClick(&d, Qt::Key_C, Qt::ControlModifier);
  });
  dialog.Execute("?", mtCustom, {mbYes, mbNo, mbOK, mbCancel, mbIgnore, mbAll}, 0);
  EXPECT_EQ(texts, (QStringList{"&Yes", "y&es no", "Ok", "Cancel", "1 &A&&B",
                                QString::fromUtf16(u"همه")}));
  // The copied captions lose every "&".
  EXPECT_TRUE(QApplication::clipboard()->text().contains("Yes   yes no   Ok   Cancel   1 AB   "));

  // With automatic hot keys off, the caption is shown as set, its own "&" kept.
  dialog.SetAutoHotKeys(false);
  QString plain;
  WhenShown([&](QDialog& d) { plain = d.findChild<QPushButton*>("Cancel")->text(); });
  dialog.Execute("?", mtCustom, {mbCancel}, 0);
  EXPECT_EQ(plain, "Can&cel");
}

// The visible check box sits under the message, aligned with its left edge, and makes the dialog
// taller.
TEST_F(MessageDialogTest, CheckBoxFollowsItsControlAndWidensTheDialog) {
  TMessageDialog dialog;
  dialog.CheckBox().SetCaption("Do not ask again");
  dialog.CheckBox().SetVisible(true);
  int heightWith = 0, heightWithout = 0;
  QRect box, message;
  WhenShown([&](QDialog& d) {
    heightWith = d.height();
    auto* control = d.findChild<QCheckBox*>();
    ASSERT_NE(control, nullptr);
    box = control->geometry();
    message = d.findChild<QLabel*>("Message")->geometry();
    control->click();
    // A caption change while the dialog is shown reaches the live control at once.
    dialog.CheckBox().SetCaption("changed");
    EXPECT_EQ(control->text(), "changed");
  });
  dialog.Execute("?", mtInformation, {mbOK}, 0);
  EXPECT_TRUE(dialog.CheckBox().Checked());
  EXPECT_EQ(box.left(), message.left());
  // The control is gone: changes no longer reach it.
  dialog.CheckBox().SetChecked(false);
  QCheckBox control("From a control");
  control.setChecked(true);
  // AssignFrom copies both the caption and the checked state from a standalone QCheckBox.
  dialog.CheckBox().AssignFrom(control);
  EXPECT_EQ(dialog.CheckBox().Caption(), "From a control");
  EXPECT_TRUE(dialog.CheckBox().Checked());
  dialog.CheckBox().SetChecked(false);

  dialog.CheckBox().SetVisible(false);
  WhenShown([&](QDialog& d) { heightWithout = d.height(); });
  dialog.Execute("?", mtInformation, {mbOK}, 0);
  // The difference is exactly the check box's height plus one vertical margin.
  EXPECT_EQ(heightWith - heightWithout, box.height() + UnitsOf(TahomaFont()).vm);
}

// OnShow runs before OnClose. BiDiMode follows the application until it is set explicitly, which
// clears ParentBiDiMode, and SetParentFont(true) undoes an explicit SetFont.
TEST_F(MessageDialogTest, EventsAndParentSettings) {
  TMessageDialog dialog;
  QStringList events;
  dialog.OnShow = [&](TMessageDialog&) { events << "show"; };
  dialog.OnClose = [&](TMessageDialog&) { events << "close"; };
  WhenShown([](QDialog& d) { d.findChild<QPushButton*>("OK")->click(); });
  dialog.Execute("?", mtWarning, {mbOK}, 0);
  EXPECT_EQ(events, (QStringList{"show", "close"}));

  EXPECT_TRUE(dialog.ParentBiDiMode());
  TestApplication().SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(dialog.BiDiMode(), bdRightToLeft);
  dialog.SetBiDiMode(bdLeftToRight);
  EXPECT_FALSE(dialog.ParentBiDiMode());
  EXPECT_EQ(dialog.BiDiMode(), bdLeftToRight);

  QFont font = TahomaFont(20);
  dialog.SetFont(font);
  EXPECT_FALSE(dialog.ParentFont());
  dialog.SetParentFont(true);
  EXPECT_EQ(dialog.Font(), TahomaFont());
}

// A replacement icon is shown at its own size. A null pixmap restores the stock 32x32 error icon,
// while mtCustom stays without one.
TEST_F(MessageDialogTest, IconsCanBeReplacedAndRestored) {
  TMessageDialog dialog;
  QPixmap small(16, 16);
  small.fill(Qt::red);
  dialog.Icons().SetIcon(mtError, small);
  QSize shown;
  WhenShown([&](QDialog& d) { shown = d.findChild<QLabel*>("Image")->size(); });
  dialog.Execute("?", mtError, {mbOK}, 0);
  EXPECT_EQ(shown, QSize(16, 16));

  dialog.Icons().SetIcon(mtError, QPixmap());
  EXPECT_EQ(dialog.Icons().Icon(mtError).size(), QSize(32, 32));
  dialog.Icons().SetIcon(mtCustom, QPixmap());
  EXPECT_TRUE(dialog.Icons().Icon(mtCustom).isNull());
}

TEST_F(MessageDialogTest, LeftToRightDialogIsNotMirrored) {
  TMessageDialog dialog;
  dialog.SetBiDiMode(bdLeftToRight);
  QRect image, ok;
  WhenShown([&](QDialog& d) {
    image = d.findChild<QLabel*>("Image")->geometry();
    ok = d.findChild<QPushButton*>("OK")->geometry();
  });
  dialog.Execute("?", mtError, {mbOK}, 0);
  const TUnits u = UnitsOf(TahomaFont());
  EXPECT_EQ(image.left(), u.hm);
  // Unmirrored, OK ends one margin before the minimum width: with mw 520 and hm 16, ok.right() is
  // 503.
  EXPECT_EQ(ok.right() + 1, u.mw - u.hm);
}

}  // namespace
