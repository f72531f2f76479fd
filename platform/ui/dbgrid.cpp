// The data grid: link notifications, the grid's keys and mouse, the in-place editor and the
// record scroll bar. The view shows only the link's window of records; moving beyond it moves
// the dataset, which refills its buffer ring and tells the link.
#include "platform/ui/dbgrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QWheelEvent>

#include "platform/db/datasource.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid_model.h"
#include "platform/ui/numeric_input.h"
#include "platform/ui/qt_text.h"

namespace {

const QString SDeleteRecordQuestion = QStringLiteral("Delete record?");
const QString SMsgDlgConfirm = QStringLiteral("Confirm");
constexpr int DefaultColWidth = 64;
constexpr int EditorMaxLength = 32767;  // QLineEdit's default limit

bool AskToDelete(TDBGrid& grid, const QString& question) {
  return QMessageBox::question(&grid, SMsgDlgConfirm, question,
                               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool IsTextField(const TField& field) {
  const TFieldType type = field.DataType();
  return type == ftString || type == ftFixedChar || type == ftWideString;
}

// Keys that change the text of a line editor.
bool ModifiesText(const QKeyEvent& event) {
  if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete) return true;
  if (event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut) ||
      event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo)) {
    return true;
  }
  const QString text = event.text();
  return !text.isEmpty() && text[0].isPrint() &&
         !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

// What the grid hears from its data source.
class TGridDataLink : public TDataLink {
public:
  explicit TGridDataLink(TDBGrid& grid) : FGrid(grid) {}

protected:
  void ActiveChanged() override { FGrid.LinkActiveChanged(); }
  void DataSetChanged() override { FGrid.LinkDataChanged(); }
  void DataSetScrolled(int) override { FGrid.LinkDataChanged(); }
  void RecordChanged(TField* field) override { FGrid.LinkRecordChanged(field); }
  void EditingChanged() override { FGrid.LinkEditingChanged(); }
  void UpdateData() override { FGrid.LinkUpdateData(); }
  void LayoutChanged() override { FGrid.LinkActiveChanged(); }
  void FocusControl(TField* field) override { FGrid.LinkFocusControl(field); }

private:
  TDBGrid& FGrid;
};

// The table view inside the grid: paints the cells and headers, hands keys, clicks and the
// wheel to the grid, and keeps the editor on its cell while columns move.
class TDBGridView : public QTableView {
public:
  explicit TDBGridView(TDBGrid& grid) : QTableView(&grid), FGrid(grid) {}

protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      FGrid.KeyPress(*static_cast<QKeyEvent*>(event));
      return true;
    }
    return QTableView::event(event);
  }
  void mousePressEvent(QMouseEvent* event) override { Click(*event, false); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { Click(*event, true); }
  void mouseMoveEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
  void wheelEvent(QWheelEvent* event) override {
    const int steps = event->angleDelta().y() / 120;
    if (TDataSet* dataSet = FGrid.BoundDataSet(); dataSet && steps != 0) {
      FGrid.Guarded([&] { dataSet->MoveBy(-steps); });
    }
    event->accept();
  }
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    FGrid.UpdateBufferCount();
  }
  void updateGeometries() override {
    QTableView::updateGeometries();
    FGrid.PlaceEditor();
  }
  void scrollContentsBy(int dx, int dy) override {
    QTableView::scrollContentsBy(dx, dy);
    FGrid.PlaceEditor();
  }

private:
  void Click(QMouseEvent& event, bool doubleClick) {
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event.position().toPoint());
    if (index.isValid() && event.button() == Qt::LeftButton) {
      FGrid.ClickCell(index.row(), index.column(), doubleClick);
    }
    event.accept();
  }

  TDBGrid& FGrid;
};

