// A worker as a result names them to a person: record number, names, codes, daily wage.
#pragma once

#include <cstdint>
#include <string>

#include "list/list_table.h"

struct TWorkerMention {
  int RecNo;  // in the list the result speaks of
  std::string FirstName, LastName, InsuranceNo, NationalCode;  // UTF-8 as people read them
  int64_t DailyWage;
};

// The worker of row `recNo` of `workers` (a table or a batch of it), named by `listRecNo`.
[[nodiscard]] TWorkerMention WorkerMentionOf(const TListTableData& workers, int recNo, int listRecNo);
