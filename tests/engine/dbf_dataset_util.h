// Helpers of the TDbf dataset tests: tables made through the dataset itself, and walks that
// list what the dataset shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/dbf.h"

// One column of a table to create, as the framework's field definitions give it.
struct TColumn {
  std::string Name;
  TFieldType Type;
  int Size = 0;
  int Precision = 0;
};
using TRows = std::vector<std::vector<std::string>>;

// A closed dataset over `fileName` (its folder becomes FilePath).
std::unique_ptr<TDbf> NewDbf(const std::string& fileName);
// An index the table is created with: its file (a bare name is a tag of the production index)
// and the field it orders by.
struct TIndexOn {
  std::string File;
  std::string Field;
};
// Creates the table (level 4 unless given) with these indexes and appends the rows, each value
// set as text ("" leaves the field blank).
void MakeTable(const std::string& fileName, const std::vector<TColumn>& columns,
               const TRows& rows, int level = kLevelDbase4, const std::vector<TIndexOn>& indexes = {});
// The table most dataset tests walk: records 1..5 with NAME "r1".."r5" and N 1..5.
void MakeFiveRecords(const std::string& fileName);
// Marks the records of these physical numbers deleted, through the dataset.
void DeleteRecords(const std::string& fileName, const std::vector<int>& recNos);

// RecNo of every record the open dataset shows, first to last / last to first.
std::vector<int> WalkForward(TDbf& dbf);
std::vector<int> WalkBackward(TDbf& dbf);
// The text of one field in every record shown, first to last.
std::vector<std::string> Column(TDbf& dbf, const std::string& fieldName);
// The table's record count from its header (offset 4), read from the file.
int HeaderRecordCount(const std::string& fileName);
