#include "platform/ShellActions.h"

#include "util/Log.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// pkexec runs this script only after the password was accepted; its first
// output tells us so, and exec then replaces it with the installer.
constexpr char kAnnounceAndRun[] = "printf started; exec \"$0\" \"$@\" >/dev/null";

}  // namespace

bool SystemShellActions::OpenFolder(const std::string& folder) {
  return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(folder)});
}

int SystemShellActions::StartElevated(const std::string& program, const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return errno;

  std::vector<std::string> words = {"pkexec", "/bin/sh", "-c", kAnnounceAndRun, program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fileActions;
  posix_spawn_file_actions_init(&fileActions);
  posix_spawn_file_actions_adddup2(&fileActions, pipeEnds[1], STDOUT_FILENO);
  pid_t child = 0;
  const int spawnError = posix_spawnp(&child, "pkexec", &fileActions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fileActions);
  close(pipeEnds[1]);
  if (spawnError != 0) {
    close(pipeEnds[0]);
    return spawnError;
  }

  char buffer[16];
  ssize_t got;
  do {
    got = read(pipeEnds[0], buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  close(pipeEnds[0]);

  if (got > 0) {
    // The installer runs on; reap it whenever it ends so no zombie is left.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return 0;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // 126: the user dismissed the dialog; 127: not authorised.
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
    return kElevationRefused;
  return WIFEXITED(status) && WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : ECHILD;
}
