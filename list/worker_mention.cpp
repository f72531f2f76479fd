// Stored worker fields as the text people read.
#include "list/worker_mention.h"

#include "codec/iransystem.h"
#include "codec/win1256.h"

namespace {

// A field the table lacks (ColumnOf below 0) reads as an empty string; otherwise the stored text
// goes through IranSystemToDisplay, then Win1256ToPersianUtf8.
std::string PersianText(const TListTableData& t, int recNo, const char* field) {
  const int column = t.ColumnOf(field);
  return column < 0 ? std::string()
                    : Win1256ToPersianUtf8(IranSystemToDisplay(std::string(t.Text(recNo, column))));
}

// Same empty-string rule for a missing field, but the text only goes through Win1256ToUtf8.
std::string PlainText(const TListTableData& t, int recNo, const char* field) {
  const int column = t.ColumnOf(field);
  return column < 0 ? std::string() : Win1256ToUtf8(t.Text(recNo, column));
}

}  // namespace

TWorkerMention WorkerMentionOf(const TListTableData& workers, int recNo, int listRecNo) {
  // When Number answers no value, the daily wage becomes 0.
  return {listRecNo,
          PersianText(workers, recNo, "DSW_FNAME"),
          PersianText(workers, recNo, "DSW_LNAME"),
          PlainText(workers, recNo, "DSW_ID1"),
          PlainText(workers, recNo, "PER_NATCOD"),
          workers.Number(recNo, workers.ColumnOf("DSW_ROOZ")).value_or(0)};
}
