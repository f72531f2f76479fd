// The list tools under the worker grid: the undo button and the find box in a bar of their own,
// the keys that reach them from the grids, and what follows a posted worker record. Each tool
// lives in UnitMain_<tool>.cpp beside this file.
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

#include "app/UnitMain.h"
#include "engine/dbf.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

template <typename F>
void ReportingErrors(F action) {
  try {
    action();
  } catch (...) {
    Application()->HandleException();
  }
}

// Hands a watched control's key presses to `take`, which answers whether it took the key.
class TKeyWatch : public QObject {
public:
  TKeyWatch(QObject* parent, std::function<bool(QKeyEvent&)> take)
      : QObject(parent), FTake(std::move(take)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && FTake(static_cast<QKeyEvent&>(*event))) return true;
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<bool(QKeyEvent&)> FTake;
};

}  // namespace

TBookmark BookmarkOfRecord(int32_t recNo) {
  TBookmark bookmark(sizeof recNo);
  std::memcpy(bookmark.data(), &recNo, sizeof recNo);
  return bookmark;
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::CreateListTools() {
  ToolBar = new QWidget(this);
  ToolBar->setObjectName("ToolBar");
  auto* row = new QHBoxLayout(ToolBar);
  row->setContentsMargins(4, 2, 4, 2);
  btnUndo = new QPushButton(Q("برگشت آخرين تغيير"), ToolBar);
  btnUndo->setObjectName("btnUndo");
  btnUndo->setToolTip("Ctrl+Z");
  auto* findLabel = new QLabel(Q("جستجو"), ToolBar);
  eFind = new QLineEdit(ToolBar);
  eFind->setObjectName("eFind");
  eFind->setPlaceholderText(Q("كد ملي، شماره بيمه يا نام"));
  eFind->setToolTip("Ctrl+F, F3");
  findLabel->setBuddy(eFind);
  row->addWidget(findLabel);
  row->addWidget(eFind, 1);
  row->addWidget(btnUndo);
  row->addStretch(1);
  auto* box = static_cast<QVBoxLayout*>(layout());
  box->insertWidget(box->indexOf(pRecCount), ToolBar);

  connect(btnUndo, &QPushButton::clicked, this, [this] { ReportingErrors([&] { UndoLastChange(); }); });
  connect(eFind, &QLineEdit::returnPressed, this, [this] { ReportingErrors([&] { FindNext(); }); });
  connect(eFind, &QLineEdit::textChanged, this, [this] {
    ForgetFound();
    dsDSKWORDataChange(&dsDSKWOR, nullptr);
  });
  eFind->installEventFilter(new TKeyWatch(eFind, [this](QKeyEvent& key) {
    if (key.key() != Qt::Key_F3) return false;
    ReportingErrors([&] { FindNext(); });
    return true;
  }));

  for (TDbf* table : {DSKKAR1.get(), DSKWOR1.get(), DSKKAR0.get(), DSKWOR0.get()}) CreateUndo(*table);
  CreateFilterRun();
  CreateSort();
}

bool TfrmCollectiveSecurityInsuranceFloppyEditor::ListToolKey(uint16_t Key, TShiftState Shift) {
  const bool ctrlOnly = (Shift & (ssCtrl | ssShift | ssAlt)) == ssCtrl;
  if (ctrlOnly && Key == 'Z') {
    UndoLastChange();
    return true;
  }
  if (ctrlOnly && Key == 'F') {
    eFind->setFocus(Qt::ShortcutFocusReason);
    eFind->selectAll();
    return true;
  }
  if (Key == VK_F3 && (Shift & (ssCtrl | ssShift | ssAlt)) == 0) {
    FindNext();
    return true;
  }
  return false;
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::WorkerPosted(TDataSet* DataSet) {
  FilterRecordPosted(DataSet);
  ForgetFound();
  dsDSKWORDataChange(&dsDSKWOR, nullptr);  // the line was written before the filter's count moved
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::ForgetListState() {
  FFilterRunner.Stop();
  FFilterDelay->stop();
  FFilterPending = false;
  FFilterResult.reset();
  FUndo.Clear();
  FEditedFrom.clear();
  ForgetFound();
}
