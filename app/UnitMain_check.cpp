// The list checker in the window: its button in the top panel (the findings go to the findings
// panel), and the open pair's files every reader of the list asks for.
#include <QLabel>

#include "app/UnitMain.h"
#include "app/findings_panel.h"
#include "app/list_read_only.h"
#include "codec/win1256.h"
#include "dialogs/sdialogs.h"
#include "engine/dbf.h"
#include "platform/rtl/sysutils.h"

TListPairFiles TfrmCollectiveSecurityInsuranceFloppyEditor::OpenPairFiles() {
  auto* header = static_cast<TDbf*>(dsDSKKAR.DataSet());
  auto* worker = static_cast<TDbf*>(dsDSKWOR.DataSet());
  if (!header || !worker || !header->Active() || !worker->Active())
    throw Exception(Utf8ToWin1256("ابتدا فايل ليست را انتخاب كنيد."));
  PostPendingEdits();
  return {header->FilePath() + header->TableName(), worker->FilePath() + worker->TableName()};
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::btnCheckClick(QObject*) {
  std::vector<TFinding> findings = CheckList(ReadListPair(OpenPairFiles()));
  int errors = 0, warnings = 0;
  for (const TFinding& finding : findings) {
    errors += finding.Severity == TSeverity::Error;
    warnings += finding.Severity == TSeverity::Warning;
  }
  Findings->ShowCheck(std::move(findings));
  const QString summary = errors == 0 ? QString::fromUtf8("ليست خطايی ندارد.")
                                      : QString::fromUtf8("%1 خطا").arg(errors);
  pRecCount->setText(warnings == 0 ? summary
                                   : summary + QString::fromUtf8("، %1 هشدار").arg(warnings));
}
