// The pack journal: how a pack puts the packed table and its companions (memo file, index
// files) in place of the old ones, and how a pack stopped half-way is completed on the next open.
//
// A table and its companions cannot all be replaced by one atomic step. The pack therefore
// (1) writes and flushes the packed copy "NAME_n.DBF", its memo file "NAME_n.DBT" and its
//     rebuilt index files ("NAME_n.MDX", "CITY_m.NDX" for an index file "CITY.NDX"), each named
//     in the journal "NAME.DBF.pack", still unfinished, before it is made,
// (2) finishes the journal, naming the copy and each companion's copy with the name it is to
//     take, and flushes it,
// (3) renames the copy over the table: the commit point, atomic,
// (4) renames each companion's copy over its old file and deletes the journal.
// A process stopped before (3) leaves the old table with its old memo and indexes (and the next
// open for writing deletes the copies an unfinished or finished journal names); one stopped
// after (3) leaves the new table whose companions may still be under their copies' names, and
// the journal says so: the next open of the table finishes step (4) before it reads anything,
// so the table never meets a memo or an index of its previous self. A pack keeps writers out of
// the table from (1) to its reopen after (4), so that no open takes the journal of a pack under
// way for a stopped one.
//
// Journal text: "dbf pack journal 2\n", the copy's file name, then one "COPY\tNAME" line per
// companion, then "end\n" once finished. Files beside the table are named without their folder (an index file
// elsewhere with its full path); a companion's copy is always its name with "_n" before the
// extension, and a journal that says otherwise is not followed.
#pragma once

#include <string>

#include "platform/os/osservices.h"

// The journal of a table's pack.
std::string PackJournalName(const std::string& tableFileName);
// Finishes or clears a stopped pack of the table, as the journal says; the failure of the
// rename or delete that could not be done, if any (the journal then stays). A file of the
// journal's name that is not a journal is left alone.
TOsError CompleteInterruptedPack(const std::string& tableFileName);
// At an open of the table, its file open already: completes a stopped pack, but never one under
// way. An open for writing shows that none is; a reader keeps writers out for as long as it
// completes the journal, and leaves it when it cannot (a writer that has the table open
// completed it at its own open).
void CompleteStoppedPackAtOpen(const std::string& tableFileName, bool openForWriting);
