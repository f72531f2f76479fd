// The default error display: the exception's text under the application title, nothing for
// EAbort, and exceptions escaping event handlers reach it.
#include "platform/ui/application.h"

#include <QEvent>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "codec/win1256.h"
#include "platform/rtl/sysutils.h"
#include "tests/ui/test_application.h"

namespace {

// One message box that the application showed, as captured by the fixture's proc, in place of a
// real dialog.
struct TShownBox {
  QString Text, Caption;
};

class ErrorDisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApplication().SetTitle(QString::fromUtf16(u"تامين اجتماعي"));
    // The proc records each box instead of showing it, so tests can count and inspect them. The
    // lambda captures this, which is why TearDown must clear it.
    TestApplication().SetMessageBoxProc(
        [this](const QString& text, const QString& caption) { shown.push_back({text, caption}); });
  }
  void TearDown() override { TestApplication().SetMessageBoxProc(nullptr); }

  std::vector<TShownBox> shown;
};

// Throws the exception it is given from its event handler.
class TThrowingObject : public QObject {
public:
  explicit TThrowingObject(std::function<void()> thrower) : FThrower(std::move(thrower)) {}
  bool event(QEvent* event) override {
    // Only QEvent::User reaches the thrower; when it throws, QObject::event is skipped and the
    // exception leaves through the event dispatch.
    if (event->type() == QEvent::User) FThrower();
    return QObject::event(event);
  }

private:
  std::function<void()> FThrower;
};

TEST_F(ErrorDisplayTest, ShowsTheMessageUnderTheTitleAndNothingForAbort) {
  TestApplication().ShowException(Exception("Record locked by another user"));
  // An EAbort shows no box, so only the first call counts toward the expected size of 1.
  TestApplication().ShowException(EAbort());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, "Record locked by another user");
  EXPECT_EQ(shown[0].Caption, QString::fromUtf16(u"تامين اجتماعي"));
}

TEST_F(ErrorDisplayTest, MessageTextIsWindows1256) {
  // The exception carries Windows-1256 bytes, and the box text is expected as the decoded Unicode.
  TestApplication().ShowException(Exception(Utf8ToWin1256("فايل: x")));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, QString::fromUtf16(u"فايل: x"));
}

TEST_F(ErrorDisplayTest, ExceptionsEscapingEventHandlersAreShown) {
  struct TCase {
    const char* name;
    std::function<void()> thrower;
    size_t boxes;
  };
  const TCase cases[] = {
      {"exception", [] { throw Exception("Disk full"); }, 1},
      {"standard exception", [] { throw std::runtime_error("bad"); }, 1},
      {"abort", [] { Abort(); }, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so each count is that case's alone; the abort case expects 0.
    shown.clear();
    TThrowingObject object(c.thrower);
    QEvent event(QEvent::User);
    // sendEvent delivers synchronously, so any box has been recorded before the check.
    QCoreApplication::sendEvent(&object, &event);
    EXPECT_EQ(shown.size(), c.boxes);
  }
}

TEST_F(ErrorDisplayTest, ExceptionFromAButtonsClickHandlerIsShown) {
  QPushButton button("x");
  QObject::connect(&button, &QPushButton::clicked, [] { throw Exception("Cannot post"); });
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, "Cannot post");
}

}  // namespace
