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

// Whether the table file to be opened has a field of that name.
using TFileHasField = std::function<bool(const std::string& fieldName)>;

// Declares the persistent fields of a closed dataset anew, in declaration order (the fields it
// had are dropped). The older schema leaves out the fields only the newer one has; the newer
// one adds the extra columns of the newest layout (ListExtraFields) that `fileHas` finds.
void DeclareHeaderFields(TDataSet& dataSet, TListSchema schema, const TCodecFieldHook& hook,
                         const TFileHasField& fileHas = {});
void DeclareWorkerFields(TDataSet& dataSet, TListSchema schema, const TCodecFieldHook& hook,
                         const TFileHasField& fileHas = {});

// Adds the grid columns (field name and width) in column order, all visible.
void DeclareHeaderColumns(TDBGrid& grid);
void DeclareWorkerColumns(TDBGrid& grid);

// Whether a column of that field name belongs to the newer schema only (case-sensitive).
bool IsNewerOnlyHeaderColumn(const std::string& fieldName);
bool IsNewerOnlyWorkerColumn(const std::string& fieldName);
// Whether it is one of the newest layout's extra columns, shown only where the file has it.
bool IsExtraHeaderColumn(const std::string& fieldName);
bool IsExtraWorkerColumn(const std::string& fieldName);

// The grid's title of a field as its column header shows it; the field's name for columns the
// grid does not show (the extra columns of newer files).
QString ColumnTitle(const TDBGrid& grid, const std::string& fieldName);
