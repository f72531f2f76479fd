// Writes a sample list as a list-file pair: the header table (DSKKAR) and the worker table
// (DSKWOR) in either schema version, Persian text encoded in Iran System as the lists hold it.
#pragma once

#include <string>

#include "list/list_schema.h"
#include "tools/listsamples/sample_list.h"


// The Gregorian day stored as the tables' last-update date, so the files do not depend on when
// they were made.
struct TStampDate {
  int Year, Month, Day;
};

// Writes (replacing) the two tables. Raises std::runtime_error when a value does not fit its
// field, and the engine's errors when a file cannot be written.
void WriteListPair(const TSampleList& list, TListSchema schema, TStampDate stamp,
                   const std::string& headerFile, const std::string& workerFile);
