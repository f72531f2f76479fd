// Program start of the list editor: the application object with its title, the Persian ANSI
// code page, and the main window until it closes. An optional path fills the file box; with
// --screenshot the window (or the dialog it shows) is saved to a PNG instead of being used;
// --version prints the program's version.
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/UnitMain.h"
#include "app/error_display.h"
#include "app/guarded.h"
#include "app/screenshot.h"
#include "lb_version.h"
#include "platform/os/codepage.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
  // Answered before the application object exists, since that needs a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("listeditor %s\n", LbVersion);
    return 0;
  }
  TApplication application(argc, argv);
  application.SetTitle(QString::fromUtf8("تامين اجتماعي"));
  InstallErrorDisplay(application);
  SetAnsiCodePage(1256);

  QString screenshot;
  QString list;
  const QStringList args = application.arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--screenshot" && i + 1 < args.size()) {
      screenshot = args[++i];
    } else if (list.isEmpty() && !args[i].startsWith("--")) {
      list = args[i];
    } else {
      std::fprintf(stderr,
                   "usage: listeditor [--screenshot OUT.png] [LIST]\n"
                   "       listeditor --version\n");
      return 2;
    }
  }

  TfrmCollectiveSecurityInsuranceFloppyEditor window;
  window.show();
  if (!screenshot.isEmpty()) ScheduleScreenshot(window, screenshot);
  // Filled once the loop runs, so a missing partner's dialog shows over the window.
  if (!list.isEmpty()) QTimer::singleShot(0, &window, [&] { Guarded([&] { window.OpenList(list); }); });
  return application.Run();
}