TDBGrid::TDBGrid(QWidget* parent)
    : QFrame(parent), FDataLink(std::make_unique<TGridDataLink>(*this)) {
  setFrameShape(QFrame::StyledPanel);
  FModel = std::make_unique<TDBGridModel>(*this);
  FView = new TDBGridView(*this);
  // The editor exists before the model, whose first layout already asks where it goes.
  FEditor = new QLineEdit(FView->viewport());
  FEditor->hide();
  FView->setModel(FModel.get());
  FView->setFrameShape(QFrame::NoFrame);
  FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FView->setSelectionMode(QAbstractItemView::SingleSelection);
  FView->setTabKeyNavigation(false);
  FView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FView->verticalHeader()->setMinimumSectionSize(1);
  FView->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  FView->horizontalHeader()->setHighlightSections(false);
  FView->horizontalHeader()->setSectionsClickable(false);
  FView->horizontalHeader()->setMinimumSectionSize(1);

  FScrollBar = new QScrollBar(Qt::Vertical, this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FView);
  layout->addWidget(FScrollBar);
  setFocusProxy(FView);
  setFocusPolicy(Qt::StrongFocus);

  FEditor->setValidator(new TNumberValidator([this] { return SelectedField(); }, FEditor));
  FEditor->setFrame(false);
  FEditor->setContextMenuPolicy(Qt::NoContextMenu);
  FEditor->installEventFilter(this);
  connect(FEditor, &QLineEdit::textEdited, this, [this] {
    if (!FLoadingEditor) FEditModified = true;
  });

  connect(FScrollBar, &QScrollBar::actionTriggered, this, &TDBGrid::ScrollBarAction);
  connect(FScrollBar, &QScrollBar::sliderReleased, this, &TDBGrid::ScrollBarReleased);
  connect(FView->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int logical, int, int newSize) {
            if (!FApplyingColumns && logical < FColumns.Count()) {
              FColumns[logical]->FWidth = newSize;
            }
            PlaceEditor();
          });
  FFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // Only a move to another control of the same window leaves the grid; a message box
    // taking the focus does not.
    if (old && isAncestorOf(old) && now && now != this && !isAncestorOf(now) &&
        now->window() == window()) {
      Exited();
    }
  });

  ConfirmDelete = AskToDelete;
  SetOptions(FOptions);
  FView->verticalHeader()->setDefaultSectionSize(RowHeight());
  UpdateScrollBar();
}

TDBGrid::~TDBGrid() {
  // Neither the link nor the focus moving off a dying editor may call into a half-destroyed grid.
  disconnect(FFocusWatch);
  FDataLink->SetDataSource(nullptr);
}

template <typename F>
void TDBGrid::Guarded(F command) {
  try {
    command();
  } catch (const std::exception&) {
    TApplication* application = Application();
    if (!application) throw;
    application->HandleException();
  }
}

// ---- Binding and layout -------------------------------------------------------------------

TDataSource* TDBGrid::DataSource() const { return FDataLink->DataSource(); }

void TDBGrid::SetDataSource(TDataSource* source) {
  FDataLink->SetDataSource(source);
  LinkActiveChanged();
}

TDataLink& TDBGrid::DataLink() const { return *FDataLink; }

TDataSet* TDBGrid::BoundDataSet() const {
  return FDataLink->Active() ? FDataLink->DataSet() : nullptr;
}

QTableView* TDBGrid::View() const { return FView; }

void TDBGrid::SetOptions(TDBGridOptions options) {
  FOptions = options;
  FView->horizontalHeader()->setVisible(options & dgTitles);
  FView->verticalHeader()->setVisible(options & dgIndicator);
  FView->horizontalHeader()->setSectionResizeMode(options & dgColumnResize ? QHeaderView::Interactive
                                                                          : QHeaderView::Fixed);
  FView->setShowGrid(options & (dgColLines | dgRowLines));
  if (!(options & dgEditing)) HideEditor();
}

void TDBGrid::SetTitleFont(const QFont& font) {
  FView->horizontalHeader()->setFont(font);
  ApplyColumns();
}

int TDBGrid::RowHeight() const { return QFontMetrics(font()).height() + 4; }

