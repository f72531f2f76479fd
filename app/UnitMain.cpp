// The main window's construction and layout, the wiring of its features, the browse button, the
// status line, leaving a list and the close rule. Opening a pair, the filter and the editing
// rules live in UnitMain_*.cpp beside this file, each feature in its own class.
#include "app/UnitMain.h"
#include "app/index_language_question.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/dependent_amounts.h"
#include "app/find_bar.h"
#include "app/findings_panel.h"
#include "app/guarded.h"
#include "app/list_check.h"
#include "app/list_print.h"
#include "app/list_read_only.h"
#include "app/list_totals.h"
#include "app/list_undo.h"
#include "app/ordered_dbf.h"
#include "app/persian_field_codec.h"
#include "app/sheet_transfer.h"
#include "app/sort_order.h"
#include "app/window_settings.h"
#include "engine/dbf.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/fonts.h"

namespace {

// The window as designed, and the widths of the top panel's boxes in Tahoma pixels: preferred
// and, for the boxes that give way in a narrow window, the least they keep.
constexpr int kDesignWidth = 780;
constexpr int kDesignHeight = 487;
constexpr int kEFileLeast = 110;
constexpr int kCbFieldWidth = 176;
constexpr int kCbFieldLeast = 110;
constexpr int kCbValueWidth = 81;
constexpr int kCbValueLeast = 60;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

void SetSilver(QWidget* control) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::Base, QColor(192, 192, 192));
  palette.setColor(QPalette::Button, QColor(192, 192, 192));
  control->setPalette(palette);
}

}  // namespace

TfrmCollectiveSecurityInsuranceFloppyEditor::TfrmCollectiveSecurityInsuranceFloppyEditor(
    QWidget* parent)
    : QWidget(parent) {
  setObjectName("frmCollectiveSecurityInsuranceFloppyEditor");
  setWindowTitle(Q("ويرايشگر فايل ليست تامين اجتماعي نسخه (920223)"));
  setLayoutDirection(Qt::RightToLeft);
  setFont(TahomaFont());
  resize(kDesignWidth, kDesignHeight);
  CreateControls();
  CreateDataSets();
  CreateListTools();
  SetTabOrder();
  Settings = std::make_unique<TWindowSettings>(*this, *sdbgK, *sdbgW);
}

