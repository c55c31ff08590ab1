#pragma once
// Desktop notifications through the freedesktop notification service on
// the session bus (org.freedesktop.Notifications).
//
// The service's capabilities are asked once; actions are offered only where
// it shows them, and a notification without actions is plain.  The desktop
// entry's name goes with every notification, so the desktop groups them
// under Ravik; a picture goes as a file the service reads.  Where no service
// answers, `Available()` is false and Notify says so at once, so the owner
// shows its own message instead.
//
// Threads: user-interface thread (or any thread with a Qt event loop that
// owns the object).  Every bus call is asynchronous: nothing waits for the
// service.  A reply or an action that arrives after the notifier is gone
// changes nothing; one that names a notification it no longer tracks is
// ignored.
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <string>

class QDBusPendingCallWatcher;

struct DesktopNotification {
  std::string key;  // the owner's name for what it is about (a camera), handed back with an action
  QString summary;
  QString body;
  QString imagePath;  // a picture file, "" for none
};

// An action the user can pick on a notification: its identifier (handed
// back) and its label.
struct NotificationAction {
  QString id;
  QString label;
};

class DesktopNotifications : public QObject {
  Q_OBJECT
 public:
  // Notifications sent recently enough that an action on them still counts.
  static constexpr size_t kTracked = 64;

  // `actions` are offered on every notification where the service shows actions.
  DesktopNotifications(std::vector<NotificationAction> actions, QObject* parent = nullptr);
  ~DesktopNotifications() override;

  // Asks the service for its capabilities; `ready(available)` once known.
  void Start(std::function<void(bool available)> ready);
  bool Available() const { return available_; }
  bool ShowsActions() const { return actions_; }

  // Sends one notification.  `sent(ok)` once the service answered (false:
  // no service, or it refused); the owner falls back to its own message.
  void Notify(const DesktopNotification& notification, std::function<void(bool ok)> sent = {});

  // The user picked `actionId` on the notification about `key`.
  void SetOnAction(std::function<void(const std::string& key, const QString& actionId)> onAction) {
    onAction_ = std::move(onAction);
  }

 private Q_SLOTS:
  // The service's signals (QtDBus connects them by signature).
  void ActionInvoked(uint id, const QString& action);
  void NotificationClosed(uint id, uint reason);

 private:
  void Track(uint id, const std::string& key);

  std::vector<NotificationAction> offered_;
  bool started_ = false;
  bool available_ = false;
  bool actions_ = false;
  std::deque<std::pair<uint, std::string>> tracked_;  // newest last, at most kTracked
  std::function<void(const std::string&, const QString&)> onAction_;
};
