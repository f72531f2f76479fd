// The field tables of the two list tables.
#include "list/list_schema.h"

namespace {

// The header table's fields in the order the organisation's program writes them, as ListFields
// promises, so reordering an entry changes that order for every user of the span. Each entry gives
// name, type, width, grid title, whether the text is Iran System Persian, and whether it exists
// only in the newer schema. Here only the last two entries are newer-only.
constexpr TListField kHeaderFields[] = {
    {"DSK_ID", 'C', 10, "شماره كارگاه", false, false},
    {"DSK_NAME", 'C', 30, "نام كارگاه", true, false},
    {"DSK_FARM", 'C', 30, "كارفرما", true, false},
    {"DSK_ADRS", 'C', 40, "نشاني كارگاه", true, false},
    {"DSK_KIND", 'N', 1, "نوع ليست", false, false},
    {"DSK_YY", 'N', 2, "سال", false, false},
    {"DSK_MM", 'N', 2, "ماه", false, false},
    {"DSK_LISTNO", 'C', 12, "شماره ليست", false, false},
    {"DSK_DISC", 'C', 30, "شرح ليست", true, false},
    {"DSK_NUM", 'N', 5, "تعداد نفرات ليست", false, false},
    {"DSK_TDD", 'N', 6, "جمع روزها", false, false},
    {"DSK_TROOZ", 'N', 12, "جمع دستمزد روزانه", false, false},
    {"DSK_TMAH", 'N', 12, "جمع دستمزد ماهانه", false, false},
    {"DSK_TMAZ", 'N', 12, "جمع مزاياي ماهانه مشمول", false, false},
    {"DSK_TMASH", 'N', 12, "جمع دستمزد و مزاياي ماهانه مشمول", false, false},
    {"DSK_TTOTL", 'N', 12, "جمع دستمزد و مزاياي ماهانه مشمول و غير مشمول", false, false},
    {"DSK_TBIME", 'N', 12, "جمع سهم بيمه شده", false, false},
    {"DSK_TKOSO", 'N', 12, "جمع سهم كارفرما", false, false},
    {"DSK_BIC", 'N', 12, "جمع بيمه بيكاري", false, false},
    {"DSK_RATE", 'N', 5, "نرخ حق بيمه", false, false},
    {"DSK_PRATE", 'N', 2, "پورسانتاژ", false, false},
    {"DSK_BIMH", 'N', 12, "حق بيمه مشاغل 4%", false, true},
    {"MON_PYM", 'C', 3, "رديف پيمان", false, true},
};

// The worker table's fields, in written order. DSW_BDATE is both newer-only here and
// kNewerSchemaMarker, so the two must agree. DSW_JOB and PER_NATCOD are the other newer-only
// fields. An older table read through this list simply lacks the three columns.
constexpr TListField kWorkerFields[] = {
    {"DSW_ID", 'C', 10, "شماره كارگاه", false, false},
    {"DSW_YY", 'N', 2, "سال", false, false},
    {"DSW_MM", 'N', 2, "ماه", false, false},
    {"DSW_LISTNO", 'C', 12, "شماره ليست", false, false},
    {"DSW_ID1", 'C', 8, "شماره بيمه", false, false},
    {"DSW_FNAME", 'C', 60, "نام", true, false},
    {"DSW_LNAME", 'C', 60, "نام خانوادگي", true, false},
    {"DSW_DNAME", 'C', 60, "نام پدر", true, false},
    {"DSW_IDNO", 'C', 15, "شماره شناسنامه", false, false},
    {"DSW_IDPLC", 'C', 30, "محل صدور", true, false},
    {"DSW_IDATE", 'C', 8, "تاريخ صدور", false, false},
    {"DSW_BDATE", 'C', 8, "تاريخ تولد", false, true},
    {"DSW_SEX", 'C', 3, "جنسيت", true, false},
    {"DSW_NAT", 'C', 10, "مليت", true, false},
    {"DSW_OCP", 'C', 50, "شغل", true, false},
    {"DSW_SDATE", 'C', 8, "شروع بكار", false, false},
    {"DSW_EDATE", 'C', 8, "ترك كار", false, false},
    {"DSW_DD", 'N', 2, "كاركرد", false, false},
    {"DSW_ROOZ", 'N', 12, "دستمزد روزانه", false, false},
    {"DSW_MAH", 'N', 12, "دستمزد ماهانه", false, false},
    {"DSW_MAZ", 'N', 12, "مزاياي ماهانه مشمول", false, false},
    {"DSW_MASH", 'N', 12, "جمع دستمزد و مزاياي ماهانه مشمول", false, false},
    {"DSW_TOTL", 'N', 12, "جمع دستمزد و مزاياي ماهانه مشمول و غير مشمول", false, false},
    {"DSW_BIME", 'N', 12, "سهم بيمه شده", false, false},
    {"DSW_PRATE", 'N', 2, "پورسانتاژ", false, false},
    {"DSW_JOB", 'C', 6, "كد شغل", false, true},
    {"PER_NATCOD", 'C', 10, "كد ملي", false, true},
};

// Sums in the header, amounts in the worker table. DSW_SPOUSE is text in the organisation's
// templates of the newest layout and in the real lists made from them.
constexpr TListField kHeaderExtraFields[] = {
    {kHeaderIncomeField, 'N', 12, "جمع پايه سنوات", false, true},
    {kHeaderSpouseField, 'N', 12, "جمع حق تاهل", false, true},
};

// The spouse amount is the only entry in these tables with TextNumber set. It is a 'C' field of
// width 10, while its header counterpart is an 'N' sum. All four extra fields are marked
// newer-only.
constexpr TListField kWorkerExtraFields[] = {
    {kWorkerIncomeField, 'N', 12, "پايه سنوات", false, true},
    {kWorkerSpouseField, 'C', 10, "حق تاهل", false, true, true},
};

}  // namespace

// Any table other than Header gets the worker fields. The arrays have static storage, so the
// returned span stays valid for the whole program.
std::span<const TListField> ListFields(TListTable table) {
  if (table == TListTable::Header) return kHeaderFields;
  return kWorkerFields;
}

// Same choice as ListFields, over the extra columns.
std::span<const TListField> ListExtraFields(TListTable table) {
  if (table == TListTable::Header) return kHeaderExtraFields;
  return kWorkerExtraFields;
}

// Only the main fields are searched, not the extras, so DSK_INC or DSW_SPOUSE give nullptr. A
// caller that decodes text by the Persian flag then treats them as plain text. The comparison is
// exact and case-sensitive, and the first match wins.
const TListField* FindListField(TListTable table, std::string_view name) {
  for (const TListField& field : ListFields(table))
    if (name == field.Name) return &field;
  return nullptr;
}
