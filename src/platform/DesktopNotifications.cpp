/*
 * Talks to the freedesktop notification service with asynchronous D-Bus calls. Start subscribes to
 * the service's ActionInvoked and NotificationClosed signals and asks for its capabilities, which
 * set available_ and actions_. Notify needs available_ and attaches the offered actions only when
 * actions_ is set. Each accepted notification's id is kept with the owner's key, so an action maps
 * back to that key until the notification closes or falls out of the newest kTracked.
 */
#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QVariantMap>

#include "platform/AppIdentity.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// A service that has not answered within ten seconds yields an error reply.
constexpr int kCallTimeoutMs = 10000;

// A name the service sees, bounded: what goes on the bus never grows with
// what a camera sent.
QString Bounded(const QString& text, int length) { return text.size() > length ? text.left(length) : text; }
}  // namespace

DesktopNotifications::DesktopNotifications(std::vector<NotificationAction> actions, QObject* parent)
    : QObject(parent), offered_(std::move(actions)) {}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::Start(std::function<void(bool)> ready) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a session bus, the answer comes before Start returns.
  if (!bus.isConnected()) {
    if (ready) ready(false);
    return;
  }
  // The signal subscriptions are made on the first connected Start only; later calls just ask for
  // the capabilities again.
  if (!started_) {
    started_ = true;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(ActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(NotificationClosed(uint, uint)));
  }
  QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ready = std::move(ready)](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<QStringList> reply = *w;
    // Any error, including a timeout, marks the service unavailable and hides actions.
    available_ = !reply.isError();
    actions_ = available_ && reply.value().contains(QStringLiteral("actions"));
    if (ready) ready(available_);
  });
}

void DesktopNotifications::Notify(const DesktopNotification& notification, std::function<void(bool)> sent) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!available_ || !bus.isConnected()) {
    if (sent) sent(false);
    return;
  }
  QStringList actions;
  // Actions go as one flat list that alternates identifier and label.
  if (actions_)
    for (const NotificationAction& action : offered_) actions << action.id << action.label;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QString::fromUtf8(DesktopEntryId()));
  hints.insert(QStringLiteral("category"), QStringLiteral("device"));
  if (!notification.imagePath.isEmpty())
    hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(notification.imagePath).toString());
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // Replace id 0 asks for a new notification each time, the empty string is the icon, and -1
  // leaves the display time to the service.
  call << QString::fromUtf8(appName) << uint(0) << QString() << Bounded(notification.summary, 200)
       << Bounded(notification.body, 1000) << actions << hints << int(-1);
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, key = notification.key, sent = std::move(sent)](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            // Only an accepted notification is tracked, under the id the service returned.
            if (!reply.isError()) Track(reply.value(), key);
            if (sent) sent(!reply.isError());
          });
}

// An id seen again gets the new key. Otherwise the id is appended, and once more than kTracked are
// held the oldest goes, so the 65th notification drops the first.
void DesktopNotifications::Track(uint id, const std::string& key) {
  for (auto& entry : tracked_)
    if (entry.first == id) {
      entry.second = key;
      return;
    }
  tracked_.emplace_back(id, key);
  if (tracked_.size() > kTracked) tracked_.pop_front();
}

void DesktopNotifications::ActionInvoked(uint id, const QString& action) {
  for (const auto& entry : tracked_) {
    if (entry.first != id) continue;
    // Only the actions offered: a service (or another program on the bus)
    // cannot make up one.
    for (const NotificationAction& offered : offered_)
      if (offered.id == action && onAction_) onAction_(entry.second, action);
    return;
  }
}

// Dropping the closed notification makes a later action on its id ignored; an unknown id changes
// nothing.
void DesktopNotifications::NotificationClosed(uint id, uint /*reason*/) {
  for (auto entry = tracked_.begin(); entry != tracked_.end(); ++entry)
    if (entry->first == id) {
      tracked_.erase(entry);
      return;
    }
}
