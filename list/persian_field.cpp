/*
 * Stored Iran System bytes become Windows-1256 display text, and that text becomes UTF-8;
 * BindPersianDisplay makes a field's read text go through the first step.
 */
#include "list/persian_field.h"

#include "codec/iransystem.h"
#include "codec/win1256.h"
#include "platform/db/fields.h"

std::string PersianFieldDisplay(std::string_view stored) { return IranSystemToDisplay(stored); }

std::string PersianFieldUtf8(std::string_view stored) {
  return Win1256ToPersianUtf8(PersianFieldDisplay(stored));
}

void BindPersianDisplay(TField& field) {
  field.OnGetText = [](TField* Sender, std::string& Text, bool) {
    Text = PersianFieldDisplay(Sender->AsString());
  };
}
