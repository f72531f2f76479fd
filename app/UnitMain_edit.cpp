// The editor's own editing rules: no worker inserts, no deletes from the window, packing after
// a worker deletion, the codec on Persian text fields, and the current worker's position.
#include <QLabel>
#include <QLineEdit>

#include "app/UnitMain.h"
#include "codec/iransystem.h"
#include "dialogs/sdialogs.h"
#include "engine/dbf.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/dbgrid.h"

namespace {

// The bytes a text field holds in the file. Lists written by other programs often carry
// narrower columns than the persistent field declares (names of 20 or 50 for 60), and the
// engine cuts a longer value to the file's width without a word.
int StoredWidth(const TField& field) {
  int width = field.Size();
  if (TDataSet* dataSet = field.DataSet())
    if (const TFieldDef* def = dataSet->FieldDefs().FindDef(field.FieldName()))
      if (def->Size > 0 && def->Size < width) width = def->Size;
  return width;
}

}  // namespace

void TfrmCollectiveSecurityInsuranceFloppyEditor::DSKWOR1BeforeInsert(TDataSet*) { Abort(); }

// The grid is one row tall: a second row added there could be neither seen nor deleted.
void TfrmCollectiveSecurityInsuranceFloppyEditor::DSKKAR1BeforeInsert(TDataSet* DataSet) {
  RefuseWhileReadOnly();
  if (!DataSet->IsEmpty()) Abort();
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::sdbgWKeyDown(TDBGrid*, uint16_t& Key,
                                                              TShiftState Shift) {
  if ((Shift & ssCtrl) && Key == VK_DELETE) Key = 0;
  if (Key != 0 && ListToolKey(Key, Shift)) Key = 0;
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::DSKWOR1AfterDelete(TDataSet*) {
  auto* worker = static_cast<TDbf*>(dsDSKWOR.DataSet());
  worker->RequestExclusive();
  try {
    worker->PurgeDeleted();
  } catch (...) {
    worker->ReleaseExclusive();
    throw;
  }
  worker->ReleaseExclusive();
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::DSKWOR1DSW_IDGetText(TField* Sender,
                                                                      std::string& Text, bool) {
  Text = IranSystemToDisplay(Sender->AsString());
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::DSKWOR1DSW_IDSetText(TField* Sender,
                                                                      const std::string& Text) {
  std::string stored;
  try {
    if (!Trim(Text).empty()) stored = DisplayToIranSystem(Text);
  } catch (const std::exception&) {
    stored.clear();
  }
  // The stored form can outgrow the field (a lam-alef typed as two letters stays one byte,
  // but restored word gaps do not): cutting it would drop the logically first letters, which
  // visual order stores last, so the value is refused and the cell keeps what it had.
  const int width = StoredWidth(*Sender);
  if (static_cast<int>(stored.size()) > width) {
    ShowMsgDlg(QString::fromUtf8("متن وارد شده براي اين فيلد طولاني است. اندازه فيلد %1 حرف است.")
                   .arg(width),
               mtError, {mbOK}, 0);
    return;
  }
  try {
    Sender->SetAsString(stored);
  } catch (const std::exception&) {
    try {
      Sender->SetAsString(std::string());
    } catch (const std::exception&) {
      // Nothing can be stored now (the dataset left edit state); the value stays as it was.
    }
  }
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::dsDSKWORDataChange(TDataSource*, TField*) {
  TDataSet* worker = dsDSKWOR.DataSet();
  if (!worker || worker->State() != dsBrowse) return;
  // A filter value no row can match leaves no position to show, and the user needs to know why.
  if (worker->Filtered() && !TypedValue()) {
    pRecCount->setText(UnmatchableFilterReason(cbValue->text()));
    return;
  }
  pRecCount->setText(QString("     %1%2%3")
                         .arg(worker->RecNo())
                         .arg(QString::fromUtf8(" از "))
                         .arg(worker->RecordCount()) +
                     FilterCountText() + FindStatusText() + ReadOnlyStatusText());
}
