#pragma once
// One QApplication for the GUI tests of a test program (the offscreen platform unless the caller
// chose another), created before the first test and destroyed after the last.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace zqguitest {

class QtAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "zq_test";
    static char* argv[] = {name, nullptr};
    fApp = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { fApp.reset(); }

private:
  std::unique_ptr<QApplication> fApp;
};

inline ::testing::Environment* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace zqguitest
