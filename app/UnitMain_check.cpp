// The list checker's button in the top panel (TListCheck runs it), and the open pair's files
// every reader of the list asks for.
#include <QLabel>

#include "app/UnitMain.h"
#include "app/list_check.h"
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

void TfrmCollectiveSecurityInsuranceFloppyEditor::btnCheckClick(QObject*) { Check->Run(); }
