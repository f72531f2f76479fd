#include "app/list_totals.h"

#include <QPushButton>

#include "app/guarded.h"
#include "app/list_fields.h"
#include "dialogs/sdialogs.h"
#include "engine/dbf.h"
#include "engine/dbf_dbffile.h"
#include "list/totals.h"

TListTotals::TListTotals(TListWindow& window, QWidget* parent) : FWindow(window) {
  btnTotals = new QPushButton(QString::fromUtf8("محاسبه جمع‌ها"), parent);
  btnTotals->setObjectName("btnTotals");
  QObject::connect(btnTotals, &QPushButton::clicked, btnTotals,
                   [this] { Guarded([&] { ComputeAndWrite(); }); });
}

void TListTotals::ComputeAndWrite() {
  const TListPairFiles files = FWindow.OpenPairFiles();
  // Totals from the rows of a list cut short would overwrite the header's count of the rows
  // that are missing.
  if (BeforeWrite) BeforeWrite();
  std::vector<TListTotal> changed;
  QString changes;
  for (const TListTotal& total : ComputeTotals(ReadListPair(files))) {
    if (!total.Differs()) continue;
    changed.push_back(total);
    changes += "\n" + ColumnTitle(FWindow.HeaderGrid(), total.HeaderField) + ": " +
               (total.Current ? QString::number(*total.Current) : QString()) +
               QString::fromUtf8(" ← ") + QString::number(total.Computed);
  }
  if (changed.empty()) {
    ShowMsgDlg(QString::fromUtf8("جمع‌های سربرگ با رديف‌های ليست برابر است."), mtInformation,
               {mbOK}, 0);
    return;
  }
  if (ShowMsgDlg(QString::fromUtf8("جمع‌های سربرگ از رديف‌ها:") + changes +
                     QString::fromUtf8("\nنوشته شود؟"),
                 mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
    return;
  // Past BeforeWrite a list cut short is one the user chose to go on with: the worker table
  // takes the count of the rows it holds, which the totals are made of, so both agree again.
  if (TDbf* worker = FWindow.WorkerDataSet(); worker->RepairCutShort())
    worker->DbfFile()->MendHeaderBeforeWrite();
  TDbf& header = *FWindow.HeaderDataSet();
  header.First();
  header.Edit();
  try {
    for (const TListTotal& total : changed)
      header.FieldByName(total.HeaderField)->SetAsLargeInt(total.Computed);
    header.Post();
  } catch (...) {
    header.Cancel();
    throw;
  }
  FWindow.ShowStatus(
      QString::fromUtf8("%1 جمع سربرگ نوشته شد؛ «برگشت آخرين تغيير» آن را برمی‌گرداند.")
          .arg(changed.size()));
}
