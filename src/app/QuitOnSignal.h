#pragma once
// Turns SIGTERM and SIGINT into an orderly quit of the event loop, so that
// shutdown (database close, log writer) runs when the session ends or the
// user presses Ctrl+C in a terminal.  A quit request counts as the user
// leaving (loginState 0) and closes every modal window (a message box over
// the login dialog too), so one signal ends the process from any state.
// Create once, after the QApplication.
#include <QObject>

class QSocketNotifier;
struct ProcessState;

class QuitOnSignal : public QObject {
 public:
  // state: where the user's leaving is noted; it outlives this object.
  explicit QuitOnSignal(ProcessState& state, QObject* parent = nullptr);
  ~QuitOnSignal() override;

 private:
  QSocketNotifier* notifier_ = nullptr;  // owned by this object (Qt parent)
};
