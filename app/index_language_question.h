// The editor's question when a table's production index was made for another language driver
// than the table's (another program rewrote its header): rebuild it, keep it with keys compared
// as bytes, delete it, or leave the table read-only. GUI thread only.
#pragma once

#include "engine/dbf_dbffile.h"

// An OnLocaleError handler for the list tables: asks in the right-to-left message dialog.
// Cancel answers lsNotOpen: the table then opens read-only and the index stays as it is.
void AskIndexLanguage(TLocaleError error, const TLocaleMismatch& mismatch, TLocaleSolution& answer);
