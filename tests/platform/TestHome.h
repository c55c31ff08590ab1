#pragma once
// The private HOME that ravik_test gives every test program.
#include <cstdlib>
#include <string>

inline std::string TestHome() {
  const char* home = std::getenv("HOME");
  return home ? home : "/tmp";
}
