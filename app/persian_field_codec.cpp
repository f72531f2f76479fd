#include "app/persian_field_codec.h"

#include <QString>

#include "codec/iransystem.h"
#include "dialogs/sdialogs.h"
#include "list/persian_field.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/rtl/sysutils.h"

namespace {

// The bytes a text field holds in the file. Lists written by other programs often carry
// narrower columns than the persistent field declares (names of 20 or 50 for 60), and the
// engine cuts a longer value to the file's width without a word.
int StoredWidth(const TField& field) {
  int width = field.Size();
  if (TDataSet* dataSet = field.DataSet())
    if (const TFieldDef* def = dataSet->FieldDefs().FindDef(field.FieldName()))
      if (def->Size > 0 && def->Size < width) width = def->Size;
  return width;
}

}  // namespace

void BindPersianCodec(TField& field) {
  BindPersianDisplay(field);
  field.OnSetText = DSKWOR1DSW_IDSetText;
}

void DSKWOR1DSW_IDSetText(TField* Sender, const std::string& Text) {
  std::string stored;
  try {
    if (!Trim(Text).empty()) stored = DisplayToIranSystem(Text);
  } catch (const std::exception&) {
    stored.clear();
  }
  // The stored form can outgrow the field (a lam-alef typed as two letters stays one byte,
  // but restored word gaps do not): cutting it would drop the logically first letters, which
  // visual order stores last, so the value is refused and the cell keeps what it had.
  const int width = StoredWidth(*Sender);
  if (static_cast<int>(stored.size()) > width) {
    ShowMsgDlg(QString::fromUtf8("متن وارد شده براي اين فيلد طولاني است. اندازه فيلد %1 حرف است.")
                   .arg(width),
               mtError, {mbOK}, 0);
    return;
  }
  try {
    Sender->SetAsString(stored);
  } catch (const std::exception&) {
    try {
      Sender->SetAsString(std::string());
    } catch (const std::exception&) {
      // Nothing can be stored now (the dataset left edit state); the value stays as it was.
    }
  }
}
