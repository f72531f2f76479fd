// The application object a GUI test program needs, made on first use and kept to the end.
#pragma once

#include "platform/ui/application.h"

inline TApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "tests";
  static char* argv[] = {name, nullptr};
  static TApplication application(argc, argv);
  return application;
}
