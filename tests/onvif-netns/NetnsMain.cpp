// The search tests' own main: the program enters its private network before
// anything else runs, and fails at once, saying why, where it cannot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "PrivateNetwork.h"

int main(int argc, char** argv) {
  if (geteuid() != 0) {
    std::fprintf(stderr,
                 "onvif_netns_tests: must run as root: each test makes its own network namespace so that "
                 "no multicast leaves this machine\n");
    return 1;
  }
  // Before Qt or gtest start a thread: a namespace is entered per thread.
  if (const std::string failure = netns_test::EnterPrivateNetwork(); !failure.empty()) {
    std::fprintf(stderr, "onvif_netns_tests: no private network: %s\n", failure.c_str());
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