int TDBGrid::VisibleRowCount() const {
  return std::max(1, FView->viewport()->height() / FView->verticalHeader()->defaultSectionSize());
}

int TDBGrid::DefaultColumnWidth(const TColumn& column) const {
  const TField* field = column.Field();
  if (!field) return DefaultColWidth;
  const QFontMetrics metrics(font());
  const int average = metrics.averageCharWidth();
  int width = field->DisplayWidth() * average - average / 2 + 4;
  if (FOptions & dgTitles)
    width = std::max(width, TitleWidthFor(DisplayToQString(column.TitleCaption())));
  return width;
}

int TDBGrid::CellWidthFor(int textWidth) const {
  // The item delegate keeps a focus-frame margin and one pixel on each side of the text.
  const int margin = FView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FView) + 1;
  return textWidth + 2 * margin + 1;
}

int TDBGrid::TitleWidthFor(const QString& title) const {
  QHeaderView* header = FView->horizontalHeader();
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  return QFontMetrics(header->font()).horizontalAdvance(title) + 2 * margin + 2;
}

QVariant TDBGrid::IndicatorText(int row) const {
  TDataSet* dataSet = BoundDataSet();
  if (!(FOptions & dgIndicator) || !dataSet) return QString();
  QString mark;
  if (RowMarked && row < FDataLink->RecordCount()) {
    const int saved = FDataLink->ActiveRecord();
    FDataLink->SetActiveRecord(row);
    const bool marked = RowMarked();
    FDataLink->SetActiveRecord(saved);
    if (marked) mark = QString(QChar(0x2022));
  }
  if (row != FDataLink->ActiveRecord()) return mark;
  switch (dataSet->State()) {
    case dsEdit: return QStringLiteral("I") + mark;
    case dsInsert: return QStringLiteral("*") + mark;
    default:
      return (layoutDirection() == Qt::RightToLeft ? QString(QChar(0x25C0)) : QString(QChar(0x25B6))) +
             mark;
  }
}

void TDBGrid::ColumnsChanged() {
  if (FSelectedIndex >= FColumns.Count() ||
      (FSelectedIndex >= 0 && !FColumns[FSelectedIndex]->Visible())) {
    FSelectedIndex = std::max(0, NextVisibleColumn(-1, 1));
  }
  FModel->Refresh();
  ApplyColumns();
  UpdateCurrentCell();
}

void TDBGrid::ApplyColumns() {
  FApplyingColumns = true;
  for (int i = 0; i < FColumns.Count(); ++i) {
    FView->setColumnHidden(i, !FColumns[i]->Visible());
    FView->setColumnWidth(i, FColumns[i]->Width());
  }
  FApplyingColumns = false;
  PlaceEditor();
}

// ---- Link notifications -------------------------------------------------------------------

void TDBGrid::LinkActiveChanged() {
  HideEditor();
  FEditModified = false;
  FColumns.Rebuild();
  UpdateBufferCount();
  LinkDataChanged();
}

void TDBGrid::LinkDataChanged() {
  FModel->Refresh();
  ApplyColumns();
  UpdateCurrentCell();
  UpdateScrollBar();
  if (EditorMode() && !FEditModified) LoadEditorText();
}

// Entering or leaving edit state leaves the editor's text, caret and selection as the user has
// them, so the key that started the edit acts on them; only a record cancelled by the program
// takes the editor's change with it: kept, it would be written into the record edited next.
void TDBGrid::LinkEditingChanged() {
  FModel->Refresh();
  TDataSet* dataSet = BoundDataSet();
  if (FEditModified && dataSet && dataSet->State() == dsBrowse) {
    FEditModified = false;
    LoadEditorText();
  }
}

void TDBGrid::LinkRecordChanged(TField* field) {
  FModel->Refresh();
  // The editor follows its field only when the value really changed beneath it (re-read on
  // entering edit state, or set by the program); a record change that leaves the value as
  // loaded keeps the user's caret and selection.
  TField* selected = SelectedField();
  if (EditorMode() && !FEditModified && selected && (!field || field == selected) &&
      selected->Text() != FEditText) {
    LoadEditorText();
  }
}

