// Writing a new list table: dBase III with the Arabic Windows language driver, as the
// organisation's program writes them, one record appended at a time.
#pragma once

#include <cstdint>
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

// The language driver the organisation's program writes: Arabic Windows (code page 1256).
inline constexpr uint8_t kListLanguageDriver = 0x7E;

class TListTableWriter {
public:
  // Creates the table (replacing a file of that name) with that language driver in its
  // header. The engine's errors pass.
  TListTableWriter(const std::string& fileName, std::vector<TListColumn> columns,
                   uint8_t languageDriver = kListLanguageDriver);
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
