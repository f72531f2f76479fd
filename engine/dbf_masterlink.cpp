// TDbfMasterLink: compiling MasterFields over the master's table and passing the master's moves
// on to the detail.
#include "engine/dbf_masterlink.h"

#include "engine/dbf.h"
#include "engine/dbf_parser.h"

TDbfMasterLink::TDbfMasterLink(TDbf& detail) : FDetail(detail), FParser(std::make_unique<TDbfParser>(nullptr)) {}

TDbfMasterLink::~TDbfMasterLink() = default;

TDbf& TDbfMasterLink::Master() const { return static_cast<TDbf&>(*DataSet()); }

void TDbfMasterLink::SetFieldNames(const std::string& value) {
  if (value == FFieldNames) return;
  FFieldNames = value;
  ActiveChanged();
}

void TDbfMasterLink::ActiveChanged() {
  FValidExpression = false;
  if (Active() && !FFieldNames.empty()) {
    auto* master = dynamic_cast<TDbf*>(DataSet());
    if (!master) throw EInvalidCast();
    FParser->DisposeChain();
    FParser->SetDbfFile(master->DbfFile());
    // A master opened without a table (its creation declined) has nothing to compile over.
    if (master->DbfFile()) {
      try {
        FParser->UseExpression(FFieldNames);
      } catch (...) {
        // No longer following the master: the detail shows all it holds.
        if (FDetail.Active() && OnMasterDisable) OnMasterDisable();
        throw;
      }
      FValidExpression = true;
    }
  } else {
    FParser->DisposeChain();
    FParser->SetDbfFile(nullptr);
  }
  if (!FDetail.Active()) return;
  if (Active()) {
    if (OnMasterChange) OnMasterChange();
  } else if (OnMasterDisable) {
    OnMasterDisable();
  }
}

void TDbfMasterLink::RecordChanged(TField*) {
  if (DataSource()->State() != dsSetKey && FDetail.Active() && OnMasterChange) OnMasterChange();
}

void TDbfMasterLink::CheckBrowseMode() {
  if (FDetail.Active()) FDetail.CheckBrowseMode();
}
