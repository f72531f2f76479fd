// Grabs the top window (a modal dialog over the editor, or the editor itself) into a PNG.
#include "app/screenshot.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int kSettleMilliseconds = 400;

}  // namespace

void ScheduleScreenshot(QWidget& window, const QString& path) {
  QTimer::singleShot(kSettleMilliseconds, &window, [&window, path] {
    QWidget* shown = QApplication::activeModalWidget();
    QWidget* target = shown ? shown : &window;
    const bool saved = target->grab().save(path, "PNG");
    if (!saved) std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
    if (shown) shown->close();
    window.close();
    QApplication::exit(saved ? 0 : 1);
  });
}
