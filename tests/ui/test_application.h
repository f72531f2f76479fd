// The application object a GUI test program needs: made on first use, destroyed when the
// test run ends (while Qt can still clean up, unlike at static destruction).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/application.h"

inline TApplication& TestApplication() {
  class TApplicationEnvironment : public ::testing::Environment {
  public:
    TApplicationEnvironment() : FApplication(std::make_unique<TApplication>(FArgc, FArgv)) {}
    TApplication& Application() { return *FApplication; }
    void TearDown() override { FApplication.reset(); }

  private:
    int FArgc = 1;
    char FName[6] = "tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<TApplication> FApplication;
  };
  // gtest owns and deletes the environment.
  static auto* environment = static_cast<TApplicationEnvironment*>(
      ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment));
  return environment->Application();
}
