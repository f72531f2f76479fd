// Field declarations and grid columns of the list tables. Labels are Windows-1256 display
// text written here as UTF-8 literals and converted once, at declaration.
#include "app/list_schema.h"

#include <memory>
#include <string>
#include <string_view>

#include "codec/win1256.h"
#include "platform/db/dataset.h"
#include "platform/ui/dbgrid.h"

namespace {

// The storage kind of a declared field; MakeField turns each kind into one field class, and Size
// is read only for String.
enum class TKind { String, Small, Integer, Large };

struct TFieldDecl {
  const char* Name;
  TKind Kind;
  int Size;           // strings only
  const char* Label;  // UTF-8
  // Codec: the field is handed to the caller's hook after it is added; a false entry or an empty
  // hook leaves the field as made.
  bool Codec;
  // NewerOnly: Declare skips the field for TListSchema::Older, and IsNewerOnly reports it.
  bool NewerOnly;
};

struct TColumnDecl {
  const char* FieldName;
  int Width;  // 0: the grid's default
};

// The header fields in the order Declare adds them; TListSchema::Older skips the last two,
// DSK_BIMH and MON_PYM, leaving 21 of 23.
const TFieldDecl kHeaderFields[] = {
    {"DSK_ID", TKind::String, 10, "شماره كارگاه", false, false},
    {"DSK_NAME", TKind::String, 30, "نام كارگاه", true, false},
    {"DSK_FARM", TKind::String, 30, "كارفرما", true, false},
    {"DSK_ADRS", TKind::String, 40, "نشاني كارگاه", true, false},
    {"DSK_KIND", TKind::Small, 0, "نوع ليست", false, false},
    {"DSK_YY", TKind::Small, 0, "سال", false, false},
    {"DSK_MM", TKind::Small, 0, "ماه", false, false},
    {"DSK_LISTNO", TKind::String, 12, "شماره ليست", false, false},
    {"DSK_DISC", TKind::String, 30, "شرح ليست", true, false},
    {"DSK_NUM", TKind::Integer, 0, "تعداد نفرات ليست", false, false},
    {"DSK_TDD", TKind::Integer, 0, "جمع روزها", false, false},
    {"DSK_TROOZ", TKind::Large, 0, "جمع دستمزد روزانه", false, false},
    {"DSK_TMAH", TKind::Large, 0, "جمع دستمزد ماهانه", false, false},
    {"DSK_TMAZ", TKind::Large, 0, "جمع مزاياي ماهانه مشمول", false, false},
    {"DSK_TMASH", TKind::Large, 0, "جمع دستمزد و مزاياي ماهانه مشمول", false, false},
    {"DSK_TTOTL", TKind::Large, 0, "جمع دستمزد و مزاياي ماهانه مشمول و غير مشمول", false, false},
    {"DSK_TBIME", TKind::Large, 0, "جمع سهم بيمه شده", false, false},
    {"DSK_TKOSO", TKind::Large, 0, "جمع سهم كارفرما", false, false},
    {"DSK_BIC", TKind::Large, 0, "جمع بيمه بيكاري", false, false},
    {"DSK_RATE", TKind::Integer, 0, "جمع حق بيمه", false, false},
    {"DSK_PRATE", TKind::Small, 0, "پورسانتاژ", false, false},
    {"DSK_BIMH", TKind::Large, 0, "حق بيمه مشاغل 4%", false, true},
    {"MON_PYM", TKind::String, 3, "رديف پيمان", false, true},
};

// The worker fields; TListSchema::Older skips DSW_BDATE, DSW_JOB and PER_NATCOD, leaving 24 of 27.
const TFieldDecl kWorkerFields[] = {
    {"DSW_ID", TKind::String, 10, "شماره كارگاه", false, false},
    {"DSW_YY", TKind::Small, 0, "سال", false, false},
    {"DSW_MM", TKind::Small, 0, "ماه", false, false},
    {"DSW_LISTNO", TKind::String, 12, "شماره ليست", false, false},
    {"DSW_ID1", TKind::String, 8, "شماره بيمه", false, false},
    {"DSW_FNAME", TKind::String, 60, "نام", true, false},
    {"DSW_LNAME", TKind::String, 60, "نام خانوادگي", true, false},
    {"DSW_DNAME", TKind::String, 60, "نام پدر", true, false},
    {"DSW_IDNO", TKind::String, 15, "شماره شناسنامه", false, false},
    {"DSW_IDPLC", TKind::String, 30, "محل صدور", true, false},
    {"DSW_IDATE", TKind::String, 8, "تاريخ صدور", false, false},
    {"DSW_BDATE", TKind::String, 8, "تاريخ تولد", false, true},
    {"DSW_SEX", TKind::String, 3, "جنيست", true, false},
    {"DSW_NAT", TKind::String, 10, "مليت", true, false},
    {"DSW_OCP", TKind::String, 50, "شغل", true, false},
    {"DSW_SDATE", TKind::String, 8, "شروع بكار", false, false},
    {"DSW_EDATE", TKind::String, 8, "ترك كار", false, false},
    {"DSW_DD", TKind::Small, 0, "كاركرد", false, false},
    {"DSW_ROOZ", TKind::Large, 0, "دستمزد روزانه", false, false},
    {"DSW_MAH", TKind::Large, 0, "دستمزد ماهانه", false, false},
    {"DSW_MAZ", TKind::Large, 0, "مزاياي ماهانه مشمول", false, false},
    {"DSW_MASH", TKind::Large, 0, "جمع دستمزد و مزاياي ماهانه مشمول", false, false},
    {"DSW_TOTL", TKind::Large, 0, "جمع دستمزد و مزاياي ماهانه مشمولو غير مشمول", false, false},
    {"DSW_BIME", TKind::Large, 0, "سهم بيمه شده", false, false},
    {"DSW_PRATE", TKind::Small, 0, "پورسانتاژ", false, false},
    {"DSW_JOB", TKind::String, 6, "كد شغل", false, true},
    {"PER_NATCOD", TKind::String, 10, "كد ملي", false, true},
};

// Grid columns from first to last with their widths; each of the 23 header fields has one, the
// newer-only ones included.
const TColumnDecl kHeaderColumns[] = {
    {"DSK_YY", 50},    {"DSK_MM", 25},     {"DSK_NUM", 56},    {"DSK_ID", 75},
    {"DSK_NAME", 0},   {"DSK_FARM", 189},  {"DSK_TDD", 55},    {"DSK_TROOZ", 97},
    {"DSK_TMAH", 99},  {"DSK_TMAZ", 101},  {"DSK_TMASH", 180}, {"DSK_TTOTL", 240},
    {"DSK_TBIME", 94}, {"DSK_TKOSO", 0},   {"DSK_BIC", 0},     {"DSK_RATE", 0},
    {"DSK_ADRS", 0},   {"DSK_KIND", 0},    {"DSK_LISTNO", 0},  {"DSK_DISC", 0},
    {"DSK_PRATE", 0},  {"DSK_BIMH", 94},   {"MON_PYM", 0},
};

// 25 columns: DSW_ID and DSW_LISTNO have none, while the newer-only DSW_BDATE, DSW_JOB and
// PER_NATCOD do, so the columns are the same for either schema.
const TColumnDecl kWorkerColumns[] = {
    {"DSW_ID1", 80},   {"PER_NATCOD", 80}, {"DSW_FNAME", 62},  {"DSW_LNAME", 85},
    {"DSW_JOB", 47},   {"DSW_OCP", 104},   {"DSW_SDATE", 60},  {"DSW_EDATE", 60},
    {"DSW_DD", 55},    {"DSW_ROOZ", 96},   {"DSW_MAH", 99},    {"DSW_MAZ", 102},
    {"DSW_MASH", 178}, {"DSW_TOTL", 240},  {"DSW_BIME", 92},   {"DSW_PRATE", 47},
    {"DSW_DNAME", 65}, {"DSW_IDNO", 54},   {"DSW_IDPLC", 86},  {"DSW_IDATE", 60},
    {"DSW_BDATE", 60}, {"DSW_SEX", 60},    {"DSW_NAT", 60},    {"DSW_YY", 0},
    {"DSW_MM", 0},
};

std::unique_ptr<TField> MakeField(const TFieldDecl& decl) {
  switch (decl.Kind) {
    case TKind::String: return std::make_unique<TStringField>(decl.Name, decl.Size);
    case TKind::Small: return std::make_unique<TSmallintField>(decl.Name);
    case TKind::Integer: return std::make_unique<TIntegerField>(decl.Name);
    case TKind::Large: return std::make_unique<TLargeintField>(decl.Name);
  }
  return nullptr;
}

template <std::size_t N>
void Declare(TDataSet& dataSet, const TFieldDecl (&decls)[N], TListSchema schema,
             const TCodecFieldHook& hook) {
  for (const TFieldDecl& decl : decls) {
    // DSW_BDATE sits mid-list, so in an older-schema worker dataset DSW_SEX and every field after
    // it sit one index earlier than in a newer one.
    if (decl.NewerOnly && schema == TListSchema::Older) continue;
    // The field list takes ownership of the made field, which is passed as a unique_ptr, and
    // answers a pointer through which the label and hook below act.
    TField* field = dataSet.Fields().Add(MakeField(decl));
    field->SetDisplayLabel(Utf8ToWin1256(decl.Label));
    // The hook runs after the field is in the dataset and labelled, so it sees a field already
    // named, sized and titled.
    if (decl.Codec && hook) hook(field);
  }
}

// Columns carry their field's display label as title, so the grid shows Persian titles also
// while no list is open and the columns have no field to ask.
template <std::size_t C, std::size_t F>
void DeclareColumns(TDBGrid& grid, const TColumnDecl (&columns)[C], const TFieldDecl (&fields)[F]) {
  // Columns are added in array order and bound to their field by name only, so a column finds its
  // field whenever the open dataset declares one of that name.
  for (const TColumnDecl& decl : columns) {
    TColumn* column = grid.Columns().Add();
    column->SetFieldName(decl.FieldName);
    // Without a matching name the column keeps its default title; the search never stops early,
    // but the names are unique, so at most one title is set.
    for (const TFieldDecl& field : fields)
      if (std::string_view(field.Name) == decl.FieldName)
        column->SetTitleCaption(Utf8ToWin1256(field.Label));
    if (decl.Width > 0) column->SetWidth(decl.Width);
  }
}

// Exact, case-sensitive match against the given table; a name absent from the table answers false.
template <std::size_t N>
bool IsNewerOnly(const TFieldDecl (&decls)[N], const std::string& fieldName) {
  for (const TFieldDecl& decl : decls)
    if (decl.NewerOnly && fieldName == decl.Name) return true;
  return false;
}

}  // namespace

void DeclareHeaderFields(TDataSet& dataSet, TListSchema schema, const TCodecFieldHook& hook) {
  Declare(dataSet, kHeaderFields, schema, hook);
}

// The hook reaches DSW_FNAME, DSW_LNAME, DSW_DNAME, DSW_IDPLC, DSW_SEX, DSW_NAT and DSW_OCP, none
// of them newer-only, so both schemas hook the same seven fields.
void DeclareWorkerFields(TDataSet& dataSet, TListSchema schema, const TCodecFieldHook& hook) {
  Declare(dataSet, kWorkerFields, schema, hook);
}

// Titles come from the full field table whatever schema is open, so even columns of fields an
// older list lacks get their title.
void DeclareHeaderColumns(TDBGrid& grid) { DeclareColumns(grid, kHeaderColumns, kHeaderFields); }
void DeclareWorkerColumns(TDBGrid& grid) { DeclareColumns(grid, kWorkerColumns, kWorkerFields); }

bool IsNewerOnlyHeaderColumn(const std::string& fieldName) {
  return IsNewerOnly(kHeaderFields, fieldName);
}
bool IsNewerOnlyWorkerColumn(const std::string& fieldName) {
  return IsNewerOnly(kWorkerFields, fieldName);
}
