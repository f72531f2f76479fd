// Saving what the editor shows to a PNG, for people who look at it without a display.
#pragma once

#include <QString>

class QWidget;

// Once the window has settled, saves a grab of the dialog showing over it (when one is) or of
// the window to `path`, closes everything and ends the message loop (exit code 1 when the
// file cannot be written).
void ScheduleScreenshot(QWidget& window, const QString& path);
