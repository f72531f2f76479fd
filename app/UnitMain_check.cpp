// The list checker and the header totals in the window: the two buttons of the top panel (the
// findings go to the findings panel) and the confirmation before totals are written.
#include <QLabel>

#include "app/UnitMain.h"
#include "app/findings_panel.h"
#include "app/list_check.h"
#include "app/list_read_only.h"
#include "codec/win1256.h"
#include "dialogs/sdialogs.h"
#include "engine/dbf.h"
#include "list/totals.h"
#include "platform/rtl/sysutils.h"

TListPairFiles TfrmCollectiveSecurityInsuranceFloppyEditor::OpenPairFiles() {
  auto* header = static_cast<TDbf*>(dsDSKKAR.DataSet());
  auto* worker = static_cast<TDbf*>(dsDSKWOR.DataSet());
  if (!header || !worker || !header->Active() || !worker->Active())
    throw Exception(Utf8ToWin1256("ابتدا فايل ليست را انتخاب كنيد."));
  PostPendingEdits();
  return {header->FilePath() + header->TableName(), worker->FilePath() + worker->TableName()};
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::btnCheckClick(QObject*) { Check->Run(); }

void TfrmCollectiveSecurityInsuranceFloppyEditor::btnTotalsClick(QObject*) {
  const TListPairFiles files = OpenPairFiles();
  // Totals from the rows of a list cut short would overwrite the header's count of the rows
  // that are missing.
  ReadOnly->RefuseWhileReadOnly();
  QString changes;
  for (const TListTotal& total : ComputeTotals(ReadListPair(files))) {
    if (!total.Differs()) continue;
    changes += "\n" + ColumnTitle(*sdbgK, total.HeaderField) + ": " +
               (total.Current ? QString::number(*total.Current) : QString()) +
               QString::fromUtf8(" ← ") + QString::number(total.Computed);
  }
  if (changes.isEmpty()) {
    ShowMsgDlg(QString::fromUtf8("جمع‌های سربرگ با رديف‌های ليست برابر است."), mtInformation,
               {mbOK}, 0);
    return;
  }
  if (ShowMsgDlg(QString::fromUtf8("جمع‌های سربرگ از رديف‌ها:") + changes +
                     QString::fromUtf8("\nنوشته شود؟"),
                 mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
    return;
  // Past RefuseWhileReadOnly a list cut short is one the user chose to go on with: repaired.
  WriteTotals(files, false, static_cast<TDbf*>(dsDSKWOR.DataSet())->RepairCutShort());
  dsDSKKAR.DataSet()->Refresh();
}
