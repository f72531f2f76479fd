// Persian typed either way finds either form: the text goes through the filter's own reading of
// a typed value (keheh as kaf, Farsi yeh as Arabic yeh).
#include "app/find_bar.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <array>
#include <cstring>
#include <functional>

#include "app/guarded.h"
#include "app/record_bookmark.h"
#include "codec/win1256.h"
#include "engine/dbf.h"
#include "list/worker_filter.h"
#include "platform/ui/qt_text.h"

namespace {

constexpr std::array<const char*, 4> kFoundIn = {"PER_NATCOD", "DSW_ID1", "DSW_FNAME", "DSW_LNAME"};

bool Matches(TDataSet& worker, const std::string& value) {
  std::string name;
  for (const char* fieldName : kFoundIn) {
    const TField* field = worker.FindField(fieldName);
    if (!field) continue;  // the older lists have no national code
    const std::string text = FilterTextOf(field->Text());
    if (FilterTextContains(value, text)) return true;
    if (std::strcmp(fieldName, "DSW_FNAME") == 0) name = text;
    if (std::strcmp(fieldName, "DSW_LNAME") == 0) name += " " + text;
  }
  return FilterTextContains(value, name);
}

// The physical record numbers of the matching workers, in the grid's order. The walk reads the
// table from end to end, so it reads ahead; the grid's row is put back.
std::vector<int32_t> MatchingWorkers(TDbf& worker, const std::string& value) {
  std::vector<int32_t> found;
  const TBookmark current = worker.GetBookmark();
  worker.DisableControls();
  worker.DbfFile()->SetScanReadAhead(true);
  try {
    for (worker.First(); !worker.Eof(); worker.Next())
      if (Matches(worker, value)) found.push_back(worker.PhysicalRecNo());
    worker.DbfFile()->SetScanReadAhead(false);
    worker.GotoBookmark(current);
  } catch (...) {
    worker.DbfFile()->SetScanReadAhead(false);
    worker.EnableControls();
    throw;
  }
  worker.EnableControls();
  return found;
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

TFindBar::TFindBar(TListWindow& window, QWidget* parent) : FWindow(window) {
  eFind = new QLineEdit(parent);
  eFind->setObjectName("eFind");
  eFind->setPlaceholderText(QString::fromUtf8("كد ملي، شماره بيمه يا نام"));
  eFind->setToolTip("Ctrl+F, F3");

  QObject::connect(eFind, &QLineEdit::returnPressed, eFind, [this] { Guarded([&] { FindNext(); }); });
  QObject::connect(eFind, &QLineEdit::textChanged, eFind, [this] {
    Forget();
    FWindow.RefreshStatus();
  });
  eFind->installEventFilter(new TKeyWatch(eFind, [this](QKeyEvent& key) {
    if (key.key() != Qt::Key_F3) return false;
    Guarded([&] { FindNext(); });
    return true;
  }));
  window.WhenListLeft([this] { Forget(); });
}

void TFindBar::FindNext() {
  TDbf* worker = FWindow.WorkerDataSet();
  if (!worker || !worker->Active() || eFind->text().trimmed().isEmpty()) return;
  worker->CheckBrowseMode();
  if (!FFoundValid) {
    FFound.clear();
    try {
      FFound = MatchingWorkers(*worker, FilterValueOf(QStringToDisplay(eFind->text())));
    } catch (const EWin1256Error&) {
      // A character no list can hold: nothing matches.
    }
    FFoundValid = true;
    FFoundAt = -1;
  }
  if (!FFound.empty()) {
    FFoundAt = (FFoundAt + 1) % static_cast<int>(FFound.size());
    worker->GotoBookmark(BookmarkOfRecord(FFound[static_cast<std::size_t>(FFoundAt)]));
  }
  FWindow.RefreshStatus();
}

void TFindBar::Focus() {
  eFind->setFocus(Qt::ShortcutFocusReason);
  eFind->selectAll();
}

void TFindBar::Forget() {
  FFound.clear();
  FFoundValid = false;
  FFoundAt = -1;
}

QString TFindBar::StatusText() const {
  if (!FFoundValid) return {};
  if (FFound.empty()) return QString::fromUtf8("     موردي پيدا نشد");
  return QString::fromUtf8("     %1 از %2 مورد").arg(FFoundAt + 1).arg(FFound.size());
}
