// Test helpers of table creation and pack: new tables made through the engine's own creation,
// records appended from text values (memo text stored in the memo file), and tables opened with
// their memo files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_dbffile.h"

// One field of a new table: name, native type letter, size, decimals.
struct TNewField {
  std::string Name;
  char Type;
  int Size = 0;
  int Decimals = 0;
};

// Creates the table with WriteNewHeader; returned open in amExclusiveCreate with its memo file.
std::unique_ptr<TDbfFile> CreateDbf(const std::string& fileName, int level,
                                    const std::vector<TNewField>& fields,
                                    int32_t memoBlockSize = 512);
// Opens a table together with its memo file.
std::unique_ptr<TDbfFile> OpenWithMemo(const std::string& fileName, TAccessMode mode = amExclusiveOpen);

// Appends a record whose fields take these texts ("" = no value): numbers, "T"/"F", dates as
// "YYYY-MM-DD", date-times as "YYYY-MM-DD hh:mm:ss", memo text for blob fields.
int32_t AppendValues(TDbfFile& table, const std::vector<std::string>& values, bool deleted = false);
// The memo text of a blob field of a record ("" for none).
std::string MemoText(TDbfFile& table, int32_t recNo, int field);
// The text of a character field of a record, trailing blanks dropped.
std::string StringValue(TDbfFile& table, int32_t recNo, int field);
