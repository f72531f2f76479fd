// Building, laying out and running the message dialog window. Sizes are in units of the
// window font's average character width and height, so the dialog keeps its proportions with
// any font; the layout is computed left to right and then mirrored for right-to-left windows.
#include "dialogs/sdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/fonts.h"

namespace {

const char* const ButtonNames[MsgDlgButtonCount] = {"Yes",   "No",  "OK",      "Cancel",
                                                    "Abort", "Retry", "Ignore", "All",
                                                    "NoToAll", "YesToAll", "Help"};

// Rounded n·numerator/denominator, as the platform's MulDiv.
int MulDiv(int n, int numerator, int denominator) {
  // Rounds half up by adding half the denominator before dividing. Example: MulDiv(6, 13, 8) is
  // (156 + 8) / 16 = 10, where 6·13/8 = 9.75.
  return (n * numerator * 2 + denominator) / (2 * denominator);
}

// Drops each single '&' so a caption's own marks give way to the computed hot key. A doubled '&&',
// a literal ampersand, stays doubled, and a trailing lone '&' is dropped: "&Yes" gives "Yes",
// "A&&B" stays "A&&B".
QString StripAccelerators(const QString& caption) {
  QString result;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] != u'&') {
      result += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == u'&') {
      result += u"&&";
      ++i;
    }
  }
  return result;
}

bool IsAsciiLetter(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Gives each caption but OK's and Cancel's a hot key on its first ASCII letter that no earlier
// button of the dialog took.
class THotKeys {
public:
  QString Apply(TMsgDlgBtn button, const QString& caption) {
    QString text = StripAccelerators(caption);
    if (button == mbOK || button == mbCancel) return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (!IsAsciiLetter(text[i])) continue;
      // Case-folded index 0..25 into FTaken, so 'r' and 'R' count as one letter. Captions with no
      // ASCII letter, such as the Persian defaults, get no hot key.
      const int letter = text[i].toUpper().unicode() - u'A';
      if (FTaken[letter]) continue;
      FTaken[letter] = true;
      // The '&' goes just before the chosen letter. Example: "Abort" takes A, so a later "All"
      // becomes "A&ll".
      text.insert(i, u'&');
      break;
    }
    return text;
  }

private:
  bool FTaken[26] = {};
};

// Flips each child's x within its parent's width and recurses, so buttons mirror inside their
// panel as the panel does inside the form; separate windows are skipped. Example: with a parent
// 300 wide, a child at 10 and 50 wide moves to 240.
void MirrorChildren(QWidget& parent) {
  for (QObject* object : parent.children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (!child || child->isWindow()) continue;
    QRect g = child->geometry();
    g.moveLeft(parent.width() - g.left() - g.width());
    child->setGeometry(g);
    MirrorChildren(*child);
  }
}

}  // namespace

// The dialog window: forwards show and close to its component, copies on Ctrl+C and answers
// Escape with the cancel button.
class TMessageForm : public QDialog {
public:
  explicit TMessageForm(TMessageDialog& owner) : FOwner(owner) {}

  QPushButton* CancelButton = nullptr;
  QString Message;
  std::vector<QPushButton*> Buttons;

  // Buttons and reject all end here, so OnClose runs before QDialog stores the result and hides
  // the window.
  void done(int result) override {
    FOwner.DoClose();
    QDialog::done(result);
  }
  // Closing the window without a button answers Cancel.
  void reject() override { done(mrCancel); }

protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    FOwner.DoShow();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // The keypad flag is masked out so keypad keys compare like main-keyboard keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_C && modifiers == Qt::ControlModifier) {
      QApplication::beep();
      QApplication::clipboard()->setText(FOwner.GetDialogText());
    } else if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
      // Escape is not passed on to QDialog. When none of Cancel, No or OK is in the set, there is
      // no cancel button and Escape does nothing instead of rejecting.
      if (CancelButton) CancelButton->click();
    } else {
      QDialog::keyPressEvent(event);
    }
  }

private:
  TMessageDialog& FOwner;
};

TMessageDialog::TMessageDialog(QObject* owner) : QObject(owner), FFont(TahomaFont()) {}

TMessageDialog::~TMessageDialog() = default;

TBiDiMode TMessageDialog::BiDiMode() const {
  if (FParentBiDiMode && Application()) return Application()->BiDiMode();
  return FBiDiMode;
}

void TMessageDialog::SetBiDiMode(TBiDiMode mode) {
  FBiDiMode = mode;
  FParentBiDiMode = false;
}

void TMessageDialog::SetFont(const QFont& font) {
  FFont = font;
  FParentFont = false;
}

void TMessageDialog::SetParentFont(bool value) {
  FParentFont = value;
  if (value) FFont = TahomaFont();
}

TModalResult TMessageDialog::Execute(const QString& message, TMsgDlgType type,
                                     TMsgDlgButtons buttons, int32_t helpContext) {
  // When Retry is not in the set either, no button becomes default, since BuildForm compares each
  // shown button with it.
  TMsgDlgBtn defaultButton = mbRetry;
  if (buttons.Contains(mbOK)) defaultButton = mbOK;
  else if (buttons.Contains(mbYes)) defaultButton = mbYes;
  return ExecuteWithDefault(message, type, helpContext, defaultButton, buttons);
}

