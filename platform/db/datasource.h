// TDataSource (the link between one dataset and its controls) and TDataLink (what a control,
// such as a grid or a master link, sees of the dataset through a data source: a window of
// BufferCount records and the notifications that keep it current).
#pragma once

#include <functional>
#include <vector>

#include "platform/db/dataset.h"

class TDataSource {
public:
  using TNotifyEvent = std::function<void(TDataSource* Sender)>;
  // Field: the changed field, or nullptr when the record or the whole dataset changed.
  using TDataChangeEvent = std::function<void(TDataSource* Sender, TField* Field)>;

  TDataSource() = default;
  // Detaches from the dataset and from every link (their data source becomes nullptr).
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return FDataSet; }
  // Raises SCircularDataLink when dataSet follows this source (directly or through details).
  void SetDataSet(TDataSet* dataSet);
  // Disabled: the links see an inactive dataset.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  // Controls may put the dataset into edit state by themselves (TDataLink::Edit).
  bool AutoEdit = true;
  // The dataset's state as the links see it (dsInactive when disabled or unbound).
  TDataSetState State() const { return FState; }
  // Edit when AutoEdit and browsing.
  void Edit();
  // Whether dataSet follows this source, directly or through its masters' sources (then
  // making this source follow dataSet would close a circle).
  bool IsLinkedTo(const TDataSet* dataSet) const;

  TDataChangeEvent OnDataChange;   // record change, scroll, refresh, field change, open
  TNotifyEvent OnStateChange;
  TNotifyEvent OnUpdateData;       // the record is about to be posted

private:
  friend class TDataSet;
  friend class TDataLink;

  void DataEvent(TDataEvent event, intptr_t info);
  void UpdateState();
  void SetState(TDataSetState value);
  void NotifyLinks(TDataEvent event, intptr_t info);
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);

  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

// Override the notifications you need; the defaults do nothing.
class TDataLink {
public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
  // The data source is enabled and its dataset open.
  bool Active() const { return FActive; }
  // Edit or insert state, as the link sees it.
  bool Editing() const { return FEditing; }

  // Records this link wants to see at once (a grid: its visible rows). The dataset keeps the
  // largest count any link asks for.
  int BufferCount() const { return FBufferCount; }
  void SetBufferCount(int value);
  // Row of the dataset's current record within this link's window, 0..RecordCount()-1.
  // Setting it makes that row the dataset's current record for reading fields (a grid
  // draws each row so) -- REQUIRES: set it back before anything else happens.
  int ActiveRecord() const;
  void SetActiveRecord(int value);
  // Records in this link's window (<= BufferCount()).
  int RecordCount() const;

  // Puts the dataset into edit state through the source (AutoEdit); answers Editing().
  bool Edit();
  // Asks the link to write its control's pending value into the field (deUpdateRecord).
  void UpdateRecord();

protected:
  // The dataset was opened or closed (or the source enabled, disabled or rebound).
  virtual void ActiveChanged() {}
  // Everything may have changed: reread all rows.
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // The window moved by distance rows (positive: towards the end); the current record
  // may have moved within it.
  virtual void DataSetScrolled(int) { DataSetChanged(); }
  // Field changed in the current record (nullptr: the whole record).
  virtual void RecordChanged(TField*) {}
  virtual void EditingChanged() {}
  // Write the control's pending value into its field now.
  virtual void UpdateData() {}
  // Fields were added, removed or rearranged.
  virtual void LayoutChanged() { DataSetChanged(); }
  // The program wants the control of this field to take the focus.
  virtual void FocusControl(TField*) {}
  // Before the dataset leaves edit or insert state.
  virtual void CheckBrowseMode() {}

private:
  friend class TDataSource;
  friend class TDataSet;

  void DataEvent(TDataEvent event, intptr_t info);
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  void UpdateRange();

  TDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FUpdating = false;
  int FBufferCount = 1;
  int FFirstRecord = 0;  // dataset buffer shown in this link's first row
};
