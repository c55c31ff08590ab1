#pragma once
// One QApplication for a whole widget test program, made before the first
// test and ended after the last, with the skin pictures the program was
// built with (RAVIK_TEST_RESOURCES, defined by the program's CMake target).
// Register it once per program:
//   const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment("name"));
//
// Threads: gtest's main thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <memory>

#include "controls/UiMetrics.h"

class QtTestEnvironment : public ::testing::Environment {
 public:
  explicit QtTestEnvironment(const char* programName) : name_(programName) {}
  void SetUp() override {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name_), nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    SetResourceFolder(QStringLiteral(RAVIK_TEST_RESOURCES "/"));
  }
  void TearDown() override { app_.reset(); }

 private:
  const char* const name_;
  std::unique_ptr<QApplication> app_;
};