void TDBGrid::LinkUpdateData() {
  TField* field = SelectedField();
  if (!FEditModified || !field) return;
  field->SetText(QStringToDisplay(FEditor->text()));
  FEditModified = false;
}

void TDBGrid::LinkFocusControl(TField* field) {
  for (int i = 0; i < FColumns.Count(); ++i) {
    if (FColumns[i]->Field() == field) {
      MoveCol(i);
      setFocus();
      return;
    }
  }
}

// ---- Keys ---------------------------------------------------------------------------------

bool TDBGrid::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    KeyPress(*static_cast<QKeyEvent*>(event));
    return true;
  }
  if (event->type() == QEvent::FontChange) {
    FView->verticalHeader()->setDefaultSectionSize(RowHeight());
    UpdateBufferCount();
  }
  return QFrame::event(event);
}

bool TDBGrid::RunOnKeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
  return key != 0;
}

void TDBGrid::KeyPress(QKeyEvent& event) {
  Guarded([&] {
    uint16_t key = VirtualKeyOf(event);
    const TShiftState shift = ShiftStateOf(event);
    if (key != 0 && !RunOnKeyDown(key, shift)) return;
    if (key != 0 && KeyDown(key, shift)) return;
    if (key == VK_TAB) {
      focusNextPrevChild(!(shift & ssShift));
      return;
    }
    // A character typed on a cell opens the editor and replaces the cell's text; a numeric
    // cell takes only what its field can hold.
    const QString text = event.text();
    if (!text.isEmpty() && text[0].isPrint() && !(shift & (ssCtrl | ssAlt)) && CanEditShow()) {
      const TField& field = *SelectedField();
      const bool numeric = IsNumericType(field.DataType());
      if (numeric && !FitsNumberField(field, WithAsciiDigits(text))) return;
      ShowEditor();
      if (CanEditModify()) SetEditorText(numeric ? WithAsciiDigits(text) : text);
    }
  });
}

bool TDBGrid::EditorKeyPress(QKeyEvent& event) {
  bool consumed = true;
  Guarded([&] {
    uint16_t key = VirtualKeyOf(event);
    const TShiftState shift = ShiftStateOf(event);
    if (key != 0 && !RunOnKeyDown(key, shift)) return;
    // The keys the grid answers even while a cell is being edited.
    const bool gridKey =
        key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
        key == VK_ESCAPE || key == VK_RETURN || (key == VK_INSERT && shift == 0) ||
        (key == VK_TAB && !(shift & ssAlt)) || (key == VK_DELETE && (shift & ssCtrl));
    if (gridKey) {
      KeyDown(key, shift);
      return;
    }
    if (!TypedTextFits(event)) return;
    if (ModifiesText(event) && !BeginTextChange()) return;
    consumed = false;
  });
  return consumed;
}

