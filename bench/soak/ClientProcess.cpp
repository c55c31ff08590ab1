/*
 * Starts a program with fork and execve, giving it this process's environment with some variables
 * replaced or removed and its standard output and error sent to a file. It also stops that
 * program: with SIGKILL and a reap when the object is destroyed, or with SIGTERM and a time limit
 * through Terminate. ShellOutput runs short shell commands and collects what they print.
 */
#include "ClientProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

extern char** environ;

ClientProcess::ClientProcess(const std::string& program, const std::map<std::string, std::string>& env,
                             const std::vector<std::string>& unset, const std::string& output) {
  // Made before the fork: the child only calls what is safe there.
  std::vector<std::string> pairs;
  for (char** e = environ; *e; ++e) {
    const std::string pair = *e;
    const std::string key = pair.substr(0, pair.find('='));
    // A variable is dropped when env sets it again or unset names it; env's own pairs are appended
    // after.
    if (!env.count(key) && std::find(unset.begin(), unset.end(), key) == unset.end()) pairs.push_back(pair);
  }
  for (const auto& [key, value] : env) pairs.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& p : pairs) envp.push_back(p.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_ = ::fork();
  if (pid_ == 0) {
    // In the child the file is created with mode 0600 and truncated; if it cannot be opened,
    // output goes where this process's goes.
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
}

ClientProcess::~ClientProcess() {
  // A failed fork, or an earlier successful Terminate, leaves pid_ at -1, so nothing is killed.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool ClientProcess::Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

int ClientProcess::Terminate(std::chrono::seconds limit) {
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Only a reaped child clears pid_; on -2 it stays set, so the destructor still kills the
  // program.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellOutput(const std::string& command) {
  std::string text;
  // Standard error is discarded; an empty string is returned when popen fails.
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    ::pclose(pipe);
  }
  return text;
}
