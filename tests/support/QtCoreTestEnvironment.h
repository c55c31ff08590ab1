#pragma once
// One QCoreApplication for a whole test program without windows (network
// clients on the test thread's event loop), made before the first test and
// ended after the last.  Register it once per program:
//   const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtCoreTestEnvironment("name"));
//
// Threads: gtest's main thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

class QtCoreTestEnvironment : public ::testing::Environment {
 public:
  explicit QtCoreTestEnvironment(const char* programName) : name_(programName) {}
  void SetUp() override {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name_), nullptr};
    app_ = std::make_unique<QCoreApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  const char* const name_;
  std::unique_ptr<QCoreApplication> app_;
};
