// The worker filter's side of the window: the field chooser, the operator list and the
// record-filter event that reads the three controls.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/UnitMain.h"
#include "codec/win1256.h"
#include "engine/dbf.h"
#include "platform/rtl/sysutils.h"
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

void TfrmCollectiveSecurityInsuranceFloppyEditor::cbValueChange(QObject*) {
  TDataSet* worker = dsDSKWOR.DataSet();
  if (!FFilterField || !worker) return;
  const std::optional<std::string> value = TypedValue();
  worker->DisableControls();
  try {
    worker->SetFiltered((!value || !value->empty()) && !cbField->currentText().isEmpty());
    worker->Refresh();
  } catch (...) {
    worker->EnableControls();
    throw;
  }
  worker->EnableControls();
}

std::optional<std::string> TfrmCollectiveSecurityInsuranceFloppyEditor::TypedValue() const {
  try {
    return FilterValueOf(QStringToDisplay(cbValue->text()));
  } catch (const EWin1256Error&) {
    return std::nullopt;
  }
}

std::string TfrmCollectiveSecurityInsuranceFloppyEditor::OperatorText() const {
  return Trim(DisplayOf(cbOpr->currentText()));
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::DSKWOR1FilterRecord(TDataSet* DataSet,
                                                                     bool& Accept) {
  // No usable field (the chooser matches no column, or the field belongs to the other
  // variant's dataset): every worker row is shown.
  if (!FFilterField || FFilterField->DataSet() != DataSet) return;
  const std::optional<std::string> value = TypedValue();
  if (!value) {
    Accept = false;
    return;
  }
  FFilterClass = FieldFilterClass(FFilterField);
  Accept = FilterAccepts(FFilterClass, cbOpr->currentIndex(), OperatorText(), *value,
                         FilterTextOf(FFilterField->Text()), Accept);
}
