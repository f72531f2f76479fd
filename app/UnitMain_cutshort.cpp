// A list with a table cut short: its header counts more rows than the file holds. The list is
// shown read-only with a warning at open, since any write would store the count the file holds
// and erase the only sign that rows are missing; the user may go on, and the first write then
// repairs the count.
#include <filesystem>

#include "app/UnitMain.h"
#include "dialogs/sdialogs.h"
#include "engine/dbf.h"
#include "engine/dbf_dbffile.h"
#include "platform/rtl/sysutils.h"

namespace {

const char kReadOnlyWord[] = "فقط خواندني";

// One table's part of the warning; empty when it is whole.
QString CutShortText(const TDbf& table) {
  TDbfFile* file = table.DbfFile();
  if (!file || !file->CutShort()) return {};
  return QString::fromUtf8("فايل «%1» %2 رديف دارد، اما سرآيند آن %3 رديف مي‌شمارد؛ شايد فايل "
                           "ناقص كپي شده است.\n")
      .arg(QString::fromStdString(std::filesystem::path(file->FileName()).filename().string()))
      .arg(file->CountRecords())
      .arg(file->HeaderRecordCount());
}

}  // namespace

void TfrmCollectiveSecurityInsuranceFloppyEditor::CheckCutShort(TDbf& header, TDbf& worker) {
  const QString cut = CutShortText(header) + CutShortText(worker);
  if (cut.isEmpty()) return;
  SetListReadOnly(true);
  if (ShowMsgDlg(cut + QString::fromUtf8("ليست فقط براي خواندن باز شد.\nويرايش ادامه يابد؟ با "
                                         "اولين ذخيره، تعداد رديف‌هاي سرآيند برابر رديف‌هاي "
                                         "فايل مي‌شود."),
                 mtWarning, {mbYes, mbNo}, 0) != mrYes)
    return;
  header.SetRepairCutShort(true);
  worker.SetRepairCutShort(true);
  SetListReadOnly(false);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::SetListReadOnly(bool on) {
  FListReadOnly = on;
  const QString suffix = QString::fromUtf8(" - ") + QString::fromUtf8(kReadOnlyWord);
  QString title = windowTitle();
  if (title.endsWith(suffix)) title.chop(suffix.size());
  setWindowTitle(on ? title + suffix : title);
  dsDSKWORDataChange(&dsDSKWOR, nullptr);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::RefuseWhileReadOnly() {
  if (!FListReadOnly) return;
  ShowMsgDlg(QString::fromUtf8("اين ليست فقط براي خواندن باز شده است: فايل آن كمتر از رديف‌هايي "
                               "كه سرآيندش مي‌شمارد رديف دارد. براي ويرايش، ليست را دوباره باز "
                               "كنيد و ادامه ويرايش را بپذيريد."),
             mtError, {mbOK}, 0);
  Abort();
}

QString TfrmCollectiveSecurityInsuranceFloppyEditor::ReadOnlyStatusText() const {
  return FListReadOnly ? QString::fromUtf8("     ") + QString::fromUtf8(kReadOnlyWord) : QString();
}
