// Opening a list-file pair from the file box: partner lookup, schema choice by probing the
// worker table, newer-only columns, and opening both tables.
#include <QLineEdit>
#include <QSignalBlocker>

#include <filesystem>

#include "app/UnitMain.h"
#include "app/list_read_only.h"
#include "app/window_settings.h"
#include "app/persian_field_codec.h"
#include "app/year_field.h"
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
// list's columns, and a wider number would only be refused when the row is written. A year is
// typed in the four digits it is shown in.
void TypeNumbersWithinTheFile(TDbf& dataSet) {
  const TDbfFieldDefs& columns = dataSet.DbfFile()->FieldDefs();
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField* field = dataSet.Fields()[i];
    const TDbfFieldDef* column = columns.FindByName(field->FieldName());
    if (column && (column->NativeFieldType() == 'N' || column->NativeFieldType() == 'F'))
      field->SetDisplayWidth(IsListYearField(field->FieldName()) ? kListYearWidth : column->Size());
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

std::set<std::string> TfrmCollectiveSecurityInsuranceFloppyEditor::FieldNamesOf(
    const std::string& folder, const std::string& tableName) {
  tmpDBF->SetFilePath(folder);
  tmpDBF->SetTableName(tableName);
  tmpDBF->Open();
  std::set<std::string> names;
  for (int i = 0; i < tmpDBF->FieldCount(); ++i) names.insert(tmpDBF->Fields()[i]->FieldName());
  tmpDBF->Close();
  return names;
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::OpenPair(const std::string& folder,
                                                          const std::string& headerName,
                                                          const std::string& workerName) {
  const std::set<std::string> workerFields = FieldNamesOf(folder, workerName);
  const bool newer = workerFields.count(kNewerSchemaMarker) > 0;
  const std::set<std::string> headerFields =
      newer ? FieldNamesOf(folder, headerName) : std::set<std::string>();
  dsDSKWOR.SetDataSet(newer ? DSKWOR1.get() : DSKWOR0.get());
  dsDSKKAR.SetDataSet(newer ? DSKKAR1.get() : DSKKAR0.get());
  // The newest layout's extra columns are fields of the datasets only where the files have them.
  FFilterField = nullptr;
  const TCodecFieldHook codec = [](TField* field) { BindPersianCodec(*field); };
  auto inWorker = [&](const std::string& name) { return workerFields.count(name) > 0; };
  auto inHeader = [&](const std::string& name) { return headerFields.count(name) > 0; };
  if (newer) {
    DeclareWorkerFields(*DSKWOR1, TListSchema::Newer, codec, inWorker);
    DeclareHeaderFields(*DSKKAR1, TListSchema::Newer, codec, inHeader);
  }
  for (int i = 0; i < sdbgW->Columns().Count(); ++i) {
    TColumn* column = sdbgW->Columns()[i];
    const std::string& name = column->FieldName();
    if (IsExtraWorkerColumn(name)) column->SetVisible(inWorker(name));
    else if (IsNewerOnlyWorkerColumn(name)) column->SetVisible(newer);
  }
  for (int i = 0; i < sdbgK->Columns().Count(); ++i) {
    TColumn* column = sdbgK->Columns()[i];
    const std::string& name = column->FieldName();
    if (IsExtraHeaderColumn(name)) column->SetVisible(inHeader(name));
    else if (IsNewerOnlyHeaderColumn(name)) column->SetVisible(newer);
  }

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
