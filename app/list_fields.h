// The list tables as the editor declares them: the persistent fields of the header (DSKKAR)
// and worker (DSKWOR) datasets in both schema variants, and the columns of the two grids, all
// from the list room's field tables.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "list/list_schema.h"

class TDataSet;
class TDBGrid;
class TField;

// Called for each field that holds Persian text, so the window can hook the codec to it.
using TCodecFieldHook = std::function<void(TField* field)>;

// Adds the persistent fields, in declaration order, to a closed dataset. The older schema
// leaves out the fields only the newer one has.
void DeclareHeaderFields(TDataSet& dataSet, TListSchema schema, const TCodecFieldHook& hook);
void DeclareWorkerFields(TDataSet& dataSet, TListSchema schema, const TCodecFieldHook& hook);

// Adds the grid columns (field name and width) in column order, all visible.
void DeclareHeaderColumns(TDBGrid& grid);
void DeclareWorkerColumns(TDBGrid& grid);

// Whether a column of that field name belongs to the newer schema only (case-sensitive).
bool IsNewerOnlyHeaderColumn(const std::string& fieldName);
bool IsNewerOnlyWorkerColumn(const std::string& fieldName);

// The grid's title of a field as its column header shows it; the field's name for columns the
// grid does not show (the extra columns of newer files).
QString ColumnTitle(const TDBGrid& grid, const std::string& fieldName);
