// Find without filtering: the find box's text is looked for in each worker's national code,
// insurance number and name (first, last, and both together), in the order the grid shows the
// workers and among the rows it shows. Persian typed either way finds either form: the text
// goes through the filter's own reading of a typed value (keheh as kaf, Farsi yeh as Arabic
// yeh). The matches are gathered once per text and list state; Enter and F3 step through them.
#include <QLineEdit>

#include <array>
#include "app/UnitMain.h"
#include "codec/win1256.h"
#include "engine/dbf.h"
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

}  // namespace

void TfrmCollectiveSecurityInsuranceFloppyEditor::FindNext() {
  auto* worker = static_cast<TDbf*>(dsDSKWOR.DataSet());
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
  if (FFound.empty()) {
    dsDSKWORDataChange(&dsDSKWOR, nullptr);
    return;
  }
  FFoundAt = (FFoundAt + 1) % static_cast<int>(FFound.size());
  worker->GotoBookmark(BookmarkOfRecord(FFound[static_cast<std::size_t>(FFoundAt)]));
  dsDSKWORDataChange(&dsDSKWOR, nullptr);
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::ForgetFound() {
  FFound.clear();
  FFoundValid = false;
  FFoundAt = -1;
}

QString TfrmCollectiveSecurityInsuranceFloppyEditor::FindStatusText() const {
  if (!FFoundValid) return {};
  if (FFound.empty()) return QString::fromUtf8("     موردي پيدا نشد");
  return QString::fromUtf8("     %1 از %2 مورد").arg(FFoundAt + 1).arg(FFound.size());
}
