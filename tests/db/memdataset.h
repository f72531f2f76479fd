// TMemDataSet: a small in-memory dataset over the framework's protocol, for the framework's
// tests. Rows live in a vector; a bookmark is a row's id; filtering runs OnFilterRecord.
#pragma once

#include <string>
#include <vector>

#include "platform/db/dataset.h"

struct TMemColumn {
  std::string Name;
  TFieldType Type;
  int Size = 0;
};

class TMemDataSet : public TDataSet {
public:
  explicit TMemDataSet(std::vector<TMemColumn> columns, std::string name = "Mem");
  ~TMemDataSet() override;

  // Appends a row straight into the table (not through the framework), values by column:
  // null, or a value the column's field class takes (a bytes column: a string of its bytes).
  void AddRow(const std::vector<TVariant>& values);
  int RowCount() const { return static_cast<int>(FRows.size()); }
  // Removes a row behind the framework's back (another user), by position.
  void EraseRow(int index) { FRows.erase(FRows.begin() + index); }

  bool ReadOnly = false;
  bool FailPosts = false;  // InternalPost raises, as a full disk would
  int EditCalls = 0, PostCalls = 0, CancelCalls = 0;  // the protocol as it was driven

  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;
  bool GetFieldData(TField* field, void* buffer) override;
  void SetFieldData(TField* field, const void* buffer) override;
  TBlobStreamPtr CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  void SetFiltered(bool value) override;
  void SetRecNo(int value) override;

protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FOpen; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = RowCount(); }
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalPost() override;
  void InternalCancel() override { ++CancelCalls; }
  void InternalEdit() override { ++EditCalls; }
  void InternalDelete() override;
  int GetRecNo() override;
  int GetRecordCount() override { return FOpen ? RowCount() : 0; }
  void GetBookmarkData(TRecordBuffer buffer, void* data) override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
  bool GetCanModify() override { return !ReadOnly; }
  void ClearCalcFields(TRecordBuffer buffer) override;

private:
  struct TRow {
    int32_t Id;
    std::vector<uint8_t> Bytes;
  };
  friend class TMemBlobStream;

  // Record layout: per column one "has a value" byte + the column's value bytes.
  int ColumnSize(int column) const;
  int ColumnOffset(int column) const;
  int RecordSize() const { return ColumnOffset(static_cast<int>(FColumns.size())); }
  // int32 id, bookmark flag, int32 row position when read (where to look when the id is gone)
  static constexpr int HeaderSize = 9;
  int IndexOfId(int32_t id) const;
  int32_t BufferId(TRecordBuffer buffer) const;

  std::vector<TMemColumn> FColumns;
  std::vector<TRow> FRows;
  std::vector<std::string> FBlobs;  // blob values; records hold their index
  int32_t FNextId = 1;
  int FCursor = -1;
  bool FOpen = false;
};
