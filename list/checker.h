// The list checker: every rule of a monthly list (R1 to R22) over a pair read into memory,
// all findings at once. Each finding says the rule, how grave it is, where (table, record,
// field), the value and what was expected, in Persian for the editor and in English for the
// command line. No files are touched.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "list/list_pair_data.h"
#include "list/list_schema.h"
#include "list/wage_table.h"

enum class TSeverity { Error, Warning, Note };

struct TFinding {
  TSeverity Severity;
  std::string Rule;  // "R1" .. "R22"
  TListTable Table;
  int RecNo;          // physical record number, 1-based
  std::string Field;  // as the file names it
  std::string Value;     // UTF-8, Persian text with keheh and Farsi yeh
  std::string Expected;  // UTF-8; empty when the rule names no single value
  std::string MessageFa;
  std::string MessageEn;
};

// `wages`: the year's legal wages R21 and R22 judge by; a list of a year the table lacks gets
// one note instead. The editor and dbftool pass the table they read at start (LoadWageTable).
[[nodiscard]] std::vector<TFinding> CheckList(const TListPair& pair,
                                              const TWageTable& wages = TWageTable::BuiltIn());
// The same, asking `going` after every so many workers (`done` of `total` workers checked)
// whether to go on; once told no, answers the findings made so far.
[[nodiscard]] std::vector<TFinding> CheckList(const TListPair& pair,
                                              const std::function<bool(int done, int total)>& going,
                                              const TWageTable& wages = TWageTable::BuiltIn());
// The findings about the pair's shape, which CheckList gives first: a table cut short (R1, the
// table as a whole: record 0), a header table without its row or a table without the columns
// every list has (R23). Totals over such a pair would be written over what is missing.
[[nodiscard]] std::vector<TFinding> CheckListShape(const TListPair& pair);

// "error", "warning", "note"; "header", "worker".
[[nodiscard]] const char* SeverityName(TSeverity severity);
[[nodiscard]] const char* TableName(TListTable table);
