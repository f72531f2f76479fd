// The one crossing of text between the framework's Windows-1256 display bytes and Qt's
// Unicode strings; everything the grid and the error display show passes through here.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// Never fails: every Windows-1256 byte has a character.
QString DisplayToQString(std::string_view display);

// Table text for people reading Persian (the grid's cells and its cell editor): the Arabic kaf
// and yeh shown as the keheh and Farsi yeh Persian keyboards type, so that a name copied out
// of the grid is found where it is searched for. Typed back, both forms store the same bytes.
QString PersianTextToQString(std::string_view display);

// An exception's message as the error display shows it. Messages are display bytes, but the
// engine names a file as the system spells it, in UTF-8 (Persian folder names are common where
// the editor is used): a message that reads as UTF-8 is taken so. Real Windows-1256 Persian
// text practically never does.
QString MessageToQString(std::string_view message);

// Raises the codec's EWin1256Error naming the first character Windows-1256 has no byte for.
std::string QStringToDisplay(const QString& text);
