// A list pair found on disk and read: the header and worker tables of one monthly list.
#pragma once

#include <string>

#include "list/list_table.h"

struct TListPairFiles {
  std::string HeaderFile;
  std::string WorkerFile;
};

// The pair named by either of its files, or by the folder that holds it (the first header
// table there, by name). Raises std::runtime_error (English) naming what is missing.
[[nodiscard]] TListPairFiles LocateListPair(const std::string& path);

struct TListPair {
  TListTableData Header;
  TListTableData Worker;
  // The header's row: its first record that is not deleted; 0 when it has none.
  int HeaderRecNo() const;
};

[[nodiscard]] TListPair ReadListPair(const TListPairFiles& files);
