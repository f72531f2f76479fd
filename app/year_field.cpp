/*
 * Installs two lambdas on the field. The read side maps the stored two digits through ListYear,
 * and the write side turns the typed text back into two digits or refuses it.
 */
#include "app/year_field.h"

#include <QString>

#include "dialogs/sdialogs.h"
#include "list/jalali.h"
#include "platform/db/fields.h"
#include "platform/rtl/sysutils.h"

namespace {

// The years two digits can name: ListYear's range.
constexpr int kFirstYear = 1350;
constexpr int kLastYear = 1449;

}  // namespace

void BindListYear(TField& field) {
  field.OnGetText = [](TField* Sender, std::string& Text, bool) {
    Text = Sender->IsNull() ? std::string() : std::to_string(ListYear(Sender->AsInteger()));
  };
  field.OnSetText = [](TField* Sender, const std::string& Text) {
    const std::string typed = Trim(Text);
    if (typed.empty()) return Sender->Clear();
    int32_t year = -1;
    // Only years 1350 to 1449 are cut to two digits ("1404" becomes 4). A typed 0 to 99 is stored
    // as it is, and "1500" stays 1500, so the check below refuses it.
    if (TryStrToInt(typed, year) && year >= kFirstYear && year <= kLastYear) year %= 100;
    if (!(year >= 0 && year < 100)) {
      ShowMsgDlg(QString::fromUtf8("سال «%1» درست نيست: سال را چهار رقمي بنويسيد، از %2 تا %3.")
                     .arg(QString::fromStdString(typed))
                     .arg(kFirstYear)
                     .arg(kLastYear),
                 mtError, {mbOK}, 0);
      return;
    }
    Sender->SetAsInteger(year);
  };
}

bool IsListYearField(const std::string& fieldName) {
  return fieldName == "DSK_YY" || fieldName == "DSW_YY";
}
