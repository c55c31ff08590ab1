// Desktop notifications against a notification service this project did
// not write: python3-dbusmock's notification template on a private bus,
// with and without actions, and with no service at all.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "platform/AppIdentity.h"
#include "platform/DesktopNotifications.h"
#include "support/PrivateSessionBus.h"
#include "support/QtWaitUntil.h"

namespace {

// The name the mock owns on the private bus. StartService registers it and Click talks to it.
const QString kBusName = QStringLiteral("org.freedesktop.Notifications");

class NotificationsTest : public ::testing::Test {
 protected:
  // Runs once for the suite and makes the bus before the QCoreApplication. TearDownTestSuite
  // deletes them in the reverse order. argc and argv are static because QCoreApplication needs
  // them valid for its whole lifetime.
  static void SetUpTestSuite() {
    bus_ = new test_support::PrivateSessionBus;
    static int argc = 1;
    static char name[] = "events_notifications_test";
    static char* argv[] = {name, nullptr};
    app_ = new QCoreApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    delete bus_;
  }
  // Stops each test at once when dbus-daemon failed, rather than letting it wait on a missing bus.
  void SetUp() override { ASSERT_FALSE(bus_->Address().isEmpty()) << "dbus-daemon could not start"; }

  // The mock's record of calls so far.
  QString Calls() const {
    // Reads the log file that StartService gave the mock. A file not yet written reads as an empty
    // string, so checks on it fail and print the empty text.
    QFile file(folder_.filePath("mock.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  std::unique_ptr<QProcess> StartService(const QString& capabilities) {
    // The capabilities string goes into the template's JSON parameters without escaping. For
    // example, "body actions" gives {"capabilities": "body actions"}.
    return bus_->StartMock("notification_daemon", "{\"capabilities\": \"" + capabilities + "\"}",
                           folder_.filePath("mock.log"), kBusName);
  }
  // Start answers through a callback. This pumps events until the callback fires. If it never
  // fires, the wait's expectation fails and the result counts as false.
  static bool StartAndWait(DesktopNotifications& notifications) {
    std::optional<bool> available;
    notifications.Start([&](bool ok) { available = ok; });
    EXPECT_TRUE(WaitUntilWithEvents([&] { return available.has_value(); }));
    return available.value_or(false);
  }
  // Same pattern as StartAndWait, for a single Notify.
  static bool NotifyAndWait(DesktopNotifications& notifications, const DesktopNotification& notification) {
    std::optional<bool> sent;
    notifications.Notify(notification, [&](bool ok) { sent = ok; });
    EXPECT_TRUE(WaitUntilWithEvents([&] { return sent.has_value(); }));
    return sent.value_or(false);
  }
  // What the user's click on a notification makes the service send.
  static void Click(uint id, const QString& action) {
    // Uses the mock's control interface to emit ActionInvoked with signature "us", a uint id and a
    // string key, just as the service would after a click.
    QDBusInterface mock(kBusName, "/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock");
    mock.call("EmitSignal", "org.freedesktop.Notifications", "ActionInvoked", "us",
              QVariantList{QVariant::fromValue(id), action});
  }

  static inline test_support::PrivateSessionBus* bus_ = nullptr;
  static inline QCoreApplication* app_ = nullptr;
  // A new folder for each test, so each test's mock log starts empty.
  QTemporaryDir folder_;
  // Keys paired with labels. The first test expects them in the Notify call's action array in this
  // order, key then label.
  const std::vector<NotificationAction> actions_{{"show-live", "Show live"}, {"snooze", "Snooze 1 hour"}};
};

TEST_F(NotificationsTest, WithActionsTheyAreOfferedAndAClickComesBackForItsCamera) {
  auto service = StartService("body actions");
  ASSERT_NE(service, nullptr);
  DesktopNotifications notifications(actions_);
  ASSERT_TRUE(StartAndWait(notifications));
  EXPECT_TRUE(notifications.ShowsActions());
  std::vector<std::pair<std::string, QString>> clicked;
  notifications.SetOnAction([&](const std::string& key, const QString& id) { clicked.emplace_back(key, id); });

  const QString picture = folder_.filePath("event 1.jpg");
  // The clicks below treat these two notifications as ids 1 and 2, in this order.
  ASSERT_TRUE(NotifyAndWait(notifications, {"CAM-A", "Porch", "Motion at 12:00", picture}));
  ASSERT_TRUE(NotifyAndWait(notifications, {"CAM-B", "Garden", "Motion at 12:01", ""}));
  const QString calls = Calls();
  EXPECT_TRUE(calls.contains("[\"show-live\", \"Show live\", \"snooze\", \"Snooze 1 hour\"]")) << calls.toStdString();
  EXPECT_TRUE(calls.contains(QString("\"desktop-entry\": \"") + DesktopEntryId() + "\"")) << calls.toStdString();
  EXPECT_TRUE(calls.contains("file:///")) << "the picture goes as a file: " << calls.toStdString();

  Click(1, "snooze");
  Click(2, "show-live");
  Click(2, "rm -rf /");  // not an action Ravik offered
  Click(77, "show-live");  // no notification of Ravik's
  // Waits for the two valid clicks, then processes events for 200 ms more. A wrongly accepted
  // third or fourth click would then show in the count.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return clicked.size() >= 2; }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  ASSERT_EQ(clicked.size(), 2u);
  EXPECT_EQ(clicked[0], (std::pair<std::string, QString>{"CAM-A", "snooze"}));
  EXPECT_EQ(clicked[1], (std::pair<std::string, QString>{"CAM-B", "show-live"}));
}

// With only "body" as a capability, ShowsActions is false, and the Notify call carries an empty
// action array even though actions_ were given.
TEST_F(NotificationsTest, WithoutActionsOrImagesTheNotificationIsPlain) {
  auto service = StartService("body");
  ASSERT_NE(service, nullptr);
  DesktopNotifications notifications(actions_);
  ASSERT_TRUE(StartAndWait(notifications));
  EXPECT_FALSE(notifications.ShowsActions());
  ASSERT_TRUE(NotifyAndWait(notifications, {"CAM-A", "Porch", "Motion", folder_.filePath("t.jpg")}));
  EXPECT_TRUE(Calls().contains("\"Porch\" \"Motion\" [] {")) << Calls().toStdString();
}

// No mock is started, so nothing owns the name. Start reports false, and a later Notify also
// reports false through its callback.
TEST_F(NotificationsTest, NoServiceSaysSoSoTheOwnerShowsItsOwnMessage) {
  DesktopNotifications notifications(actions_);
  EXPECT_FALSE(StartAndWait(notifications));
  EXPECT_FALSE(NotifyAndWait(notifications, {"CAM-A", "Porch", "Motion", ""}));
}

// The notifier is destroyed at the end of the inner block, before the click. The ActionInvoked for
// id 1 must reach no callback, so clicks stays 0 after 300 ms of event processing.
TEST_F(NotificationsTest, AClickAfterTheNotifierIsGoneChangesNothing) {
  auto service = StartService("body actions");
  ASSERT_NE(service, nullptr);
  int clicks = 0;
  {
    DesktopNotifications notifications(actions_);
    ASSERT_TRUE(StartAndWait(notifications));
    notifications.SetOnAction([&](const std::string&, const QString&) { ++clicks; });
    ASSERT_TRUE(NotifyAndWait(notifications, {"CAM-A", "Porch", "Motion", ""}));
  }
  Click(1, "show-live");
  QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
  EXPECT_EQ(clicks, 0);
}

}  // namespace
