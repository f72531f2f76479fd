// TDbf as a detail: the master link's properties, and the range of the current index that
// holds the records whose key equals the master's.
#include <algorithm>
#include <cstring>

#include "engine/dbf.h"
#include "engine/dbf_idxcur.h"
#include "engine/dbf_masterlink.h"
#include "engine/dbf_parser.h"
#include "platform/db/datasource.h"

namespace {

// Room for a master's text key on its way between code pages; keys are at most 100 bytes.
constexpr size_t kTranslateRoom = 300;

}  // namespace

TDataSource* TDbf::MasterSource() const { return FMasterLink->DataSource(); }

void TDbf::SetMasterSource(TDataSource* source) {
  for (TDataSource* link = source; link && link->DataSet(); link = link->DataSet()->GetDataSource()) {
    if (link->DataSet() == this) DatabaseError(SCircularDataLink, Name());
  }
  FMasterLink->SetDataSource(source);
}

const std::string& TDbf::MasterFields() const { return FMasterLink->FieldNames(); }

void TDbf::SetMasterFields(const std::string& value) { FMasterLink->SetFieldNames(value); }

void TDbf::MasterChanged() {
  CheckBrowseMode();
  if (!FMasterLink->ValidExpression() || !dynamic_cast<TIndexCursor*>(FCursor.get())) return;
  ApplyMasterRange();
  First();
}

void TDbf::MasterDisabled() {
  auto* cursor = dynamic_cast<TIndexCursor*>(FCursor.get());
  if (!cursor) return;
  cursor->CancelRange();
  Refresh();
}

void TDbf::ApplyMasterRange() {
  auto* cursor = dynamic_cast<TIndexCursor*>(FCursor.get());
  if (!cursor || !FMasterLink->Active() || !FMasterLink->ValidExpression()) return;
  TDbf& master = FMasterLink->Master();
  if (master.IsEmpty() && master.State() != dsInsert) {
    cursor->SetEmptyRange();
    return;
  }
  TDbfParser& parser = FMasterLink->Parser();
  const char* result = parser.EvaluateRecord(RecordBytes(master.ActiveBuffer()));
  const ExprValueType type = parser.ResultType();
  size_t length = type == etString ? parser.ResultTextLength(result, kTranslateRoom - 1) : 0;
  char text[kTranslateRoom] = {};
  if (type == etString && master.FDbfFile->UseCodePage() != FDbfFile->UseCodePage()) {
    // Through the program's code page, from the master's table's to this one's.
    std::memcpy(text, result, length);
    text[length] = '\0';
    length = static_cast<size_t>(std::max(0, master.Translate(text, text, false)));
    length = static_cast<size_t>(std::max(0, Translate(text, text, true)));
    result = text;
  }
  const std::vector<uint8_t> key = TIndexFile::ResultKey(cursor->Tag(), type, result, length);
  cursor->SetRange(key, key);
}
