/*
 * Journals each posted edit of a watched table as its physical record number with the values
 * before and after, and writes the before values back on undo. Watch snapshots a row as its edit
 * begins and turns that snapshot into a journal entry when the edit posts. UndoLastChange first
 * cancels a pending edit. Otherwise it edits the last journaled row again with FUndoing set, so
 * that its own post is not journaled, and drops the entry only once that post has succeeded.
 */
#include "app/list_undo.h"

#include <QPushButton>

#include "app/guarded.h"
#include "app/record_bookmark.h"
#include "dialogs/sdialogs.h"
#include "engine/dbf.h"
#include "platform/db/datasource.h"
#include "platform/ui/dbgrid.h"

namespace {

// Every field gets a slot, a non-data field an empty one, so slot i is always field i; undo
// depends on this when it writes values back by index.
TFieldValues ValuesOf(const TDataSet& table) {
  TFieldValues values;
  for (int i = 0; i < table.Fields().Count(); ++i) {
    const TField* field = table.Fields()[i];
    values.push_back(field->FieldKind() == fkData ? field->AsString() : std::string());
  }
  return values;
}

}  // namespace

TListUndo::TListUndo(TListWindow& window, QWidget* parent) : FWindow(window) {
  btnUndo = new QPushButton(QString::fromUtf8("برگشت آخرين تغيير"), parent);
  btnUndo->setObjectName("btnUndo");
  btnUndo->setToolTip("Ctrl+Z");
  QObject::connect(btnUndo, &QPushButton::clicked, btnUndo,
                   [this] { Guarded([&] { UndoLastChange(); }); });
  // The journal's record numbers belong to the list being left, so leaving it forgets them
  // together with any edit snapshot still held.
  window.WhenListLeft([this] {
    FUndo.Clear();
    FEditedFrom.clear();
  });
}

void TListUndo::Watch(TDataSet& table, TDBGrid& grid) {
  table.AfterEdit = [this](TDataSet* DataSet) { FEditedFrom[DataSet] = ValuesOf(*DataSet); };
  table.AfterCancel = [this](TDataSet* DataSet) { FEditedFrom.erase(DataSet); };
  table.AfterPost = [this](TDataSet* DataSet) {
    // A new header row has no earlier state to go back to: only edits are journaled.
    TFieldValues editedFrom;
    bool edited = false;
    if (auto from = FEditedFrom.find(DataSet); from != FEditedFrom.end()) {
      // During undo's own post the snapshot is still consumed, but no entry is made and OnPosted
      // receives nullptr.
      edited = !FUndoing;
      if (edited)
        FUndo.Record(DataSet, static_cast<TDbf*>(DataSet)->PhysicalRecNo(), from->second,
                     ValuesOf(*DataSet));
      editedFrom = std::move(from->second);
      FEditedFrom.erase(from);
    }
    if (OnPosted) OnPosted(DataSet, edited ? &editedFrom : nullptr);
  };
  grid.RowMarked = [this, &grid] {
    auto* shown = static_cast<TDbf*>(grid.DataSource()->DataSet());
    return FUndo.Changed(shown, shown->PhysicalRecNo());
  };
}

void TListUndo::UndoLastChange() {
  // An edit not yet posted is the newest change: it goes first, as Escape would take it.
  for (TDataSet* table : {static_cast<TDataSet*>(FWindow.HeaderDataSet()),
                          static_cast<TDataSet*>(FWindow.WorkerDataSet())}) {
    if (table && (table->State() == dsEdit || table->State() == dsInsert)) {
      table->Cancel();
      return;
    }
  }
  if (FUndo.Empty()) return;
  const TRowChange change = FUndo.Last();
  TDataSet* table = change.Table;
  try {
    // The journal keeps record numbers rather than places, so the row is found by bookmark; a row
    // the current filter hides makes this raise, and the entry stays for a later try.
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
    // On a failed post the flag is cleared and the edit cancelled before the rethrow, so the
    // journal entry is kept.
    FUndoing = false;
    table->Cancel();
    throw;
  }
  FUndoing = false;
  FUndo.DropLast();
}
