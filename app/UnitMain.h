// The list editor's one window (TfrmCollectiveSecurityInsuranceFloppyEditor): its controls, the
// five datasets and two data sources it owns, opening a list-file pair, the worker filter, the
// editing rules and the current worker's position. Its other features are classes of their own
// that it holds and wires (which event calls which), each speaking to it through TListWindow:
// find bar, findings panel, sort order, undo, sheet transfer, read-only state of a list cut
// short, printing, the lists of a folder. GUI thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/file_dialog.h"
#include "app/filter_run.h"
#include "app/list_fields.h"
#include "app/list_window.h"
#include "list/worker_filter.h"
#include "list/checker.h"
#include "platform/db/datasource.h"
#include "platform/ui/keys.h"

class QComboBox;
class QPushButton;
class QTimer;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class TDBGrid;
class TDbf;
class TListPrint;
class TListFolderDialog;
class TFindBar;
class TFindingsPanel;
class TSortOrder;
class TListUndo;
class TSheetTransfer;
class TListReadOnly;
class TListCheck;
class TWindowSettings;
class TListTotals;
class TDependentAmounts;

// The status line's word on a filter value no row can match: the first character in it that a
// list cannot hold.
QString UnmatchableFilterReason(const QString& typed);

// The kind of comparison the worker filter offers for a field, from its data type.
TFilterClass FieldFilterClass(const TField* field);

class TfrmCollectiveSecurityInsuranceFloppyEditor : public QWidget, public TListWindow {
public:
  explicit TfrmCollectiveSecurityInsuranceFloppyEditor(QWidget* parent = nullptr);
  ~TfrmCollectiveSecurityInsuranceFloppyEditor() override;

  // ---- Controls, in the order the window creates them
  QFrame* Panel1;              // the top panel: file box, filter boxes, check and totals buttons
  QLabel* Label1;              // "فايل ليست", the file box's caption
  QLabel* Label17;             // "فيلد", the filter boxes' caption
  QToolButton* SpeedButton1;   // browses for a list file (OpenDialog1)
  QLineEdit* eFile;            // the list file; naming either table of a pair opens the pair
  QLineEdit* cbValue;          // the worker filter's value
  QComboBox* cbField;          // the worker filter's column, from the worker grid's titles
  QComboBox* cbOpr;            // the worker filter's operator, for the column's type
  QPushButton* btnCheck;   // "بررسی ليست": runs the list checker
  TListPrint* Print;       // "چاپ ليست": preview, print, PDF (list_print.h); its button beside these
  QPushButton* btnFolderLists;  // "ليست‌های يک پوشه": every list under a folder, read and checked
  TDBGrid* sdbgK;              // the header table's grid (dsDSKKAR), one row tall
  TDBGrid* sdbgW;              // the worker table's grid (dsDSKWOR)
  QLabel* pRecCount;           // the status line: position, filter, find and read-only words
  TFileDialogAtProc OpenDialog1;  // the file-open dialog of SpeedButton1, at the list's folder

  // ---- Features, each owning its controls and state (their headers say what each does)
  std::unique_ptr<TFindingsPanel> Findings;  // lvFindings under the grids
  std::unique_ptr<TListCheck> Check;         // btnCheck's check, off the window's thread
  std::unique_ptr<TListTotals> Totals;       // btnTotals in the top panel
  std::unique_ptr<TSheetTransfer> Sheets;    // btnExport, btnImport beside the status line
  std::unique_ptr<TListUndo> Undo;           // btnUndo in the tool bar, Ctrl+Z
  std::unique_ptr<TFindBar> FindBar;         // eFind in the tool bar, Ctrl+F, F3
  std::unique_ptr<TSortOrder> Sort;          // clicks on the worker grid's titles
  std::unique_ptr<TWindowSettings> Settings; // size, column widths, the last list
  std::unique_ptr<TListReadOnly> ReadOnly;   // a list cut short or not writable
  std::unique_ptr<TDependentAmounts> Amounts;  // a row's amounts after days or wages change (F4)
  TListFolderDialog* FolderLists = nullptr;  // a child of the window, made on first use
  QWidget* ToolBar;                          // under the worker grid: eFind and btnUndo

  // ---- Datasets and data sources
  std::unique_ptr<TDbf> DSKKAR1;  // the header table, newer schema
  std::unique_ptr<TDbf> DSKWOR1;  // the worker table, newer schema (a TOrderedDbf)
  std::unique_ptr<TDbf> DSKKAR0;  // the header table, older schema
  std::unique_ptr<TDbf> DSKWOR0;  // the worker table, older schema (a TOrderedDbf)
  std::unique_ptr<TDbf> tmpDBF;   // a read-only probe of the worker file for its schema
  TDataSource dsDSKKAR;           // sdbgK's source: DSKKAR1 or DSKKAR0, as the open pair is
  TDataSource dsDSKWOR;           // sdbgW's source: DSKWOR1 or DSKWOR0, as the open pair is

