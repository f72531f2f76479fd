// TDBGrid: the data grid bound to a TDataSource. It shows the records of the link's window
// (as many buffers as rows fit), scrolls by moving the dataset, and edits in place with the
// platform grid's keys: Tab between cells, Insert starts a new row, Down on the last row
// appends, Escape cancels, Ctrl+Delete deletes. OnKeyDown sees every key first and may
// swallow it. Errors raised while handling user input go to the application's error display.
// GUI thread only.
#pragma once

#include <QFrame>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/dbgrid_columns.h"
#include "platform/ui/keys.h"

class QLineEdit;
class QScrollBar;
class QTableView;
class TDataLink;
class TDataSet;
class TDataSource;
class TDBGridModel;
class TDBGridView;
class TField;
class TGridDataLink;

enum TDBGridOption : unsigned {
  dgEditing = 1 << 0,        // cells can be edited in place
  dgTitles = 1 << 1,         // column titles
  dgIndicator = 1 << 2,      // row indicator (current row, edit, insert)
  dgColumnResize = 1 << 3,   // titles can be dragged to resize columns
  dgColLines = 1 << 4,       // lines between columns
  dgRowLines = 1 << 5,       // lines between rows
  dgTabs = 1 << 6,           // Tab and Shift+Tab move between cells
  dgConfirmDelete = 1 << 7,  // Ctrl+Delete asks before deleting
  dgCancelOnExit = 1 << 8,   // an unchanged new row is cancelled when the grid loses focus
};
using TDBGridOptions = unsigned;
inline constexpr TDBGridOptions DefaultDBGridOptions = dgEditing | dgTitles | dgIndicator |
                                                       dgColumnResize | dgColLines | dgRowLines |
                                                       dgTabs | dgConfirmDelete | dgCancelOnExit;

class TDBGrid : public QFrame {
public:
  using TKeyEvent = std::function<void(TDBGrid* Sender, uint16_t& Key, TShiftState Shift)>;
  // Asks whether to delete the current record; the default shows a confirmation box.
  using TConfirmProc = std::function<bool(TDBGrid& grid, const QString& question)>;

  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  // ---- Binding and layout
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  TDBGridColumns& Columns() { return FColumns; }
  const TDBGridColumns& Columns() const { return FColumns; }
  TDBGridOptions Options() const { return FOptions; }
  void SetOptions(TDBGridOptions options);
  void SetTitleFont(const QFont& font);
  // Full rows the grid shows: the number of records its data link buffers.
  int VisibleRowCount() const;

  // ---- Current cell and editor
  // Index of the current column in Columns().
  int SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int index);
  TField* SelectedField() const;
  bool EditorMode() const;
  void SetEditorMode(bool on);
  QLineEdit* InplaceEditor() const { return FEditor; }

  // Runs for every key pressed in the grid or its cell editor before the grid handles it;
  // setting Key to 0 swallows the key.
  TKeyEvent OnKeyDown;
  TConfirmProc ConfirmDelete;
  // Asked for each shown row while the dataset's fields read it: whether the row indicator
  // marks the row (a dot beside the current-row sign).
  std::function<bool()> RowMarked;

  // ---- For the model, the columns and the link
  TDataLink& DataLink() const;
  TDataSet* BoundDataSet() const;  // the dataset while the link is active, else nullptr
  QTableView* View() const;
  QScrollBar* ScrollBar() const { return FScrollBar; }
  int DefaultColumnWidth(const TColumn& column) const;
  // Column widths that show a text whole: a cell's of `textWidth` pixels in the grid's font,
  // and a title in the title font (margins and the column line included).
  int CellWidthFor(int textWidth) const;
  int TitleWidthFor(const QString& title) const;
  QVariant IndicatorText(int row) const;

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class TDBGridColumns;
  friend class TDBGridView;
  friend class TGridDataLink;

  // Link notifications
  void LinkActiveChanged();
  void LinkDataChanged();
  void LinkEditingChanged();
  void LinkRecordChanged(TField* field);
  void LinkUpdateData();
  void LinkFocusControl(TField* field);
  void ColumnsChanged();

  // Keys
  void KeyPress(QKeyEvent& event);
  bool EditorKeyPress(QKeyEvent& event);
  bool KeyDown(uint16_t key, TShiftState shift);
  bool RunOnKeyDown(uint16_t& key, TShiftState shift);
  // Whether the character a key types into the cell editor leaves a text its field can hold
  // (numeric fields; every other key fits).
  bool TypedTextFits(const QKeyEvent& event) const;

  // Commands
  void NextRow();
  void PriorRow();
  void Tab(bool forward);
  void MoveCol(int column);
  int NextVisibleColumn(int from, int step) const;
  void DeleteRecord();
  void ResetEditor();
  void ClickCell(int row, int column, bool doubleClick);
  // Leaving the grid and Enter on a row's last cell write the row: the cell editor's text,
  // then the record (an untouched new row is dropped instead).
  void Exited();
  void PostEdit();

  // Editor
  bool CanEditShow() const;
  bool CanEditModify();
  // Puts the dataset into edit state before the editor's text changes; false when the change
  // must not happen (refused, or the cell's value changed on entering edit state).
  bool BeginTextChange();
  void ShowEditor();
  void HideEditor();
  void LoadEditorText();
  // Gives the editor a text, whole, limiting typing to the field's size.
  void SetEditorText(const QString& text);
  void PlaceEditor();

  // Display
  void ApplyColumns();
  void UpdateBufferCount();
  void UpdateCurrentCell();
  void UpdateScrollBar();
  void ScrollBarAction(int action);
  void ScrollBarReleased();
  int RowHeight() const;

  // Runs a command; an exception goes to the application's error display.
  template <typename F>
  void Guarded(F command);

  std::unique_ptr<TGridDataLink> FDataLink;
  TDBGridColumns FColumns{*this};
  TDBGridOptions FOptions = DefaultDBGridOptions;
  TDBGridView* FView = nullptr;
  std::unique_ptr<TDBGridModel> FModel;
  QScrollBar* FScrollBar = nullptr;
  QLineEdit* FEditor = nullptr;
  int FSelectedIndex = 0;
  bool FEditModified = false;  // the editor's text differs from its field's
  std::string FEditText;        // the field's text as last loaded into the editor
  bool FLoadingEditor = false;
  bool FApplyingColumns = false;
  QMetaObject::Connection FFocusWatch;
};
