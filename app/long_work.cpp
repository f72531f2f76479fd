#include "app/long_work.h"

#include <QCoreApplication>

#include "platform/rtl/sysutils.h"

TLongWork::TLongWork(QWidget* parent, const QString& label)
    : FDialog(label, QString::fromUtf8("انصراف"), 0, 0, parent) {
  FDialog.setWindowModality(Qt::WindowModal);
  FDialog.setLayoutDirection(Qt::RightToLeft);
  FDialog.setMinimumDuration(500);
  FDialog.setValue(0);
}

bool TLongWork::Step(int done, int total) {
  FDialog.setMaximum(total);
  FDialog.setValue(done);
  QCoreApplication::processEvents();
  return !FDialog.wasCanceled();
}

std::function<bool(int, int)> TLongWork::Progress() {
  return [this](int done, int total) { return Step(done, total); };
}

std::function<void(int, int)> TLongWork::ProgressOrAbort() {
  return [this](int done, int total) {
    if (!Step(done, total)) Abort();
  };
}
