#pragma once
// The programs the live run starts: the client, with an environment of its
// own on top of this one and its output in a file, and short commands
// (xdotool, pactl) whose output is wanted.
//
// Threads: create, use and destroy a ClientProcess on one thread.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

class ClientProcess {
 public:
  // env: variables set for the program; unset: variables of this process
  // that it must not inherit.
  ClientProcess(const std::string& program, const std::map<std::string, std::string>& env,
                const std::vector<std::string>& unset, const std::string& output);
  // A program still running is killed (SIGKILL).
  ~ClientProcess();
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() const;
  // SIGTERM and the exit status; -1 for a signal, -2 when it did not end in time.
  int Terminate(std::chrono::seconds limit);

 private:
  pid_t pid_ = -1;
};

// Runs a command through the shell; what it printed on standard output.
std::string ShellOutput(const std::string& command);
