// The list editor's one window (TfrmCollectiveSecurityInsuranceFloppyEditor): its controls, the
// five datasets and two data sources it owns, and the handlers that open a list-file pair,
// filter the workers, keep the editing rules and show the current worker's position.
// GUI thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/filter_run.h"
#include "app/list_fields.h"
#include "app/undo_journal.h"
#include "app/worker_filter.h"
#include "list/checker.h"
#include "platform/db/datasource.h"
#include "platform/ui/keys.h"

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class TDBGrid;
class TDbf;
class TListPrint;
class TListFolderDialog;

// The status line's word on a filter value no row can match: the first character in it that a
// list cannot hold.
QString UnmatchableFilterReason(const QString& typed);

// The bookmark of a list table's record: its physical record number.
TBookmark BookmarkOfRecord(int32_t recNo);

// The kind of comparison the worker filter offers for a field, from its data type.
TFilterClass FieldFilterClass(const TField* field);

// What a file dialog answered: the chosen path, or nothing when the user cancelled (an empty path).
std::optional<QString> ChosenPath(const QString& path);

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
  QPushButton* btnExport;  // "خروجی اکسل": the open list to a workbook or CSV
  QPushButton* btnImport;  // "ساخت ليست از اکسل": a new list from a sheet
  TListPrint* Print;       // "چاپ ليست": preview, print, PDF (list_print.h); its button beside these
  QPushButton* btnFolderLists;  // "ليست‌های يک پوشه": every list under a folder, read and checked
  TDBGrid* sdbgK;
  TDBGrid* sdbgW;
  QTreeWidget* lvFindings;  // the checker's findings, under the grids; hidden until a check
  QLabel* pRecCount;
  TOpenDialogProc OpenDialog1;
  // The sheet dialogs (UnitMain_sheet.cpp): the file to export to, the sheet to import, the
  // folder of the new list.
  TOpenDialogProc SaveSheetDialog;
  TOpenDialogProc OpenSheetDialog;
  TOpenDialogProc ListFolderDialog;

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
  // Spreadsheets (UnitMain_sheet.cpp), with progress for long work; an import's findings go to
  // the findings panel and the new list is opened.
  void btnExportClick(QObject* Sender);
  void btnImportClick(QObject* Sender);
  // Shows the lists of a folder (UnitMain_folder.cpp); a row's list opens in this window.
  void btnFolderListsClick(QObject* Sender);
  TListFolderDialog* FolderLists = nullptr;  // a child of the window, made on first use
  // Moves the grid of the finding's table to its record and column.
  void lvFindingsActivate(QTreeWidgetItem* Item);

  // ---- Filtering a large list (UnitMain_filter.cpp): from this many worker records on, the
  // filter waits for typing to pause and then reads the table on a thread of its own; the
  // grid keeps showing the last result meanwhile.
  int BackgroundFilterFrom = 5000;
  // Whether a filter asked for is still to be shown.
  bool FilterPending() const { return FFilterPending; }

  // ---- List tools under the worker grid (UnitMain_tools.cpp and beside it)
  QWidget* ToolBar;
  QPushButton* btnUndo;  // takes back the last posted change of a row (Ctrl+Z)
  QLineEdit* eFind;      // finds workers by national code, insurance number or name (Ctrl+F, F3)
  // Takes back the last change posted since the list was opened; a pending edit is cancelled
  // instead. Each change is written back through the dataset, under the record's lock.
  void UndoLastChange();
  // Moves the worker grid to the next worker the find box's text matches.
  void FindNext();
  // Orders the workers by the grid column (ascending, descending, then file order).
  void SortByColumn(int column);

  // ---- A list with a table cut short (UnitMain_cutshort.cpp): a header counting more rows than
  // the file holds, as a copy a failed transfer cut short leaves. The list opens read-only after
  // a warning that offers to go on; going on lets the first write store the count the file holds.
  bool ListReadOnly() const { return FListReadOnly; }

protected:
  void closeEvent(QCloseEvent* event) override;  // FormClose

private:
  void CreateControls();
  void CreateCheckControls();
  void CreateSheetControls();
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

  // The filter (UnitMain_filter.cpp).
  TFilterSettings CurrentFilterSettings() const;
  TWorkerTable WorkerTableOf() const;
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
  void CreateListTools();
  void CreateFilterRun();
  // Keys of the list tools in the grids (Ctrl+Z, Ctrl+F, F3); true when the key was taken.
  bool ListToolKey(uint16_t Key, TShiftState Shift);
  // Forgets what belongs to the list that was open: undo journal, find results, sort order.
  void ForgetListState();

  // Cut short (UnitMain_cutshort.cpp). After both tables opened: warns of each table cut short
  // and asks whether to go on.
  void CheckCutShort(TDbf& header, TDbf& worker);
  void SetListReadOnly(bool on);
  // While the list is read-only: says so in Persian and aborts the action silently.
  void RefuseWhileReadOnly();
  // The status line's word on a read-only list; empty otherwise.
  QString ReadOnlyStatusText() const;
  bool FListReadOnly = false;

  // Undo (UnitMain_undo.cpp).
  void CreateUndo(TDataSet& table);
  TUndoJournal FUndo;
  std::map<const TDataSet*, TFieldValues> FEditedFrom;  // a row's values as its edit began
  bool FUndoing = false;

  // Find (UnitMain_find.cpp).
  QString FindStatusText() const;
  void ForgetFound();
  std::vector<int32_t> FFound;  // physical record numbers of the matches, in grid order
  bool FFoundValid = false;
  int FFoundAt = -1;

  // Sort (UnitMain_sort.cpp).
  void CreateSort();
  int FSortColumn = -1;  // the worker grid's column the workers are ordered by; -1 file order
  bool FSortDescending = false;

  std::vector<TFinding> FFindings;  // of the last check, in the order lvFindings shows them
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
