// Writing a new list table: dBase III with the Arabic Windows language driver, as the
// organisation's program writes them, one record appended at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TDbfFile;

struct TListColumn {
  std::string Name;
  char Type;  // 'C' or 'N'
  int Width;
  int Decimals = 0;
};

class TListTableWriter {
public:
  // Creates the table (replacing a file of that name). The engine's errors pass.
  TListTableWriter(const std::string& fileName, std::vector<TListColumn> columns);
  ~TListTableWriter();

  // Appends a record of the columns' stored bytes: text as it is, numbers as digits (empty
  // leaves the field blank). Raises std::runtime_error when a value does not fit its field.
  void Append(const std::vector<std::string>& values);
  // Finishes the file as other dBase programs expect it; raises std::runtime_error when the
  // table could not be written.
  void Close();

private:
  std::string FFileName;
  std::vector<TListColumn> FColumns;
  std::unique_ptr<TDbfFile> FTable;
  std::vector<uint8_t> FRecord;
};