bool TDBGrid::TypedTextFits(const QKeyEvent& event) const {
  const TField* field = SelectedField();
  const QString typed = event.text();
  if (!field || !IsNumericType(field->DataType()) || typed.isEmpty() || !typed[0].isPrint() ||
      (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    return true;
  QString text = FEditor->text();
  const int at = FEditor->hasSelectedText() ? FEditor->selectionStart() : FEditor->cursorPosition();
  text.replace(at, FEditor->selectedText().size(), WithAsciiDigits(typed));
  return FitsNumberField(*field, text);
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FEditor) {
    if (event->type() == QEvent::KeyPress) return EditorKeyPress(*static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::InputMethod &&
        !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) {
      bool refused = false;
      Guarded([&] { refused = !BeginTextChange(); });
      return refused;
    }
  }
  return QFrame::eventFilter(watched, event);
}

bool TDBGrid::KeyDown(uint16_t key, TShiftState shift) {
  TDataSet* dataSet = BoundDataSet();
  if (!dataSet) return false;
  const bool ctrl = shift & ssCtrl;
  // Columns run from the right in a right-to-left grid, so the arrows swap.
  if (layoutDirection() == Qt::RightToLeft && (key == VK_LEFT || key == VK_RIGHT)) {
    key = key == VK_LEFT ? VK_RIGHT : VK_LEFT;
  }
  switch (key) {
    case VK_UP: PriorRow(); return true;
    case VK_DOWN: NextRow(); return true;
    case VK_PRIOR: dataSet->MoveBy(-VisibleRowCount()); return true;
    case VK_NEXT: dataSet->MoveBy(VisibleRowCount()); return true;
    case VK_HOME:
      if (ctrl) dataSet->First();
      else MoveCol(NextVisibleColumn(-1, 1));
      return true;
    case VK_END:
      if (ctrl) dataSet->Last();
      else MoveCol(NextVisibleColumn(FColumns.Count(), -1));
      return true;
    case VK_LEFT: MoveCol(NextVisibleColumn(FSelectedIndex, -1)); return true;
    case VK_RIGHT: MoveCol(NextVisibleColumn(FSelectedIndex, 1)); return true;
    case VK_TAB:
      if ((shift & ssAlt) || !(FOptions & dgTabs)) return false;
      Tab(!(shift & ssShift));
      return true;
    case VK_INSERT:
      if (shift != 0 || !(FOptions & dgEditing) || !dataSet->CanModify()) return false;
      dataSet->Insert();
      return true;
    case VK_DELETE:
      if (!ctrl) return false;
      DeleteRecord();
      return true;
    case VK_ESCAPE: ResetEditor(); return true;
    case VK_RETURN:
      // Enter on the row's last cell finishes the row: a one-row grid has no other row to
      // leave to.
      if (NextVisibleColumn(FSelectedIndex, 1) == FSelectedIndex &&
          (EditorMode() || dataSet->State() == dsEdit || dataSet->State() == dsInsert)) {
        HideEditor();
        PostEdit();
      } else if (EditorMode()) {
        LinkUpdateData();
        HideEditor();
      } else {
        ShowEditor();
      }
      return true;
    case VK_F2: ShowEditor(); return true;
    default: return false;
  }
}

// ---- Commands -----------------------------------------------------------------------------

void TDBGrid::NextRow() {
  TDataSet* dataSet = BoundDataSet();
  if (dataSet->State() == dsInsert && !dataSet->Modified() && !FEditModified) {
    // An untouched new row: at the end Down does nothing, elsewhere it drops the row.
    if (dataSet->Eof()) return;
    dataSet->Cancel();
  } else {
    dataSet->MoveBy(1);
  }
  if (dataSet->Eof() && (FOptions & dgEditing) && dataSet->CanModify()) dataSet->Append();
}

void TDBGrid::PriorRow() {
  TDataSet* dataSet = BoundDataSet();
  if (dataSet->State() == dsInsert && !dataSet->Modified() && !FEditModified && dataSet->Eof()) {
    dataSet->Cancel();
  } else {
    dataSet->MoveBy(-1);
  }
}

void TDBGrid::Tab(bool forward) {
  const int original = FSelectedIndex;
  int column = original;
  for (;;) {
    column += forward ? 1 : -1;
    if (column >= FColumns.Count()) {
      NextRow();
      column = 0;
    } else if (column < 0) {
      PriorRow();
      column = FColumns.Count() - 1;
    }
    if (column == original) return;
    if (FColumns[column]->Visible()) {
      MoveCol(column);
      return;
    }
  }
}

int TDBGrid::NextVisibleColumn(int from, int step) const {
  for (int i = from + step; i >= 0 && i < FColumns.Count(); i += step) {
    if (FColumns[i]->Visible()) return i;
  }
  return from >= 0 && from < FColumns.Count() ? from : -1;
}

void TDBGrid::MoveCol(int column) {
  if (column < 0 || column >= FColumns.Count() || column == FSelectedIndex) return;
  // The edited text goes into its field before the cell is left.
  LinkUpdateData();
  FSelectedIndex = column;
  if (EditorMode()) {
    if (CanEditShow()) LoadEditorText();
    else HideEditor();
  }
  UpdateCurrentCell();
  PlaceEditor();
}

void TDBGrid::SetSelectedIndex(int index) { MoveCol(index); }

TField* TDBGrid::SelectedField() const {
  if (FSelectedIndex < 0 || FSelectedIndex >= FColumns.Count()) return nullptr;
  return FColumns[FSelectedIndex]->Field();
}

void TDBGrid::DeleteRecord() {
  TDataSet* dataSet = BoundDataSet();
  if (dataSet->IsEmpty() || !dataSet->CanModify()) return;
  if ((FOptions & dgConfirmDelete) && !ConfirmDelete(*this, SDeleteRecordQuestion)) return;
  dataSet->Delete();
}

void TDBGrid::ResetEditor() {
  // First the cell's own change is undone; with none pending, the record's.
  if (FEditModified) {
    FEditModified = false;
    LoadEditorText();
  } else {
    BoundDataSet()->Cancel();
  }
  HideEditor();
}

void TDBGrid::ClickCell(int row, int column, bool doubleClick) {
  Guarded([&] {
    TDataSet* dataSet = BoundDataSet();
    if (!dataSet) return;
    const bool sameCell = row == FDataLink->ActiveRecord() && column == FSelectedIndex;
    MoveCol(column);
    if (row != FDataLink->ActiveRecord()) {
      dataSet->MoveBy(row - FDataLink->ActiveRecord());
    } else if (sameCell || doubleClick) {
      ShowEditor();
    }
  });
}

void TDBGrid::Exited() {
  Guarded([&] {
    TDataSet* dataSet = BoundDataSet();
    if (!dataSet) return;
    if (dataSet->State() == dsInsert && !dataSet->Modified() && !FEditModified) {
      if (FOptions & dgCancelOnExit) dataSet->Cancel();
      HideEditor();
      return;
    }
    // An edit left behind in a grid the user no longer looks at would be written only by
    // some later move, or lost.
    HideEditor();
    PostEdit();
  });
}

void TDBGrid::PostEdit() {
  TDataSet* dataSet = BoundDataSet();
  LinkUpdateData();
  if (dataSet->State() == dsInsert && !dataSet->Modified()) {
    dataSet->Cancel();
  } else if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) {
    dataSet->Post();
  }
}

