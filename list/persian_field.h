// How a list field that holds Persian text is shown and stored: the one statement of it, used by
// the editor's grids, the worker filter's own reading of the table and the sheet export. The
// file holds Iran System bytes in visual order; the editor shows Windows-1256 display text and
// a sheet UTF-8. No Qt here; any thread.
#pragma once

#include <string>
#include <string_view>

class TField;

// The display text (Windows-1256) of a Persian field's stored bytes.
std::string PersianFieldDisplay(std::string_view stored);
// The same text as UTF-8, for files other programs read.
std::string PersianFieldUtf8(std::string_view stored);

// Makes the field's text read as PersianFieldDisplay. Writing through the text stays with the
// caller (the editor refuses what the column cannot hold; a read-only reader never writes).
void BindPersianDisplay(TField& field);
