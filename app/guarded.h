// Runs a window's handler so that what escapes it goes to the application's error display, as
// the platform does for every event handler. GUI thread only.
#pragma once

#include "platform/ui/application.h"

template <typename F>
void Guarded(F handler) {
  try {
    handler();
  } catch (...) {
    Application()->HandleException();
  }
}