// ---- Editor -------------------------------------------------------------------------------

bool TDBGrid::EditorMode() const { return !FEditor->isHidden(); }

void TDBGrid::SetEditorMode(bool on) {
  if (on) ShowEditor();
  else HideEditor();
}

bool TDBGrid::CanEditShow() const {
  const TField* field = SelectedField();
  return (FOptions & dgEditing) && BoundDataSet() && field && !field->IsBlob() &&
         FColumns[FSelectedIndex]->Visible();
}

bool TDBGrid::CanEditModify() {
  if (!CanEditShow() || !SelectedField()->CanModify()) return false;
  if (FEditModified) return true;
  if (!FDataLink->Edit()) return false;
  FEditModified = true;
  return true;
}

bool TDBGrid::BeginTextChange() {
  const std::string shown = FEditText;
  if (!CanEditModify()) return false;
  if (FEditText == shown) return true;
  // Entering edit state brought another value into the cell (the record re-read with someone
  // else's change): the editor shows it now, and the key must not act on what the user has
  // not seen. The record stays in edit state, unchanged.
  FEditModified = false;
  return false;
}

void TDBGrid::ShowEditor() {
  if (!CanEditShow()) return;
  LoadEditorText();
  FEditor->show();
  PlaceEditor();
  FEditor->setFocus();
  FEditor->selectAll();
}

void TDBGrid::HideEditor() {
  if (!EditorMode()) return;
  // Focus goes back to the view first, so hiding the editor does not move it out of the grid.
  if (FEditor->hasFocus()) FView->setFocus();
  FEditor->hide();
}

