// The worker filter's side of the window: the field chooser, the operator list and the
// record-filter event that reads the three controls.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <atomic>

#include "app/UnitMain.h"
#include "app/year_field.h"
#include "app/ordered_dbf.h"
#include "codec/win1256.h"
#include "engine/dbf.h"
#include "engine/dbf_dbffile.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/qt_text.h"

namespace {

// Field types the chooser never offers.
bool NeverOffered(TFieldType type) {
  switch (type) {
    case ftUnknown: case ftGraphic: case ftParadoxOle: case ftDBaseOle: case ftCursor:
    case ftFixedChar: case ftADT: case ftArray: case ftReference: case ftDataSet:
    case ftOraBlob: case ftOraClob: case ftInterface: case ftIDispatch: case ftGuid:
      return true;
    default:
      return false;
  }
}

// Display bytes of a control's text. Text with a character Windows-1256 lacks can match no
// column title and no stored value, so it reads as nothing rather than failing every record.
std::string DisplayOf(const QString& text) {
  try {
    return QStringToDisplay(text);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

QString UnmatchableFilterReason(const QString& typed) {
  for (const char32_t codePoint : typed.toUcs4()) {
    const QString c = QString::fromUcs4(&codePoint, 1);
    try {
      (void)QStringToDisplay(c);
    } catch (const EWin1256Error&) {
      return QString::fromUtf8("حرف «%1» در فايل ليست نوشته نمي شود؛ هيچ رديفي با اين مقدار "
                               "پيدا نمي شود.")
          .arg(c);
    }
  }
  return {};
}

TFilterClass FieldFilterClass(const TField* field) {
  switch (field->DataType()) {
    case ftString: case ftMemo: case ftFmtMemo: case ftWideString:
      return fcText;
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftBytes: case ftAutoInc: case ftLargeint:
      return fcNumber;
    case ftBoolean:
      return fcYesNo;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
      return fcDate;
    default:
      return fcNone;
  }
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::FillFieldChooser() {
  TDataSet* worker = dsDSKWOR.DataSet();
  if (!worker) return;
  FUpdatingChooser = true;
  cbField->clear();
  for (int i = 0; i < sdbgW->Columns().Count(); ++i) {
    try {
      TColumn* column = sdbgW->Columns()[i];
      TField* field = worker->FindField(column->FieldName());
      if (!field || (field->FieldKind() != fkData && field->FieldKind() != fkLookup)) continue;
      if (!column->Visible() || NeverOffered(field->DataType())) continue;
      cbField->addItem(DisplayToQString(Trim(column->TitleCaption())));
    } catch (const std::exception&) {
      // A column that cannot be offered is passed over; the others still are.
    }
  }
  cbField->setCurrentIndex(cbField->count() > 0 ? 0 : -1);
  FUpdatingChooser = false;
  cbFieldChange(cbField);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::cbFieldChange(QObject*) {
  FFilterField = nullptr;
  const std::string chosen = Trim(DisplayOf(cbField->currentText()));
  for (int i = 0; i < sdbgW->Columns().Count(); ++i) {
    TColumn* column = sdbgW->Columns()[i];
    if (!chosen.empty() && Trim(column->TitleCaption()) == chosen) FFilterField = column->Field();
  }
  if (!FFilterField) return;
  FFilterClass = FieldFilterClass(FFilterField);
  SetOperators(FFilterClass);
  cbValueChange(cbField);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::SetOperators(TFilterClass filterClass) {
  const std::vector<std::string>& operators = FilterOperators(filterClass);
  if (operators.empty()) return;  // fcNone keeps the list it has
  cbOpr->clear();
  for (const std::string& caption : operators) cbOpr->addItem(DisplayToQString(caption));
  cbOpr->setCurrentIndex(0);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::CreateFilterRun() {
  // A run of the list left would filter the next one by the old list's records.
  WhenListLeft([this] {
    FFilterRunner.Stop();
    FFilterDelay->stop();
    FFilterPending = false;
    FFilterResult.reset();
  });
  FFilterDelay = new QTimer(this);
  FFilterDelay->setSingleShot(true);
  FFilterDelay->setInterval(150);
  connect(FFilterDelay, &QTimer::timeout, this, [this] {
    try {
      StartFilterRun();
    } catch (...) {
      Application()->HandleException();
    }
  });
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::cbValueChange(QObject*) {
  TDataSet* worker = dsDSKWOR.DataSet();
  if (!FFilterField || !worker) return;
  FFilterRunner.Stop();
  FFilterDelay->stop();
  FFilterPending = false;
  const std::optional<std::string> value = TypedValue();
  const bool on = (!value || !value->empty()) && !cbField->currentText().isEmpty();
  const TFilterSettings settings = CurrentFilterSettings();
  if (!on || !worker->Active()) return ApplyFilter(on, settings, std::nullopt);
  if (value && worker->RecordCount() >= BackgroundFilterFrom) {
    // Reading a large list takes longer than a keystroke: wait for typing to pause, then read
    // it away from the window.
    FPendingFilter = settings;
    FFilterPending = true;
    FFilterDelay->start();
    return;
  }
  const std::atomic<bool> never{false};
  ApplyFilter(on, settings, value ? EvaluateFilter(WorkerTableOf(), settings, never) : std::nullopt);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::StartFilterRun() {
  FFilterRunner.Start(WorkerTableOf(), FPendingFilter,
                      [this](std::optional<TFilterResult> result, uint64_t run) {
                        QMetaObject::invokeMethod(
                            this,
                            [this, result = std::move(result), run]() mutable {
                              try {
                                FilterRunDone(std::move(result), run);
                              } catch (...) {
                                Application()->HandleException();
                              }
                            },
                            Qt::QueuedConnection);
                      });
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::FilterRunDone(std::optional<TFilterResult> result,
                                                               uint64_t run) {
  if (!FFilterPending || run != FFilterRunner.CurrentRun()) return;  // a later value was typed
  FFilterRunner.Stop();
  // A run that failed leaves the records to the dataset's own reading, which shows the fault.
  ApplyFilter(true, FPendingFilter, std::move(result));
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::ApplyFilter(bool on, const TFilterSettings& settings,
                                                             std::optional<TFilterResult> result) {
  FFilterPending = false;
  FAppliedFilter = settings;
  FFilterResult = std::move(result);
  TDataSet* worker = dsDSKWOR.DataSet();
  worker->DisableControls();
  try {
    // Rows the filter's reading of the table hides are not read again.
    if (auto* ordered = dynamic_cast<TOrderedDbf*>(worker)) {
      if (on && FFilterResult)
        ordered->SetHidden([this](int32_t recNo) {
          return FFilterResult && FFilterResult->Knows(recNo) &&
                 !FFilterResult->Accepted[static_cast<std::size_t>(recNo)];
        });
      else
        ordered->SetHidden(nullptr);
    }
    worker->SetFiltered(on);
    worker->Refresh();
  } catch (...) {
    worker->EnableControls();
    throw;
  }
  worker->EnableControls();
}

TFilterSettings TfrmCollectiveSecurityInsuranceFloppyEditor::CurrentFilterSettings() const {
  return {FFilterField->FieldName(), FieldFilterClass(FFilterField), cbOpr->currentIndex(),
          OperatorText(), TypedValue()};
}

TWorkerTable TfrmCollectiveSecurityInsuranceFloppyEditor::WorkerTableOf() const {
  const auto* worker = static_cast<const TDbf*>(dsDSKWOR.DataSet());
  return {worker->FilePathFull(), worker->TableName(),
          worker == DSKWOR1.get() ? TListSchema::Newer : TListSchema::Older};
}

QString TfrmCollectiveSecurityInsuranceFloppyEditor::FilterCountText() {
  TDataSet* worker = dsDSKWOR.DataSet();
  if (!worker || !worker->Filtered() || !FFilterResult) return {};
  return QString::fromUtf8("     فيلتر: %1 رديف").arg(FFilterResult->Count);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::FilterRecordPosted(TDataSet* DataSet) {
  // The posted record's answer may have changed; the others' stand.
  if (!FFilterResult) return;
  const TField* field = DataSet->FindField(FAppliedFilter.FieldName);
  if (field)
    FFilterResult->Set(static_cast<TDbf*>(DataSet)->PhysicalRecNo(), FAppliedFilter.Accepts(*field));
}

std::optional<std::string> TfrmCollectiveSecurityInsuranceFloppyEditor::TypedValue() const {
  std::string value;
  try {
    value = FilterValueOf(QStringToDisplay(cbValue->text()));
  } catch (const EWin1256Error&) {
    return std::nullopt;
  }
  if (FFilterField && FFilterClass == fcNumber && !value.empty() &&
      !FilterNumberFits(cbOpr->currentIndex(), value, FilterFieldWidth()))
    return std::nullopt;
  return value;
}

int TfrmCollectiveSecurityInsuranceFloppyEditor::FilterFieldWidth() const {
  // Wider than any whole number while the width cannot be read.
  constexpr int kAnyWidth = 20;
  if (IsListYearField(FFilterField->FieldName())) return kListYearWidth;  // typed as 1404
  const auto* table = dynamic_cast<const TDbf*>(FFilterField->DataSet());
  if (!table || !table->DbfFile()) return kAnyWidth;
  const TDbfFieldDef* def = table->DbfFile()->FieldDefs().FindByName(FFilterField->FieldName());
  return def ? def->Size() : kAnyWidth;
}

QString TfrmCollectiveSecurityInsuranceFloppyEditor::FilterRefusal() const {
  if (QString reason = UnmatchableFilterReason(cbValue->text()); !reason.isEmpty()) return reason;
  return QString::fromUtf8("«%1» در ستون «%2» جا نمي گيرد: اين ستون عدد درستي تا %3 رقم دارد؛ "
                           "هيچ رديفي نشان داده نمي شود.")
      .arg(cbValue->text().trimmed(), cbField->currentText().trimmed())
      .arg(FilterFieldWidth());
}

std::string TfrmCollectiveSecurityInsuranceFloppyEditor::OperatorText() const {
  return Trim(DisplayOf(cbOpr->currentText()));
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::DSKWOR1FilterRecord(TDataSet* DataSet,
                                                                     bool& Accept) {
  // No usable field (the chooser matches no column, or the field belongs to the other
  // variant's dataset): every worker row is shown.
  if (!FFilterField || FFilterField->DataSet() != DataSet) return;
  FFilterClass = FieldFilterClass(FFilterField);
  // The answer of the last reading of the whole table, where it has one for the record.
  const int32_t recNo = static_cast<TDbf*>(DataSet)->PhysicalRecNo();
  if (FFilterResult && FFilterResult->Knows(recNo)) {
    Accept = FFilterResult->Accepted[static_cast<std::size_t>(recNo)];
    return;
  }
  const TField* field = DataSet->FindField(FAppliedFilter.FieldName);
  Accept = field && FAppliedFilter.Accepts(*field);
}
