// The desktop secret store is used only where a Secret Service answers on
// the session bus, and a store that fails leaves the password scrambled in
// Camera.db instead of losing it.  A private dbus-daemon plays the session
// bus; no keyring runs on test machines.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <mutex>

#include "SignInTestSupport.h"
#include "platform/SecretStore.h"
#include "signin/RememberedAccount.h"
#include "store/StoredPassword.h"
#include "util/Log.h"

namespace {

TEST(SecretStore, OnlyASecretServiceOnTheSessionBusIsUsed) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon missing";

  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(OpenDesktopSecretStore(), nullptr) << "no session bus at all";

  // A bus with no service folders: where a keyring is installed, the
  // standard session bus would offer to start it.
  QTemporaryDir busFolder;
  const QString config = busFolder.filePath(QStringLiteral("bus.conf"));
  {
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  }
  QProcess bus;
  bus.start(daemon, {"--config-file=" + config, "--nofork", "--print-address=1"});
  ASSERT_TRUE(bus.waitForStarted(60000));
  ASSERT_TRUE(bus.waitForReadyRead(60000));
  const QByteArray address = bus.readLine().trimmed();
  ASSERT_FALSE(address.isEmpty());
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);

  EXPECT_EQ(OpenDesktopSecretStore(), nullptr) << "a bus without the service";

  // A name-holder that implements nothing: the store is chosen, then fails.
  ASSERT_TRUE(QDBusConnection::sessionBus().registerService(QStringLiteral("org.freedesktop.secrets")));
  std::unique_ptr<SecretStore> store = OpenDesktopSecretStore();
  ASSERT_NE(store, nullptr);

  std::mutex linesLock;
  std::vector<std::string> lines;
  SetLogSink([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(linesLock);
    lines.push_back(line);
  });
  QTemporaryDir folder;
  CCameraDB db(folder.filePath("Camera.db").toStdString());
  SaveRememberedAccount(db, store.get(), "a@ravik.test", "pass-123", 1, 1);
  SetLogSink(nullptr);

  EXPECT_EQ(ReadRememberedAccount(db, nullptr).password, "pass-123") << "kept scrambled in the file";
  bool fallbackLogged = false;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("pass-123"), std::string::npos) << line;
    fallbackLogged |= line.find("scrambled in Camera.db") != std::string::npos;
  }
  EXPECT_TRUE(fallbackLogged);

  QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.freedesktop.secrets"));
  bus.terminate();
  bus.waitForFinished(30000);
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
