// TDataSource and TDataLink: how dataset events reach the controls, and each link's window
// onto the dataset's ring of record buffers.
#include "platform/db/datasource.h"

#include <algorithm>

// ---- TDataSource --------------------------------------------------------------------------

TDataSource::~TDataSource() {
  while (!FDataLinks.empty()) FDataLinks.back()->SetDataSource(nullptr);
  // Each link's SetDataSource(nullptr) goes through RemoveDataLink, which erases it from
  // FDataLinks, so the loop above ends.
  SetDataSet(nullptr);
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const {
  // A chain of masters is short; the bound stops a circle made behind our back.
  for (int depth = 0; dataSet && depth < 1000; ++depth) {
    const TDataSource* source = dataSet->GetDataSource();
    if (!source) return false;
    if (source == this) return true;
    dataSet = source->DataSet();
  }
  return false;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == FDataSet) return;
  if (dataSet && IsLinkedTo(dataSet)) DatabaseError(SCircularDataLink);
  // FDataSet is cleared before UpdateState, so the links go inactive before the old dataset
  // recounts its buffers without this source.
  if (TDataSet* old = FDataSet) {
    std::erase(old->FDataSources, this);
    FDataSet = nullptr;
    UpdateState();
    old->UpdateBufferCount();
  }
  // This source is registered before the dataset recounts its buffers, and the links are activated
  // only afterwards.
  if (dataSet) {
    FDataSet = dataSet;
    dataSet->FDataSources.push_back(this);
    dataSet->UpdateBufferCount();
    UpdateState();
  }
}

void TDataSource::SetEnabled(bool value) {
  FEnabled = value;
  UpdateState();
}

void TDataSource::Edit() {
  // FState is dsInactive whenever FDataSet is null, so dsBrowse implies a dataset.
  if (AutoEdit && FState == dsBrowse) FDataSet->Edit();
}

void TDataSource::UpdateState() {
  SetState(FEnabled && FDataSet ? FDataSet->State() : dsInactive);
}

void TDataSource::SetState(TDataSetState value) {
  if (FState == value) return;
  TDataSetState prior = FState;
  FState = value;
  // Links receive the prior state as info. When leaving dsInactive, OnDataChange also fires with
  // nullptr.
  NotifyLinks(deUpdateState, prior);
  if (OnStateChange) OnStateChange(this);
  if (prior == dsInactive && OnDataChange) OnDataChange(this, nullptr);
}

void TDataSource::NotifyLinks(TDataEvent event, intptr_t info) {
  // A link may leave during its notification; notify those still present.
  std::vector<TDataLink*> links = FDataLinks;
  for (TDataLink* link : links)
    if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end())
      link->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, intptr_t info) {
  // deUpdateState is handled even when inactive; every other event is dropped while inactive.
  if (event == deUpdateState) return UpdateState();
  if (FState == dsInactive) return;
  NotifyLinks(event, info);
  switch (event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default: break;
  }
}

void TDataSource::AddDataLink(TDataLink* link) {
  FDataLinks.push_back(link);
  if (FDataSet) FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  std::erase(FDataLinks, link);
  if (FDataSet) FDataSet->UpdateBufferCount();
}

// ---- TDataLink ----------------------------------------------------------------------------

TDataLink::~TDataLink() {
  if (FDataSource) FDataSource->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == FDataSource) return;
  // The link goes inactive, which resets FFirstRecord, before joining the new source.
  if (FDataSource) {
    FDataSource->RemoveDataLink(this);
    FDataSource = nullptr;
    UpdateState();
  }
  if (source) {
    FDataSource = source;
    source->AddDataLink(this);
    UpdateState();
  }
}

void TDataLink::UpdateState() {
  TDataSetState state = FDataSource ? FDataSource->State() : dsInactive;
  SetActive(state != dsInactive);
  // dsSetKey counts as editing for links.
  SetEditing(state == dsEdit || state == dsInsert || state == dsSetKey);
}

void TDataLink::SetActive(bool value) {
  if (FActive == value) return;
  FActive = value;
  if (value)
    UpdateRange();
  else
    FFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (FEditing == value) return;
  FEditing = value;
  EditingChanged();
}

void TDataLink::UpdateRange() {
  const TDataSet* dataSet = DataSet();
  // Keeps FFirstRecord so the window holds FActiveRecord and fits in the dataset's buffers. With
  // 10 dataset buffers, a link of 4 and active record 6: low 3 and high 6, so an FFirstRecord of 0
  // becomes 3. The outer max keeps the clamp valid when high < low.
  int low = std::max(0, dataSet->FActiveRecord - FBufferCount + 1);
  int high = std::min(std::max(0, dataSet->FBufferCount - FBufferCount), dataSet->FActiveRecord);
  FFirstRecord = std::clamp(FFirstRecord, low, std::max(low, high));
}

void TDataLink::SetBufferCount(int value) {
  // A link always asks for at least one record.
  value = std::max(1, value);
  if (FBufferCount == value) return;
  FBufferCount = value;
  // The window is fitted to the new size before the dataset recounts, then fitted again to the
  // count it ends up with.
  if (FActive) UpdateRange();
  if (TDataSet* dataSet = DataSet()) dataSet->UpdateBufferCount();
  if (FActive) UpdateRange();
}

int TDataLink::ActiveRecord() const {
  return FActive ? DataSet()->FActiveRecord - FFirstRecord : 0;
}

void TDataLink::SetActiveRecord(int value) {
  // Writes the dataset's FActiveRecord directly, with no events.
  if (FActive) DataSet()->FActiveRecord = value + FFirstRecord;
}

int TDataLink::RecordCount() const {
  if (!FActive) return 0;
  // With 7 dataset records and a link of 4: FFirstRecord 3 gives 4, and FFirstRecord 5 gives 2.
  return std::clamp(DataSet()->FRecordCount - FFirstRecord, 0, FBufferCount);
}

bool TDataLink::Edit() {
  if (FDataSource) FDataSource->Edit();
  // Reports FEditing after the request, so false when AutoEdit is off or the edit state has not
  // reached this link.
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // While set, field and record changes coming back from UpdateData skip RecordChanged. The flag
  // is cleared even when UpdateData throws.
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TDataLink::DataEvent(TDataEvent event, intptr_t info) {
  if (event == deUpdateState) return UpdateState();
  if (!FActive) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      // Keep showing the same records where the window still holds the active one.
      int first = FFirstRecord + (event == deDataSetScroll ? static_cast<int>(info) : 0);
      FFirstRecord = first;
      UpdateRange();
      int distance = FFirstRecord - first;
      if (event == deDataSetChange) DataSetChanged();
      else if (event == deDataSetScroll) DataSetScrolled(distance);
      else LayoutChanged();
      break;
    }
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(reinterpret_cast<TField*>(info)); break;
    default: break;
  }
}