  // ---- Handlers
  void SpeedButton1Click(QObject* Sender);
  // Leaves the list shown (every feature hears it) and opens the pair the file box names: on
  // Enter in the box, on leaving it changed, and for a file chosen in the dialog.
  void eFileChange(QObject* Sender);
  void cbFieldChange(QObject* Sender);
  // The filter's value or operator changed (cbValue and cbOpr both call it).
  void cbValueChange(QObject* Sender);
  // The key handler of both grids (sdbgK too): no Ctrl+Delete, and the list tools' keys.
  void sdbgWKeyDown(TDBGrid* Sender, uint16_t& Key, TShiftState Shift);
  // Both worker datasets' BeforeInsert: the window adds no workers.
  void DSKWOR1BeforeInsert(TDataSet* DataSet);
  // Both header datasets' BeforeInsert: a list has one header row, so the header grid may add
  // a row only to an empty header table.
  void DSKKAR1BeforeInsert(TDataSet* DataSet);
  // Both worker datasets' AfterDelete: packs the table.
  void DSKWOR1AfterDelete(TDataSet* DataSet);
  // Both worker datasets' OnFilterRecord: the worker filter.
  void DSKWOR1FilterRecord(TDataSet* DataSet, bool& Accept);
  // dsDSKWOR's OnDataChange: shows the status line (RefreshStatus).
  void dsDSKWORDataChange(TDataSource* Sender, TField* Field);
  // The form's DSKWOR1DSW_IDGetText and DSKWOR1DSW_IDSetText are the codec of every Persian
  // field of the four list datasets now: BindPersianCodec (persian_field_codec.h).

  // Rebuilds the field chooser from the worker grid's columns and re-applies the filter.
  void FillFieldChooser();
  // The list checker (UnitMain_check.cpp). It posts a pending edit first, so it reads what the
  // grids show.
  void btnCheckClick(QObject* Sender);
  // Shows the lists of a folder (UnitMain_folder.cpp); a row's list opens in this window.
  void btnFolderListsClick(QObject* Sender);

  // ---- Filtering a large list (UnitMain_filter.cpp): from this many worker records on, the
  // filter waits for typing to pause and then reads the table on a thread of its own; the
  // grid keeps showing the last result meanwhile.
  int BackgroundFilterFrom = 5000;
  // Whether a filter asked for is still to be shown.
  bool FilterPending() const { return FFilterPending; }

  // Whether the list shown is read-only, its table cut short (list_read_only.h).
  bool ListReadOnly() const;

  // ---- TListWindow, what the features ask of the window
  QWidget* Window() override { return this; }
  TDbf* HeaderDataSet() override;
  TDbf* WorkerDataSet() override;
  TDBGrid& HeaderGrid() override { return *sdbgK; }
  TDBGrid& WorkerGrid() override { return *sdbgW; }
  TListPairFiles OpenPairFiles() override;
  // Writes what the grids still hold unposted (the text of an open cell editor too), header
  // first; a new header row nothing was typed into is dropped. Every action that reads the
  // list's files or leaves the list calls it first.
  void PostPendingEdits() override;
  void OpenList(const QString& file) override;
  void RefreshStatus() override { dsDSKWORDataChange(&dsDSKWOR, nullptr); }
  void ShowStatus(const QString& text) override;
  void WhenListLeft(std::function<void()> listener) override;

protected:
  void closeEvent(QCloseEvent* event) override;  // FormClose

private:
  void CreateControls();
  void CreateDataSets();
  void CreateListTools();
  // Tab and Shift+Tab: file box, filter, header grid, worker grid, find box.
  void SetTabOrder();
  // Lays the top panel's controls out in one right-to-left row (a QHBoxLayout on Panel1, to
  // which later controls are added).
  void PlaceTopPanelControls();
  // The field names of a table, read through the read-only probe.
  std::set<std::string> FieldNamesOf(const std::string& folder, const std::string& tableName);
  // Probes the worker table for the schema, binds and shows that variant with the extra columns
  // the files have, opens both tables.
  void OpenPair(const std::string& folder, const std::string& headerName,
                const std::string& workerName);
  // Filter inputs as the filter reads them: Windows-1256 bytes. The typed value is nothing
  // when it holds a character Windows-1256 lacks, which no stored text can contain, or, for a
  // number column, when it is no number the column can hold: it matches no row then.
  std::optional<std::string> TypedValue() const;
  // The characters the filter's number column holds, from the open table's field.
  int FilterFieldWidth() const;
  // The status line's word on a typed value TypedValue refuses.
  QString FilterRefusal() const;
  std::string OperatorText() const;
  void SetOperators(TFilterClass filterClass);

  // The filter (UnitMain_filter.cpp).
  TFilterSettings CurrentFilterSettings() const;
  TWorkerTable WorkerTableOf() const;
  void CreateFilterRun();
  void StartFilterRun();
  void FilterRunDone(std::optional<TFilterResult> result, uint64_t run);
  // Switches the worker dataset's filter on or off for `settings`, with the records that pass
  // when known, and reads the grid again.
  void ApplyFilter(bool on, const TFilterSettings& settings, std::optional<TFilterResult> result);
  // The status line's word on how many rows the filter shows; empty while no filter is on.
  QString FilterCountText();
  // A posted worker record passes or fails the filter anew.
  void FilterRecordPosted(TDataSet* DataSet);
  // After a worker record was posted: filter, find results and sort order follow it.
  void WorkerPosted(TDataSet* DataSet);
  // Keys of the list tools in the grids (Ctrl+Z, Ctrl+F, F3, F4); true when the key was taken.
  bool ListToolKey(uint16_t Key, TShiftState Shift);

  std::vector<std::function<void()>> FListLeft;  // what WhenListLeft was given
  QString FFileText;  // the file box's text as last taken by eFileChange
  TField* FFilterField = nullptr;
  TFilterClass FFilterClass = fcNone;
  bool FUpdatingChooser = false;

  QTimer* FFilterDelay = nullptr;  // the pause in typing before a large list is filtered
  TFilterSettings FPendingFilter;
  bool FFilterPending = false;
  TFilterSettings FAppliedFilter;
  std::optional<TFilterResult> FFilterResult;
  TFilterRunner FFilterRunner;
};
