// The list editor's one window (TfrmCollectiveSecurityInsuranceFloppyEditor): its controls, the
// five datasets and two data sources it owns, and the handlers that open a list-file pair,
// filter the workers, keep the editing rules and show the current worker's position.
// GUI thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/list_fields.h"
#include "app/worker_filter.h"
#include "list/checker.h"
#include "platform/db/datasource.h"
#include "platform/ui/keys.h"

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class TDBGrid;
class TDbf;

// The status line's word on a filter value no row can match: the first character in it that a
// list cannot hold.
QString UnmatchableFilterReason(const QString& typed);

// The kind of comparison the worker filter offers for a field, from its data type.
TFilterClass FieldFilterClass(const TField* field);

class TfrmCollectiveSecurityInsuranceFloppyEditor : public QWidget {
public:
  // Runs the file-open dialog; answers the chosen full path, or nothing when cancelled.
  using TOpenDialogProc = std::function<std::optional<QString>(QWidget* parent)>;

  explicit TfrmCollectiveSecurityInsuranceFloppyEditor(QWidget* parent = nullptr);
  ~TfrmCollectiveSecurityInsuranceFloppyEditor() override;

  // ---- Controls, in the order the window creates them
  QFrame* Panel1;
  QLabel* Label1;
  QLabel* Label17;
  QToolButton* SpeedButton1;
  QLineEdit* eFile;
  QLineEdit* cbValue;
  QComboBox* cbField;
  QComboBox* cbOpr;
  QPushButton* btnCheck;   // "بررسی ليست": runs the list checker
  QPushButton* btnTotals;  // "محاسبه جمع‌ها": writes the header totals the rows give
  TDBGrid* sdbgK;
  TDBGrid* sdbgW;
  QTreeWidget* lvFindings;  // the checker's findings, under the grids; hidden until a check
  QLabel* pRecCount;
  TOpenDialogProc OpenDialog1;

  // ---- Datasets and data sources
  std::unique_ptr<TDbf> DSKKAR1;
  std::unique_ptr<TDbf> DSKWOR1;
  std::unique_ptr<TDbf> DSKKAR0;
  std::unique_ptr<TDbf> DSKWOR0;
  std::unique_ptr<TDbf> tmpDBF;
  TDataSource dsDSKKAR;
  TDataSource dsDSKWOR;

  // ---- Handlers
  void SpeedButton1Click(QObject* Sender);
  void eFileChange(QObject* Sender);
  void cbFieldChange(QObject* Sender);
  void cbValueChange(QObject* Sender);
  void sdbgWKeyDown(TDBGrid* Sender, uint16_t& Key, TShiftState Shift);
  void DSKWOR1BeforeInsert(TDataSet* DataSet);
  // A list has one header row: the header grid may add a row only to an empty header table.
  void DSKKAR1BeforeInsert(TDataSet* DataSet);
  void DSKWOR1AfterDelete(TDataSet* DataSet);
  void DSKWOR1FilterRecord(TDataSet* DataSet, bool& Accept);
  void dsDSKWORDataChange(TDataSource* Sender, TField* Field);
  void DSKWOR1DSW_IDGetText(TField* Sender, std::string& Text, bool DisplayText);
  void DSKWOR1DSW_IDSetText(TField* Sender, const std::string& Text);
  // Writes what the grids still hold unposted (the text of an open cell editor too), header
  // first; a new header row nothing was typed into is dropped. Every action that reads the
  // list's files or leaves the list calls it first. Raises what a failed post raises, with the
  // edit kept.
  void PostPendingEdits();
  // Rebuilds the field chooser from the worker grid's columns and re-applies the filter.
  void FillFieldChooser();
  // The list checker and the totals (UnitMain_check.cpp). Both post a pending edit first, so
  // they read what the grids show.
  void btnCheckClick(QObject* Sender);
  void btnTotalsClick(QObject* Sender);
  // Moves the grid of the finding's table to its record and column.
  void lvFindingsActivate(QTreeWidgetItem* Item);

protected:
  void closeEvent(QCloseEvent* event) override;  // FormClose

private:
  void CreateControls();
  void CreateCheckControls();
  void CreateDataSets();
  // Lays the top panel's controls out in one right-to-left row (a QHBoxLayout on Panel1, to
  // which later controls are added).
  void PlaceTopPanelControls();
  // Probes the worker table for the schema, binds and shows that variant, opens both tables.
  void OpenPair(const std::string& folder, const std::string& headerName,
                const std::string& workerName);
  // Runs a handler; what escapes it goes to the application's error display.
  template <typename F>
  void Guarded(F handler);
  // Filter inputs as the filter reads them: Windows-1256 bytes. The typed value is nothing
  // when it holds a character Windows-1256 lacks, which no stored text can contain.
  std::optional<std::string> TypedValue() const;
  std::string OperatorText() const;
  void SetOperators(TFilterClass filterClass);

  // The open pair's files, for the checker; posts pending edits. Raises when no list is open.
  TListPairFiles OpenPairFiles();

  std::vector<TFinding> FFindings;  // of the last check, in the order lvFindings shows them
  QString FFileText;  // the file box's text as last taken by eFileChange
  TField* FFilterField = nullptr;
  TFilterClass FFilterClass = fcNone;
  bool FUpdatingChooser = false;
};
