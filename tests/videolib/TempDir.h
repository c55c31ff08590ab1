#pragma once
// An empty folder of this test process's own under the system's temporary
// folder: the process id keeps two test runs at the same time apart.
//
// Threads: any; each name belongs to one test.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace videolib_test {

inline std::filesystem::path TempDir(const char* name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    (std::string("ravik-videolib-") + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace videolib_test
