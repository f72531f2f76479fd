/*
 * Holds a list window in a read-only mode when a table file has fewer rows than its header counts.
 * CheckCutShort builds the warning from both tables and marks the window; if the user agrees to go
 * on, it makes both tables correct the count at the next save and lifts the mode. Set adds or
 * removes the title suffix, StatusText gives the status-line word, and RefuseWhileReadOnly is
 * called before an edit. Leaving the list clears the mode.
 */
#include "app/list_read_only.h"

#include <QWidget>

#include <filesystem>

#include "dialogs/sdialogs.h"
#include "engine/dbf.h"
#include "engine/dbf_dbffile.h"
#include "platform/rtl/sysutils.h"

namespace {

const char kReadOnlyWord[] = "فقط خواندني";

// One table's part of the warning; empty when it is whole.
QString CutShortText(const TDbf& table) {
  TDbfFile* file = table.DbfFile();
  // A table without a file counts as whole, so the joined text is empty only when both tables are
  // whole.
  if (!file || !file->CutShort()) return {};
  return QString::fromUtf8("فايل «%1» %2 رديف دارد، اما سرآيند آن %3 رديف مي‌شمارد؛ شايد فايل "
                           "ناقص كپي شده است.\n")
      .arg(QString::fromStdString(std::filesystem::path(file->FileName()).filename().string()))
      .arg(file->CountRecords())
      .arg(file->HeaderRecordCount());
}

}  // namespace

TListReadOnly::TListReadOnly(TListWindow& window) : FWindow(window) {
  window.WhenListLeft([this] { Set(false); });
}

void TListReadOnly::CheckCutShort(TDbf& header, TDbf& worker) {
  const QString cut = CutShortText(header) + CutShortText(worker);
  if (cut.isEmpty()) return;
  // The window is marked before asking, so the title shows the mode while the question is open,
  // and a "No" leaves it on.
  Set(true);
  FWindow.RefreshStatus();
  if (ShowMsgDlg(cut + QString::fromUtf8("ليست فقط براي خواندن باز شد.\nويرايش ادامه يابد؟ با "
                                         "اولين ذخيره، تعداد رديف‌هاي سرآيند برابر رديف‌هاي "
                                         "فايل مي‌شود."),
                 mtWarning, {mbYes, mbNo}, 0) != mrYes)
    return;
  header.SetRepairCutShort(true);
  worker.SetRepairCutShort(true);
  Set(false);
  FWindow.RefreshStatus();
}

void TListReadOnly::Set(bool on) {
  FOn = on;
  QWidget* window = FWindow.Window();
  const QString suffix = QString::fromUtf8(" - ") + QString::fromUtf8(kReadOnlyWord);
  QString title = window->windowTitle();
  // The suffix is removed first, so a repeated Set(true) never doubles it and Set(false) restores
  // the plain title.
  if (title.endsWith(suffix)) title.chop(suffix.size());
  window->setWindowTitle(on ? title + suffix : title);
}

void TListReadOnly::RefuseWhileReadOnly() {
  // When the mode is off, this returns without a message, and the edit goes ahead.
  if (!FOn) return;
  ShowMsgDlg(QString::fromUtf8("اين ليست فقط براي خواندن باز شده است: فايل آن كمتر از رديف‌هايي "
                               "كه سرآيندش مي‌شمارد رديف دارد. براي ويرايش، ليست را دوباره باز "
                               "كنيد و ادامه ويرايش را بپذيريد."),
             mtError, {mbOK}, 0);
  Abort();
}

QString TListReadOnly::StatusText() const {
  return FOn ? QString::fromUtf8("     ") + QString::fromUtf8(kReadOnlyWord) : QString();
}