TModalResult TMessageDialog::ExecuteWithDefault(const QString& message, TMsgDlgType type,
                                                int32_t helpContext, TMsgDlgBtn defaultButton,
                                                TMsgDlgButtons buttons) {
  std::unique_ptr<TMessageForm> form = BuildForm(message, type, helpContext, defaultButton, buttons);
  FForm = form.get();
  // Declared after `form`, so it is destroyed first, on return or exception. The check box is
  // detached while its control still exists, and FForm is cleared before the window is freed, so
  // GetDialogText never reads a freed form.
  struct TRelease {
    TMessageDialog& Owner;
    ~TRelease() {
      Owner.FCheckBox.Detach();
      Owner.FForm = nullptr;
    }
  } release{*this};
  return form->exec();
}

std::unique_ptr<TMessageForm> TMessageDialog::BuildForm(const QString& message, TMsgDlgType type,
                                                        int32_t helpContext,
                                                        TMsgDlgBtn defaultButton,
                                                        TMsgDlgButtons buttons) {
  auto form = std::make_unique<TMessageForm>(*this);
  const TBiDiMode bidi = BiDiMode();
  form->setLayoutDirection(LayoutDirectionOf(bidi));
  form->setAutoFillBackground(true);
  form->setBackgroundRole(QPalette::Window);
  form->setFont(FFont);
  form->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  form->setWindowIcon(QApplication::windowIcon());
  form->Message = message;
  const QString& caption = FCaptions.Caption(type);
  // An empty type caption, like mtCustom's default, is replaced by the application title when an
  // application object exists.
  form->setWindowTitle(!caption.isEmpty() || !Application() ? caption : Application()->Title());

  const QFontMetrics metrics(FFont);
  // Below, horizontal sizes are MulDiv(units, a, 4) and vertical ones MulDiv(units, h, 8). Example
  // with a = 7, h = 13: hm = 14, vm = 10, bw = 105, bh = 23, bsp = 7, mw = 455.
  const int a = metrics.averageCharWidth();
  const int h = metrics.height();
  const int hm = MulDiv(8, a, 4), vm = MulDiv(6, h, 8);
  const int hs = MulDiv(8, a, 4), vs = MulDiv(5, h, 8);
  int bw = MulDiv(60, a, 4), bh = MulDiv(14, h, 8);
  const int bsp = MulDiv(4, a, 4), mw = MulDiv(260, a, 4);

  // bw and bh go in as the minimum button size and come out fitted to the widest and tallest
  // caption shown; every button gets that one size.
  const int n = FButtonCaptions.MeasureButtons(metrics, buttons, bh, bw);
  const int g = n > 0 ? n * bw + (n - 1) * bsp : 0;

  const QScreen* screen = QGuiApplication::primaryScreen();
  // Wraps the message at a third of the primary screen's width; the rect's width is what the text
  // actually needs.
  QRect text = metrics.boundingRect(QRect(0, 0, screen->geometry().width() / 3, 0),
                                    Qt::TextWordWrap | Qt::TextExpandTabs, message);
  text.moveTo(hm, vm);
  int tw = text.width();
  const int th = text.height();
  int cw = 2 * hm + tw;
  int ch = 2 * vm + th;

  const QPixmap& icon = FIcons.Icon(type);
  if (!icon.isNull()) {
    // The icon sits at the left margin and the text moves right by its width plus hs. Text shorter
    // than the icon is centred on it, and the height grows to the icon's.
    text.translate(icon.width() + hs, 0);
    cw += icon.width() + hs;
    if (th < icon.height()) {
      text.translate(0, (icon.height() - th) / 2);
      ch += icon.height() - th;
    }
  }
  // The width grows first to fit the button row with margins, then to the minimum mw, and the text
  // box takes the extra width each time. Example: cw 200 with g 329 and hm 14 becomes 357, then
  // 455.
  if (cw < 2 * hm + g) {
    tw += 2 * hm + g - cw;
    cw = 2 * hm + g;
  }
  if (cw < mw) {
    tw += mw - cw;
    cw = mw;
  }
  QSize checkSize;
  if (FCheckBox.Visible()) {
    // The check box wraps at the final text width and may widen the dialog further.
    checkSize = FCheckBox.MeasureCheckBox(metrics, tw);
    if (tw < checkSize.width()) {
      cw += checkSize.width() - tw;
      tw = checkSize.width();
    }
  }
  text.setWidth(tw);

  if (!icon.isNull()) {
    auto* image = new QLabel(form.get());
    image->setObjectName("Image");
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(icon);
    image->setGeometry(hm, vm, icon.width(), icon.height());
  }
  if (!message.isEmpty()) {
    auto* label = new QLabel(form.get());
    label->setObjectName("Message");
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Without right-to-left alignment, AlignAbsolute pins AlignLeading to the left edge whatever
    // the layout direction; with it, leading follows the form's direction.
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop |
                        (UseRightToLeftAlignment(bidi) ? Qt::Alignment() : Qt::AlignAbsolute));
    label->setText(message);
    label->setGeometry(text);
  }
  if (FCheckBox.Visible()) {
    auto* box = new QCheckBox(form.get());
    box->setObjectName("CheckBox");
    // Placed at ch, which already includes the bottom margin under the message, and aligned with
    // the text's left edge.
    box->setGeometry(text.left(), ch, checkSize.width(), checkSize.height());
    FCheckBox.Attach(*box);
    ch += vm + checkSize.height();
  }
  if (n > 0) {
    auto* panel = new QWidget(form.get());
    panel->setObjectName("ButtonsPanel");
    panel->setGeometry(0, ch, cw, 2 * vs + bh - 1);
    auto* bevel = new QFrame(panel);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Plain);
    bevel->setForegroundRole(QPalette::Mid);
    bevel->setGeometry(0, 0, cw, 1);

    // This is the button Escape clicks: Cancel, else No, else OK. When OK is absent too, no button
    // gets the role.
    const TMsgDlgBtn cancelButton = buttons.Contains(mbCancel) ? mbCancel
                                    : buttons.Contains(mbNo)   ? mbNo
                                                               : mbOK;
    THotKeys hotKeys;
    // Buttons are right-aligned in enum order. Example: n = 3, bw 105 and bsp 7 give g = 329, and
    // with cw 455 and hm 14 they start at x = 112.
    int x = cw - g - hm;
    for (int i = 0; i < MsgDlgButtonCount; ++i) {
      const auto index = TMsgDlgBtn(i);
      if (!buttons.Contains(index)) continue;
      auto* button = new QPushButton(panel);
      button->setObjectName(ButtonNames[i]);
      const QString& buttonCaption = FButtonCaptions.Caption(index);
      button->setText(FAutoHotKeys ? hotKeys.Apply(index, buttonCaption) : buttonCaption);
      button->setGeometry(x, vs, bw, bh);
      x += bw + bsp;
      // Help does not close the dialog; it asks the application for help on helpContext.
      if (index == mbHelp) {
        QObject::connect(button, &QPushButton::clicked, form.get(), [helpContext] {
          if (Application()) Application()->HelpContext(helpContext);
        });
      } else {
        QObject::connect(button, &QPushButton::clicked, form.get(),
                         [f = form.get(), result = ModalResults[i]] { f->done(result); });
      }
      if (index == defaultButton) {
        button->setDefault(true);
        button->setFocus();
      }
      if (index == cancelButton) form->CancelButton = button;
      form->Buttons.push_back(button);
    }
  }
  form->setFixedSize(cw, n > 0 ? ch + bh + 2 * vs : ch);
  // Mirroring runs after every geometry is set, because all of them were computed left to right.
  if (UseRightToLeftAlignment(bidi)) MirrorChildren(*form);
  // The timer is a child of the form, so it ends with the window; it calls DoCallbackTimer each
  // second while the dialog shows.
  if (FCallbackTimer) {
    auto* timer = new QTimer(form.get());
    timer->setObjectName("Timer");
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, form.get(), [this] { DoCallbackTimer(); });
    timer->start();
  }
  // Centred on the primary screen, after setFixedSize so rect() has the final size.
  form->move(screen->geometry().center() - form->rect().center());
  return form;
}