void TDBGrid::LoadEditorText() {
  const TField* field = SelectedField();
  FEditText = field && BoundDataSet() ? field->Text() : std::string();
  FLoadingEditor = true;
  // The editor puts its text where the cell shows it (numbers at the trailing edge).
  const Qt::Alignment alignment = field && !IsTextField(*field) ? Qt::AlignRight : Qt::AlignLeft;
  FEditor->setAlignment(QStyle::visualAlignment(layoutDirection(), alignment) | Qt::AlignAbsolute);
  SetEditorText(PersianTextToQString(FEditText));
  FEditor->selectAll();
  FLoadingEditor = false;
  FEditModified = false;
}

void TDBGrid::SetEditorText(const QString& text) {
  const TField* field = SelectedField();
  // The field's size stops the user typing past it but never cuts what the editor is given: a
  // get-text handler may decode the stored bytes into a longer text, whose end a cut would lose
  // at the next post. Such a text can be changed within its own length.
  const int limit = field && IsTextField(*field) ? field->Size() : EditorMaxLength;
  FEditor->setMaxLength(std::max(limit, static_cast<int>(text.size())));
  FEditor->setText(text);
}

void TDBGrid::PlaceEditor() {
  if (!EditorMode()) return;
  const QModelIndex index = FModel->index(FDataLink->ActiveRecord(), FSelectedIndex);
  if (index.isValid()) FEditor->setGeometry(FView->visualRect(index));
}

// ---- Display ------------------------------------------------------------------------------

void TDBGrid::UpdateBufferCount() {
  const int rows = VisibleRowCount();
  if (FDataLink->BufferCount() == rows) return;
  FDataLink->SetBufferCount(rows);
  if (BoundDataSet()) LinkDataChanged();
}

void TDBGrid::UpdateCurrentCell() {
  const QModelIndex index = BoundDataSet()
                                ? FModel->index(FDataLink->ActiveRecord(), FSelectedIndex)
                                : QModelIndex();
  FView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void TDBGrid::UpdateScrollBar() {
  TDataSet* dataSet = BoundDataSet();
  const QSignalBlocker blocker(FScrollBar);
  const int count = dataSet ? dataSet->RecordCount() : 0;
  if (count <= 0) {
    FScrollBar->setRange(0, 0);
    FScrollBar->setEnabled(false);
    return;
  }
  FScrollBar->setEnabled(true);
  FScrollBar->setRange(0, count - 1);
  FScrollBar->setPageStep(VisibleRowCount());
  // A new record has no number yet: the bar stays where it was.
  if (const int recNo = dataSet->RecNo(); recNo > 0) FScrollBar->setValue(recNo - 1);
}

void TDBGrid::ScrollBarAction(int action) {
  TDataSet* dataSet = BoundDataSet();
  // A drag moves the dataset when the thumb is let go.
  if (!dataSet || action == QAbstractSlider::SliderMove) return;
  Guarded([&] {
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: dataSet->MoveBy(1); break;
      case QAbstractSlider::SliderSingleStepSub: dataSet->MoveBy(-1); break;
      case QAbstractSlider::SliderPageStepAdd: dataSet->MoveBy(VisibleRowCount()); break;
      case QAbstractSlider::SliderPageStepSub: dataSet->MoveBy(-VisibleRowCount()); break;
      case QAbstractSlider::SliderToMinimum: dataSet->First(); break;
      case QAbstractSlider::SliderToMaximum: dataSet->Last(); break;
      default: break;
    }
  });
  UpdateScrollBar();
  FScrollBar->setSliderPosition(FScrollBar->value());
}

void TDBGrid::ScrollBarReleased() {
  TDataSet* dataSet = BoundDataSet();
  if (!dataSet) return;
  const int position = FScrollBar->sliderPosition();
  Guarded([&] {
    if (position <= FScrollBar->minimum()) dataSet->First();
    else if (position >= FScrollBar->maximum()) dataSet->Last();
    else dataSet->SetRecNo(position + 1);
  });
  UpdateScrollBar();
}
