// Opening a list-file pair from the file box: partner lookup, schema choice by probing the
// worker table, newer-only columns, and opening both tables.
#include <QLineEdit>
#include <QSignalBlocker>

#include <filesystem>

#include "app/UnitMain.h"
#include "app/list_read_only.h"
#include "app/window_settings.h"
#include "list/list_pair.h"
#include "dialogs/sdialogs.h"
#include "engine/dbf.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_fields.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/dbgrid.h"

namespace {

// The folder the existence checks looked in. They resolved a relative path against the
// current folder, so the tables must be opened from there too, not from the program's folder
// where a relative path would send them.
std::string OpeningFolder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(std::filesystem::path(folder.empty() ? "." : folder), error);
  if (error) return folder;
  std::string result = absolute.lexically_normal().string();
  if (result.empty() || result.back() != '/') result += '/';
  return result;
}

// A number is typed up to the width its column has in this file: other writers narrow the
// list's columns, and a wider number would only be refused when the row is written.
void TypeNumbersWithinTheFile(TDbf& dataSet) {
  const TDbfFieldDefs& columns = dataSet.DbfFile()->FieldDefs();
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField* field = dataSet.Fields()[i];
    const TDbfFieldDef* column = columns.FindByName(field->FieldName());
    if (column && (column->NativeFieldType() == 'N' || column->NativeFieldType() == 'F'))
      field->SetDisplayWidth(column->Size());
  }
}

void ShowMissing(const char* text, const std::string& name) {
  ShowMsgDlg(QString::fromUtf8(text) + "\n" + QString::fromStdString(name), mtError, {mbOK}, 0);
}

}  // namespace

void TfrmCollectiveSecurityInsuranceFloppyEditor::eFileChange(QObject*) {
  // An edit not yet posted is written before the tables close, as closing the window writes
  // it; when it cannot be, the list stays open with the edit and the file box names it again.
  try {
    PostPendingEdits();
  } catch (...) {
    const QSignalBlocker quiet(eFile);
    eFile->setText(FFileText);
    throw;
  }
  FFileText = eFile->text();
  for (const std::function<void()>& listener : FListLeft) listener();
  for (TDbf* dataSet : {DSKKAR0.get(), DSKWOR0.get(), DSKKAR1.get(), DSKWOR1.get()}) {
    dataSet->Close();
    dataSet->SetRepairCutShort(false);
  }

  const std::string path = Trim(eFile->text().toStdString());
  if (!ListFileExists(path)) return;  // most keystrokes while a path is typed

  const TListPairNames names = PairNamesOf(path);
  const std::string headerName = FindListFile(names.Folder, names.HeaderName);
  if (headerName.empty()) return ShowMissing("فايل ليست ماهانه وجود ندارد.", names.HeaderName);
  const std::string workerName = FindListFile(names.Folder, names.WorkerName);
  if (workerName.empty()) return ShowMissing("فايل ليست ريز كاركرد وجود ندارد.", names.WorkerName);
  const std::string folder = OpeningFolder(names.Folder);
  // An error names the files as the system spells them; the error display reads them so.
  OpenPair(folder, headerName, workerName);
  Settings->ListOpened(eFile->text().trimmed());
  FillFieldChooser();
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::OpenPair(const std::string& folder,
                                                          const std::string& headerName,
                                                          const std::string& workerName) {
  tmpDBF->SetFilePath(folder);
  tmpDBF->SetTableName(workerName);
  tmpDBF->Open();
  try {
    const bool newer = tmpDBF->FindField("DSW_BDATE") != nullptr;
    dsDSKWOR.SetDataSet(newer ? DSKWOR1.get() : DSKWOR0.get());
    dsDSKKAR.SetDataSet(newer ? DSKKAR1.get() : DSKKAR0.get());
    for (int i = 0; i < sdbgW->Columns().Count(); ++i) {
      TColumn* column = sdbgW->Columns()[i];
      if (IsNewerOnlyWorkerColumn(column->FieldName())) column->SetVisible(newer);
    }
    for (int i = 0; i < sdbgK->Columns().Count(); ++i) {
      TColumn* column = sdbgK->Columns()[i];
      if (IsNewerOnlyHeaderColumn(column->FieldName())) column->SetVisible(newer);
    }
  } catch (...) {
    tmpDBF->Close();
    throw;
  }
  tmpDBF->Close();

  auto* header = static_cast<TDbf*>(dsDSKKAR.DataSet());
  auto* worker = static_cast<TDbf*>(dsDSKWOR.DataSet());
  header->SetFilePath(folder);
  worker->SetFilePath(folder);
  header->SetTableName(headerName);
  worker->SetTableName(workerName);
  header->Open();
  worker->Open();
  TypeNumbersWithinTheFile(*header);
  TypeNumbersWithinTheFile(*worker);
  ReadOnly->CheckCutShort(*header, *worker);
}
