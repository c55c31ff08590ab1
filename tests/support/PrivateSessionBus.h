#pragma once
// A session bus of the test's own: a dbus-daemon with no service folders
// (nothing is started on demand) listening in /tmp, set as this process's
// session bus before Qt first connects to one.  Its services are processes
// the test starts, such as python3-dbusmock's templates.
//
// Threads: the test's main thread.
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <thread>

namespace test_support {

class PrivateSessionBus {
 public:
  // Starts the daemon; Address() is empty when it could not.
  PrivateSessionBus() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty() || !folder_.isValid()) return;
    const QString config = folder_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    daemon_.start(daemon, {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(60000) || !daemon_.waitForReadyRead(60000)) return;
    address_ = daemon_.readLine().trimmed();
    if (!address_.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
  }
  ~PrivateSessionBus() {
    daemon_.terminate();
    daemon_.waitForFinished(30000);
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const QByteArray& Address() const { return address_; }

  // A python3-dbusmock template as a service on this bus; nullptr when it
  // did not take its name within the limit.  Its calls are written to `log`.
  std::unique_ptr<QProcess> StartMock(const QString& templateName, const QString& parametersJson,
                                      const QString& log, const QString& busName) {
    auto mock = std::make_unique<QProcess>();
    mock->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's own Python, which has the package (not a Python of the user's PATH).
    mock->start(QStringLiteral("/usr/bin/python3"),
                {"-m", "dbusmock", "--template", templateName, "-p", parametersJson, "-l", log});
    if (!mock->waitForStarted(60000)) return nullptr;
    for (int i = 0; i < 600; ++i) {
      if (QDBusConnection::sessionBus().interface()->isServiceRegistered(busName)) return mock;
      if (mock->state() != QProcess::Running) return nullptr;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }

 private:
  QTemporaryDir folder_;
  QProcess daemon_;
  QByteArray address_;
};

}  // namespace test_support
