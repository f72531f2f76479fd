// The editor's codec on a list field that holds Persian text: the field reads as the list room
// shows Persian text (list/persian_field.h) and takes typed display text back into the file's
// Iran System form, refusing with a Persian message what the file's column cannot hold.
// GUI thread only (the refusal is a dialog).
#pragma once

#include <string>

class TField;

// Binds both directions to the field; the window does it for every Persian field of its four
// list datasets when it declares them.
void BindPersianCodec(TField& field);

// The form's DSKWOR1DSW_IDSetText (its DSKWOR1DSW_IDGetText is now BindPersianDisplay): named
// after the first Persian field the form hooked, it stores the typed text of every Persian field.
void DSKWOR1DSW_IDSetText(TField* Sender, const std::string& Text);
