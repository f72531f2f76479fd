// Field declarations and grid columns of the list tables. Titles are Windows-1256 display
// text, converted once from the schema's UTF-8 at declaration.
#include "app/list_fields.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "app/year_field.h"
#include "codec/win1256.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/fonts.h"
#include "platform/ui/qt_text.h"

namespace {

struct TColumnDecl {
  const char* FieldName;
  int Width;  // 0: the grid's default
};

const TColumnDecl kHeaderColumns[] = {
    {"DSK_YY", 50},    {"DSK_MM", 25},     {"DSK_NUM", 56},    {"DSK_ID", 75},
    {"DSK_NAME", 0},   {"DSK_FARM", 189},  {"DSK_TDD", 55},    {"DSK_TROOZ", 97},
    {"DSK_TMAH", 99},  {"DSK_TMAZ", 101},  {"DSK_TMASH", 180}, {"DSK_TTOTL", 240},
    {"DSK_TBIME", 94}, {"DSK_TKOSO", 0},   {"DSK_BIC", 0},     {"DSK_RATE", 0},
    {"DSK_ADRS", 0},   {"DSK_KIND", 0},    {"DSK_LISTNO", 0},  {"DSK_DISC", 0},
    {"DSK_PRATE", 0},  {"DSK_BIMH", 94},   {"MON_PYM", 0},    {"DSK_INC", 94},
    {"DSK_SPOUSE", 94},
};

const TColumnDecl kWorkerColumns[] = {
    {"DSW_ID1", 80},   {"PER_NATCOD", 80}, {"DSW_FNAME", 62},  {"DSW_LNAME", 85},
    {"DSW_JOB", 47},   {"DSW_OCP", 104},   {"DSW_SDATE", 60},  {"DSW_EDATE", 60},
    {"DSW_DD", 55},    {"DSW_ROOZ", 96},   {"DSW_MAH", 99},    {"DSW_MAZ", 102},
    {"DSW_MASH", 178}, {"DSW_TOTL", 240},  {"DSW_BIME", 92},   {"DSW_PRATE", 47},
    {"DSW_DNAME", 65}, {"DSW_IDNO", 54},   {"DSW_IDPLC", 86},  {"DSW_IDATE", 60},
    {"DSW_BDATE", 60}, {"DSW_SEX", 60},    {"DSW_NAT", 60},    {"DSW_YY", 0},
    {"DSW_MM", 0},     {"DSW_INC", 92},    {"DSW_SPOUSE", 92},
};

// Whole numbers take the narrowest integer field their width allows, as the engine's own
// field definitions do.
std::unique_ptr<TField> MakeField(const TListField& decl) {
  if (decl.Type == 'C') return std::make_unique<TStringField>(decl.Name, decl.Width);
  if (decl.Width < 5) return std::make_unique<TSmallintField>(decl.Name);
  if (decl.Width < 10) return std::make_unique<TIntegerField>(decl.Name);
  return std::make_unique<TLargeintField>(decl.Name);
}

// The schema's field of that name, or one of the extra columns newer files carry.
const TListField* FindAnyListField(TListTable table, std::string_view name) {
  if (const TListField* field = FindListField(table, name)) return field;
  for (const TListField& field : ListExtraFields(table))
    if (name == field.Name) return &field;
  return nullptr;
}

void DeclareField(TDataSet& dataSet, const TListField& decl, const TCodecFieldHook& hook) {
  TField* field = dataSet.Fields().Add(MakeField(decl));
  field->SetDisplayLabel(Utf8ToWin1256(decl.Title));
  if (decl.Persian && hook) hook(field);
  if (IsListYearField(decl.Name)) BindListYear(*field);
}

void Declare(TDataSet& dataSet, TListTable table, TListSchema schema,
             const TCodecFieldHook& hook, const TFileHasField& fileHas) {
  dataSet.Fields().Clear();
  for (const TListField& decl : ListFields(table))
    if (!decl.NewerOnly || schema == TListSchema::Newer) DeclareField(dataSet, decl, hook);
  if (schema == TListSchema::Older || !fileHas) return;
  for (const TListField& decl : ListExtraFields(table))
    if (fileHas(decl.Name)) DeclareField(dataSet, decl, hook);
}

// The designed width, grown with a font wider than the design's and to the width the title
// and, for fields of figures (numbers, dates, codes), all of the field's figures need; 0 leaves
// a Persian text column the grid's default for its field.
int ColumnWidth(const TDBGrid& grid, const TColumnDecl& decl, const TListField& field) {
  if (decl.Width == 0 && field.Persian) return 0;
  int width = std::max(ScaleDesignWidth(decl.Width, grid.font()),
                       grid.TitleWidthFor(QString::fromUtf8(field.Title)));
  if (!field.Persian)
    width = std::max(width, grid.CellWidthFor(FiguresWidth(grid.font(), field.Width)));
  return width;
}

// Columns carry their field's display label as title, so the grid shows Persian titles also
// while no list is open and the columns have no field to ask.
template <std::size_t C>
void DeclareColumns(TDBGrid& grid, const TColumnDecl (&columns)[C], TListTable table) {
  for (const TColumnDecl& decl : columns) {
    TColumn* column = grid.Columns().Add();
    column->SetFieldName(decl.FieldName);
    const TListField* field = FindAnyListField(table, decl.FieldName);
    if (!field) continue;
    column->SetTitleCaption(Utf8ToWin1256(field->Title));
    if (const int width = ColumnWidth(grid, decl, *field); width > 0) column->SetWidth(width);
  }
}

bool IsNewerOnly(TListTable table, const std::string& fieldName) {
  const TListField* field = FindAnyListField(table, fieldName);
  return field && field->NewerOnly;
}

bool IsExtra(TListTable table, const std::string& fieldName) {
  return FindAnyListField(table, fieldName) && !FindListField(table, fieldName);
}

}  // namespace

void DeclareHeaderFields(TDataSet& dataSet, TListSchema schema, const TCodecFieldHook& hook,
                         const TFileHasField& fileHas) {
  Declare(dataSet, TListTable::Header, schema, hook, fileHas);
}

void DeclareWorkerFields(TDataSet& dataSet, TListSchema schema, const TCodecFieldHook& hook,
                         const TFileHasField& fileHas) {
  Declare(dataSet, TListTable::Worker, schema, hook, fileHas);
}

void DeclareHeaderColumns(TDBGrid& grid) { DeclareColumns(grid, kHeaderColumns, TListTable::Header); }
void DeclareWorkerColumns(TDBGrid& grid) { DeclareColumns(grid, kWorkerColumns, TListTable::Worker); }

bool IsNewerOnlyHeaderColumn(const std::string& fieldName) {
  return IsNewerOnly(TListTable::Header, fieldName);
}
bool IsNewerOnlyWorkerColumn(const std::string& fieldName) {
  return IsNewerOnly(TListTable::Worker, fieldName);
}

bool IsExtraHeaderColumn(const std::string& fieldName) {
  return IsExtra(TListTable::Header, fieldName);
}
bool IsExtraWorkerColumn(const std::string& fieldName) {
  return IsExtra(TListTable::Worker, fieldName);
}

QString ColumnTitle(const TDBGrid& grid, const std::string& fieldName) {
  for (int i = 0; i < grid.Columns().Count(); ++i)
    if (grid.Columns()[i]->FieldName() == fieldName)
      return PersianTextToQString(grid.Columns()[i]->TitleCaption());
  return QString::fromStdString(fieldName);
}
