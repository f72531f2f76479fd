// The indexed table both the fault loop and the kill sweep write to, and the writes they share.
#pragma once

#include <string>

#include "engine/dbf.h"

// Records with a memo now and then, the third deleted; production MDX tags over the name (plain),
// the number (descending) and the upper-case name (distinct, which a deleted record leaves).
// Names are wide enough that a page of the NAME tag holds few keys: the 40 records fill several.
void MakeIndexedTable(const std::string& fileName);

// An append between two names in the middle of the NAME tag, whose pages the tags' making left
// full: it splits a page.
void AppendBetweenNames(TDbf& dbf);
// An edit of record 1 that moves its keys in every tag and replaces its memo.
void EditMovingKeys(TDbf& dbf);
// The deletion of record 2.
void DeleteSecond(TDbf& dbf);
