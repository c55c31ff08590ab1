#include "app/QuitOnSignal.h"

#include "state/ProcessState.h"

#include <QApplication>
#include <QWidget>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

int wakePipe[2] = {-1, -1};

// Only writes one byte: everything else happens on the user-interface thread.
void OnQuitSignal(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!write(wakePipe[1], &byte, 1);
  errno = saved;
}

// Closes the modal windows from the top down.  One that refuses to close (a
// message box without an escape button ignores close) is hidden, which ends
// its loop just the same.  Bounded, so a window that reopens itself cannot
// keep this going.
void CloseModalWindows() {
  constexpr int kMostNested = 32;
  for (int i = 0; i < kMostNested; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    modal->close();
    if (modal == QApplication::activeModalWidget()) modal->hide();
  }
}

}  // namespace

QuitOnSignal::QuitOnSignal(ProcessState& state, QObject* parent) : QObject(parent) {
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [process = &state] {
    char bytes[16];
    while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
    // Every modal window runs its own loop, nested in the one below it (a
    // message box over the login dialog over start-up): all of them end,
    // innermost first, and their owners see that the user leaves.
    process->loginState = LoginLeave;
    CloseModalWindows();
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  delete notifier_;
  notifier_ = nullptr;
  if (wakePipe[0] >= 0) close(wakePipe[0]);
  if (wakePipe[1] >= 0) close(wakePipe[1]);
  wakePipe[0] = wakePipe[1] = -1;
}
