// The pack journal: how a pack of a table with a memo file puts the packed table and its memo
// file in place of the old pair, and how a pack stopped half-way is completed on the next open.
//
// A table and its memo file cannot both be replaced by one atomic step. The pack therefore
// (1) writes and flushes the packed copy "NAME_n.DBF" and its memo file "NAME_n.DBT",
// (2) writes and flushes the journal "NAME.DBF.pack" naming the copy,
// (3) renames the copy over the table: the commit point, atomic,
// (4) renames the copy's memo file over the memo file and deletes the journal.
// A process stopped before (3) leaves the old pair whole; one stopped after (3) leaves the new
// table whose memo file is still under the copy's name, and the journal says so: the next open
// of the table (its memo file) finishes step (4) first.
#pragma once

#include <string>

#include "platform/os/osservices.h"

// The journal of a table's pack.
std::string PackJournalName(const std::string& tableFileName);
// Finishes or clears a stopped pack of the table, as the journal says; the failure of the
// rename or delete that could not be done, if any (the journal then stays). A file of the
// journal's name that is not a journal is left alone.
TOsError CompleteInterruptedPack(const std::string& tableFileName, int level);
