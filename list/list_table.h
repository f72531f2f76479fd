// One table of a list pair read into memory as the file holds it: the columns the file
// declares (name, type, width, decimals) and every record's bytes, deleted ones included.
// Values are read by column as stored text or as whole numbers, whatever type and padding the
// writer chose (N or C columns, blanks or NULs). Reading only; the file is shared while read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDbfFile;

class TListTableData {
public:
  struct TColumn {
    std::string Name;
    char Type;  // the descriptor's type letter
    int Width;
    int Decimals;
    int Offset;  // in the record, the deletion flag being byte 0
  };

  // Reads the whole table; the engine's errors pass.
  static TListTableData Read(const std::string& fileName);
  // A table of these columns holding `records`, whole records of the same size as this
  // table's, one after another: a row not yet written, judged as the file would hold it.
  [[nodiscard]] TListTableData WithRecords(std::string records) const;

  const std::string& FileName() const { return FFileName; }
  const std::vector<TColumn>& Columns() const { return FColumns; }
  // Index into Columns(), -1 when the file has no such column.
  int ColumnOf(std::string_view name) const;
  int RecordCount() const { return FRecordCount; }
  // For a file cut short (a copy broken off: its header counts more records than it holds, no
  // append being under way), the count its header states; 0 for a whole file.
  int CutShortCount() const { return FCutShortCount; }
  bool Deleted(int recNo) const { return Record(recNo)[0] == '*'; }

  // The column's bytes as stored, padding included. REQUIRES: 1 <= recNo <= RecordCount().
  std::string_view Raw(int recNo, int column) const;
  // The stored text without the padding (blanks and NULs) at either end.
  std::string_view Text(int recNo, int column) const;
  // A whole number with an optional sign, padding ignored; nothing for an empty value or
  // anything else. An absent column (-1) reads as nothing.
  std::optional<int64_t> Number(int recNo, int column) const;

private:
  friend class TListTableReader;
  std::string_view Record(int recNo) const;

  std::string FFileName;
  std::vector<TColumn> FColumns;
  int FRecordSize = 0;
  int FRecordCount = 0;
  int FCutShortCount = 0;
  std::string FRecords;
};

// A table read a batch of records at a time, for work whose memory must not grow with the
// table (printing a list of 100,000 workers). The file stays open, shared, until the reader
// goes; a record appended meanwhile is read when the batches reach it.
class TListTableReader {
public:
  // Opens the table read-only; the engine's errors pass.
  explicit TListTableReader(const std::string& fileName);
  ~TListTableReader();

  // The records from `firstRecNo` on, at most `count` of them, numbered from 1 in the batch;
  // an empty batch past the end.
  [[nodiscard]] TListTableData Read(int firstRecNo, int count);

private:
  std::unique_ptr<TDbfFile> FFile;
  TListTableData FLayout;  // the columns, no records
};

// The padding blanks and NULs at both ends cut off.
[[nodiscard]] std::string_view TrimPadding(std::string_view text);
