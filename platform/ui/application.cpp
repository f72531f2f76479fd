// The application object and its default error display.
#include "platform/ui/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include "platform/rtl/sysutils.h"
#include "platform/ui/fonts.h"
#include "platform/ui/qt_text.h"

namespace {

// Set by the constructor and cleared by the destructor; Application() returns it.
TApplication* TheApplication = nullptr;

// Qt's own texts (the file dialog, standard buttons) in Persian, from the translations the
// system's Qt ships.
void InstallPersianQtTexts(QApplication& application) {
  // Parented to the application so it is freed with it; deleted at once when no translation loads.
  auto* translator = new QTranslator(&application);
  if (translator->load(QLocale(QLocale::Persian, QLocale::Iran), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
  else
    delete translator;
}

void ShowCriticalBox(const QString& text, const QString& caption) {
  QMessageBox::critical(QApplication::activeWindow(), caption, text);
}

}  // namespace

TApplication* Application() { return TheApplication; }

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), FMessageBox(ShowCriticalBox) {
  TheApplication = this;
  InstallFontFallbacks();
  InstallPersianQtTexts(*this);
}

TApplication::~TApplication() { TheApplication = nullptr; }

void TApplication::SetBiDiMode(TBiDiMode mode) {
  FBiDiMode = mode;
  setLayoutDirection(LayoutDirectionOf(mode));
}

int TApplication::Run() { return exec(); }

void TApplication::ShowException(const std::exception& error) {
  // EAbort is dropped without any display.
  if (dynamic_cast<const EAbort*>(&error)) return;
  FMessageBox(MessageToQString(error.what()), FTitle);
}

void TApplication::HandleException() {
  try {
    // Rethrows the exception in flight; with none active, this terminates the program. Exceptions
    // not derived from std::exception pass on to the caller.
    throw;
  } catch (const std::exception& error) {
    ShowException(error);
  }
}

void TApplication::SetMessageBoxProc(TMessageBoxProc proc) {
  // An empty proc restores the default box.
  FMessageBox = proc ? std::move(proc) : TMessageBoxProc(ShowCriticalBox);
}

void TApplication::HelpContext(int helpContext) {
  if (OnHelp) OnHelp(helpContext);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error);
    // Returning true marks the event handled, so the message loop continues.
    return true;
  }
}