QString TMessageDialog::GetDialogText() const {
  if (!FForm) return QString();
  // Rules are 27 dashes and lines end in CRLF. Each button caption has every '&' removed and is
  // followed by three spaces.
  const QString rule(27, u'-');
  const QString crlf = QStringLiteral("\r\n");
  QString buttons;
  for (const QPushButton* button : FForm->Buttons) {
    buttons += QString(button->text()).remove(u'&') + QStringLiteral("   ");
  }
  return rule + crlf + FForm->windowTitle() + crlf + rule + crlf + FForm->Message + crlf + rule +
         crlf + buttons + crlf + rule + crlf;
}

void TMessageDialog::DoShow() {
  if (OnShow) OnShow(*this);
}

void TMessageDialog::DoClose() {
  if (OnClose) OnClose(*this);
}

void TMessageDialog::DoCallbackTimer() {
  if (OnCallbackTimer) OnCallbackTimer(*this);
}

TModalResult ShowMsgDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                        int32_t helpContext) {
  // SetBiDiMode clears ParentBiDiMode, so the dialog is right-to-left whatever the application's
  // reading order.
  TMessageDialog dialog(Application());
  dialog.SetBiDiMode(bdRightToLeft);
  return dialog.Execute(message, type, buttons, helpContext);
}

TModalResult ShowMsgDlgWithDefault(const QString& message, TMsgDlgType type,
                                   TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) {
  TMessageDialog dialog(Application());
  dialog.SetBiDiMode(bdRightToLeft);
  return dialog.ExecuteWithDefault(message, type, 0, defaultButton, buttons);
}
