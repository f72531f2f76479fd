// The order a clerk expects a list column in: Persian text as a Persian dictionary orders it
// (the readable text, not the stored visual-order bytes; ک and ك, ی and ي alike), amounts by
// value, dates by date, codes by their characters. A column's key turns a record's stored text
// into bytes that compare (std::string's <) in that order, so many records are keyed once and
// sorted in memory. No Qt here; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "list/list_schema.h"

// From a field's stored text, trailing blanks dropped, to its sort key.
using TSortKeyOf = std::function<std::string(std::string_view stored)>;

// The key of the list table's column of that name; a column the schema does not know orders by
// its stored bytes.
TSortKeyOf ListSortKey(TListTable table, std::string_view fieldName);
