// Undo in the window: every edit posted to a row since the list was opened goes into the
// journal with the values it replaced; Ctrl+Z and the undo button write them back, newest
// first, through the dataset like any edit (so under the record's lock), and the grids mark the
// rows that still differ from the list as it was opened.
#include "app/UnitMain.h"
#include "dialogs/sdialogs.h"
#include "engine/dbf.h"
#include "platform/ui/dbgrid.h"

namespace {

TFieldValues ValuesOf(const TDataSet& table) {
  TFieldValues values;
  for (int i = 0; i < table.Fields().Count(); ++i) {
    const TField* field = table.Fields()[i];
    values.push_back(field->FieldKind() == fkData ? field->AsString() : std::string());
  }
  return values;
}

}  // namespace

void TfrmCollectiveSecurityInsuranceFloppyEditor::CreateUndo(TDataSet& table) {
  table.AfterEdit = [this](TDataSet* DataSet) { FEditedFrom[DataSet] = ValuesOf(*DataSet); };
  table.AfterCancel = [this](TDataSet* DataSet) { FEditedFrom.erase(DataSet); };
  table.AfterPost = [this](TDataSet* DataSet) {
    // A new header row has no earlier state to go back to: only edits are journaled.
    if (auto from = FEditedFrom.find(DataSet); from != FEditedFrom.end()) {
      if (!FUndoing)
        FUndo.Record(DataSet, static_cast<TDbf*>(DataSet)->PhysicalRecNo(), from->second,
                     ValuesOf(*DataSet));
      FEditedFrom.erase(from);
    }
    if (DataSet == dsDSKWOR.DataSet()) WorkerPosted(DataSet);
  };
  auto* grid = &table == DSKKAR1.get() || &table == DSKKAR0.get() ? sdbgK : sdbgW;
  grid->RowMarked = [this, grid] {
    auto* shown = static_cast<TDbf*>(grid->DataSource()->DataSet());
    return FUndo.Changed(shown, shown->PhysicalRecNo());
  };
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::UndoLastChange() {
  // An edit not yet posted is the newest change: it goes first, as Escape would take it.
  for (TDataSource* source : {&dsDSKKAR, &dsDSKWOR}) {
    TDataSet* table = source->DataSet();
    if (table && (table->State() == dsEdit || table->State() == dsInsert)) {
      table->Cancel();
      return;
    }
  }
  if (FUndo.Empty()) return;
  const TRowChange change = FUndo.Last();
  TDataSet* table = change.Table;
  try {
    table->GotoBookmark(BookmarkOfRecord(change.RecNo));
  } catch (const std::exception&) {
    ShowMsgDlg(QString::fromUtf8("رديفي كه آخرين تغيير در آن بوده با فيلتر فعلي ديده نمي شود. "
                                 "فيلتر را پاك كنيد و دوباره برگشت بزنيد."),
               mtInformation, {mbOK}, 0);
    return;
  }
  table->Edit();
  FUndoing = true;
  try {
    for (const auto& [index, value] : change.Before) table->Fields()[index]->SetAsString(value);
    table->Post();
  } catch (...) {
    FUndoing = false;
    table->Cancel();
    throw;
  }
  FUndoing = false;
  FUndo.DropLast();
}
