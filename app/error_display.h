// The window's error display: every exception that reaches the application's default error
// display is shown in the right-to-left message dialog, a Persian sentence telling a clerk what
// happened and what to do first, then the message exactly as the engine gave it.
#pragma once

#include <QString>

class TApplication;

// The dialog's text for a message: the sentence, a line break, the message set left to right
// (between the embedding marks U+202A and U+202C).
QString ErrorDialogText(const QString& message);

// Makes the application show its errors this way.
void InstallErrorDisplay(TApplication& application);
