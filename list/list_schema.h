// The two list tables as the organisation's program writes them: every field of the header
// (DSKKAR) and worker (DSKWOR) tables with its type, width, Persian title and role, in both
// schema versions. The one statement of these facts: the editor declares its fields and grid
// columns from it, the sample writer writes its tables by it, the checker reads by it.
#pragma once

#include <span>
#include <string_view>

enum class TListSchema { Older, Newer };
enum class TListTable { Header, Worker };

struct TListField {
  const char* Name;
  char Type;          // 'C' text, 'N' whole number
  int Width;          // as the organisation's program writes it; other writers narrow it
  const char* Title;  // the grid's Persian title, UTF-8
  bool Persian;       // Iran System text in visual order
  bool NewerOnly;     // absent from the older schema
  bool TextNumber = false;  // a whole number that the organisation stores in a text field
};

// The fields in the order the organisation's program writes them.
std::span<const TListField> ListFields(TListTable table);
// The field of that exact name, or nullptr.
const TListField* FindListField(TListTable table, std::string_view name);

// Columns newer files may carry beyond the schema (header sums and worker amounts); kept as
// they are and summed where both tables have them.
inline constexpr const char* kHeaderIncomeField = "DSK_INC";
inline constexpr const char* kHeaderSpouseField = "DSK_SPOUSE";
inline constexpr const char* kWorkerIncomeField = "DSW_INC";
inline constexpr const char* kWorkerSpouseField = "DSW_SPOUSE";

// Titles of those extra columns, for the grid and for spreadsheets.
std::span<const TListField> ListExtraFields(TListTable table);

// The worker's Jalali dates, stored as YYYYMMDD text.
inline constexpr const char* kWorkerDateFields[] = {"DSW_IDATE", "DSW_BDATE", "DSW_SDATE",
                                                    "DSW_EDATE"};

// The field whose presence in the worker table marks the newer schema.
inline constexpr const char* kNewerSchemaMarker = "DSW_BDATE";