TfrmCollectiveSecurityInsuranceFloppyEditor::~TfrmCollectiveSecurityInsuranceFloppyEditor() {
  // The grids are Qt children and outlive these members: unbind them first, then close the
  // datasets (a pending edit is dropped, as when the platform frees the window).
  FFilterRunner.Stop();
  sdbgK->SetDataSource(nullptr);
  sdbgW->SetDataSource(nullptr);
  for (TDbf* dataSet : {DSKKAR1.get(), DSKWOR1.get(), DSKKAR0.get(), DSKWOR0.get(), tmpDBF.get()})
    dataSet->Close();
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);
  Panel1->setFixedHeight(41);
  layout->addWidget(Panel1);

  Label1 = new QLabel(Q("فايل ليست"), Panel1);
  Label1->setObjectName("Label1");
  Label17 = new QLabel(Q("فيلد"), Panel1);
  Label17->setObjectName("Label17");

  SpeedButton1 = new QToolButton(Panel1);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  SpeedButton1->setIconSize(QSize(16, 16));
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  SpeedButton1->setAutoRaise(true);

  eFile = new QLineEdit(Panel1);
  eFile->setObjectName("eFile");
  eFile->setLayoutDirection(Qt::LeftToRight);  // a file path

  cbValue = new QLineEdit(Panel1);
  cbValue->setObjectName("cbValue");
  SetSilver(cbValue);

  cbField = new QComboBox(Panel1);
  cbField->setObjectName("cbField");
  cbField->setEditable(true);
  cbField->setInsertPolicy(QComboBox::NoInsert);
  SetSilver(cbField);

  cbOpr = new QComboBox(Panel1);
  cbOpr->setObjectName("cbOpr");
  SetSilver(cbOpr);
  cbOpr->addItems({"=", "<", ">", "<>", "<=", ">="});
  cbOpr->setCurrentIndex(0);

  sdbgK = new TDBGrid(this);
  sdbgK->setObjectName("sdbgK");
  sdbgK->SetTitleFont(TahomaFont());
  // Tab leaves a grid for the next control (SetTabOrder); its cells are crossed with arrows.
  sdbgK->SetOptions(DefaultDBGridOptions & ~dgTabs);
  sdbgK->setFixedHeight(57);
  sdbgK->SetDataSource(&dsDSKKAR);
  DeclareHeaderColumns(*sdbgK);
  layout->addWidget(sdbgK);

  sdbgW = new TDBGrid(this);
  sdbgW->setObjectName("sdbgW");
  sdbgW->SetTitleFont(TahomaFont());
  sdbgW->SetOptions(DefaultDBGridOptions & ~(dgConfirmDelete | dgTabs));
  sdbgW->SetDataSource(&dsDSKWOR);
  DeclareWorkerColumns(*sdbgW);
  layout->addWidget(sdbgW, 1);
  btnCheck = new QPushButton(Q("بررسی ليست"), Panel1);
  btnCheck->setObjectName("btnCheck");
  Totals = std::make_unique<TListTotals>(*this, Panel1);
  Findings = std::make_unique<TFindingsPanel>(*this, this);
  layout->addWidget(Findings->lvFindings);
  Check = std::make_unique<TListCheck>(*this);
  Check->ShowFindings = [this](std::vector<TFinding> findings) {
    Findings->ShowCheck(std::move(findings));
  };
  Sheets = std::make_unique<TSheetTransfer>(*this, this);
  Sheets->ShowFindings = [this](const std::vector<TSheetFinding>& findings) {
    Findings->ShowSheet(findings);
  };

  pRecCount = new QLabel(this);
  pRecCount->setObjectName("pRecCount");
  pRecCount->setFixedHeight(19);
  pRecCount->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pRecCount->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  pRecCount->setAutoFillBackground(true);
  pRecCount->setBackgroundRole(QPalette::Base);
  // The sheet buttons sit beside the status line: the top row is full at the designed width.
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(pRecCount, 1);
  bottom->addWidget(Sheets->btnExport);
  bottom->addWidget(Sheets->btnImport);
  Print = new TListPrint(this, pRecCount, [this] { return OpenPairFiles(); });
  bottom->addWidget(Print->btnPrint);
  btnFolderLists = new QPushButton(Q("ليست‌های يک پوشه"), this);
  btnFolderLists->setObjectName("btnFolderLists");
  bottom->addWidget(btnFolderLists);
  layout->addLayout(bottom);

  OpenDialog1 = [](QWidget* parent, const QString& folder) -> std::optional<QString> {
    return ChosenPath(QFileDialog::getOpenFileName(
        parent, QString(), folder,
        QString::fromUtf8("فايل‌هاي ليست (*.dbf *.DBF);;همه فايل‌ها (*)")));
  };

  // The toolkit fires change events on the user's changes; the combo boxes' own item
  // updates made by the handlers do not count as changes.
  connect(SpeedButton1, &QToolButton::clicked, this,
          [this] { Guarded([&] { SpeedButton1Click(SpeedButton1); }); });
  // A path is opened once it is whole: on Enter or when the box is left, never per keystroke
  // (each would close the list shown, and the Enter ending the path would dismiss the error
  // box the last character raised). Leaving the box unchanged opens nothing again.
  connect(eFile, &QLineEdit::editingFinished, this, [this] {
    if (eFile->text() != FFileText) Guarded([&] { eFileChange(eFile); });
  });
  connect(cbValue, &QLineEdit::textChanged, this,
          [this] { Guarded([&] { cbValueChange(cbValue); }); });
  connect(cbField, &QComboBox::currentTextChanged, this, [this] {
    if (!FUpdatingChooser) Guarded([&] { cbFieldChange(cbField); });
  });
  connect(cbOpr, &QComboBox::activated, this, [this] { Guarded([&] { cbValueChange(cbOpr); }); });
  connect(btnCheck, &QPushButton::clicked, this, [this] { Guarded([&] { btnCheckClick(btnCheck); }); });
  connect(btnFolderLists, &QPushButton::clicked, this,
          [this] { Guarded([&] { btnFolderListsClick(btnFolderLists); }); });
  sdbgK->OnKeyDown = [this](TDBGrid* Sender, uint16_t& Key, TShiftState Shift) {
    sdbgWKeyDown(Sender, Key, Shift);
  };
  sdbgW->OnKeyDown = sdbgK->OnKeyDown;
  dsDSKWOR.OnDataChange = [this](TDataSource* Sender, TField* Field) {
    dsDSKWORDataChange(Sender, Field);
  };
  PlaceTopPanelControls();
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::CreateDataSets() {
  auto make = [](std::unique_ptr<TDbf> dataSet) {
    dataSet->SetTableLevel(4);
    return dataSet;
  };
  DSKKAR1 = make(std::make_unique<TDbf>("DSKKAR1"));
  // The workers can be sorted by a column.
  DSKWOR1 = make(std::make_unique<TOrderedDbf>("DSKWOR1"));
  DSKKAR0 = make(std::make_unique<TDbf>("DSKKAR0"));
  DSKWOR0 = make(std::make_unique<TOrderedDbf>("DSKWOR0"));
  tmpDBF = make(std::make_unique<TDbf>("tmpDBF"));
  tmpDBF->SetReadOnly(true);
  for (TDbf* table : {DSKKAR1.get(), DSKWOR1.get(), DSKKAR0.get(), DSKWOR0.get()})
    table->OnLocaleError = AskIndexLanguage;

  const TCodecFieldHook codec = [](TField* field) { BindPersianCodec(*field); };
  DeclareHeaderFields(*DSKKAR1, TListSchema::Newer, codec);
  DeclareWorkerFields(*DSKWOR1, TListSchema::Newer, codec);
  DeclareHeaderFields(*DSKKAR0, TListSchema::Older, codec);
  DeclareWorkerFields(*DSKWOR0, TListSchema::Older, codec);

  for (TDbf* header : {DSKKAR1.get(), DSKKAR0.get()})
    header->BeforeInsert = [this](TDataSet* DataSet) { DSKKAR1BeforeInsert(DataSet); };
  for (TDbf* table : {DSKKAR1.get(), DSKKAR0.get(), DSKWOR1.get(), DSKWOR0.get()})
    table->BeforeEdit = [this](TDataSet*) { ReadOnly->RefuseWhileReadOnly(); };
  for (TDbf* worker : {DSKWOR1.get(), DSKWOR0.get()}) {
    worker->BeforeInsert = [this](TDataSet* DataSet) { DSKWOR1BeforeInsert(DataSet); };
    worker->AfterDelete = [this](TDataSet* DataSet) { DSKWOR1AfterDelete(DataSet); };
    worker->OnFilterRecord = [this](TDataSet* DataSet, bool& Accept) {
      DSKWOR1FilterRecord(DataSet, Accept);
    };
  }
  dsDSKKAR.SetDataSet(DSKKAR1.get());
  dsDSKWOR.SetDataSet(DSKWOR1.get());
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::PlaceTopPanelControls() {
  // One row, from the right edge in a right-to-left window. The file box takes what the
  // others leave; in a narrow window the file box, field chooser and value box give way down to
  // their least widths, so nothing slides off the left edge. The operator box always shows its
  // longest operator whole.
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(4);
  const QFont& font = this->font();
  auto box = [&font](QWidget* control, int least, int preferred) {
    control->setMinimumWidth(ScaleDesignWidth(least, font));
    if (preferred > 0) control->setMaximumWidth(ScaleDesignWidth(preferred, font));
  };
  box(eFile, kEFileLeast, 0);
  box(cbField, kCbFieldLeast, kCbFieldWidth);
  box(cbValue, kCbValueLeast, kCbValueWidth);
  cbOpr->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbOpr->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  SpeedButton1->setFixedSize(23, 22);
  for (QWidget* control : std::initializer_list<QWidget*>{
           Label1, SpeedButton1, eFile, Label17, cbField, cbOpr, cbValue, btnCheck, Totals->btnTotals})
    row->addWidget(control, control == eFile ? 1 : 0);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::SetTabOrder() {
  const QWidget* chain[] = {eFile, cbField, cbOpr, cbValue, sdbgK, sdbgW, FindBar->eFind};
  for (std::size_t i = 1; i < std::size(chain); ++i)
    setTabOrder(const_cast<QWidget*>(chain[i - 1]), const_cast<QWidget*>(chain[i]));
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::SpeedButton1Click(QObject*) {
  if (std::optional<QString> path = OpenDialog1(this, Settings->ListFolder(eFile->text())))
    OpenList(*path);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::PostPendingEdits() {
  // A new header row nothing was typed into is dropped, as leaving it drops it: no action may
  // add an empty row to the list.
  for (TDataSource* source : {&dsDSKKAR, &dsDSKWOR}) {
    TDataSet* dataSet = source->DataSet();
    if (!dataSet || (dataSet->State() != dsEdit && dataSet->State() != dsInsert)) continue;
    dataSet->UpdateRecord();  // what a grid's cell editor still holds
    if (dataSet->State() == dsInsert && !dataSet->Modified())
      dataSet->Cancel();
    else
      dataSet->Post();
  }
}

TDbf* TfrmCollectiveSecurityInsuranceFloppyEditor::HeaderDataSet() {
  return static_cast<TDbf*>(dsDSKKAR.DataSet());
}

TDbf* TfrmCollectiveSecurityInsuranceFloppyEditor::WorkerDataSet() {
  return static_cast<TDbf*>(dsDSKWOR.DataSet());
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::OpenList(const QString& file) {
  eFile->setText(file);
  eFileChange(eFile);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::ShowStatus(const QString& text) {
  pRecCount->setText(text);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::WhenListLeft(std::function<void()> listener) {
  FListLeft.push_back(std::move(listener));
}

bool TfrmCollectiveSecurityInsuranceFloppyEditor::ListReadOnly() const { return ReadOnly->On(); }

void TfrmCollectiveSecurityInsuranceFloppyEditor::closeEvent(QCloseEvent* event) {
  // FormClose: a failed post keeps the window open so the user can correct the record and
  // close again.
  try {
    PostPendingEdits();
  } catch (...) {
    event->ignore();
    Application()->HandleException();
    return;
  }
  Settings->Save();
  QWidget::closeEvent(event);
}
