/*
 * Keeps passwords in the desktop Secret Service through QtKeychain jobs, with one entry per
 * account under appName. OpenDesktopSecretStore first asks the session bus whether the service is
 * running or can be activated, and returns a store only then. Each store call builds one job on
 * the stack and runs it to its end in a local event loop, so callers get a plain result without
 * handling signals.
 */
#include "platform/SecretStore.h"

#include "platform/AppIdentity.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "util/Log.h"

namespace {

constexpr char kSecretServiceName[] = "org.freedesktop.secrets";
// An unlock prompt waits for the user; a dead service must not hang the
// sign-in for ever.
constexpr int kJobTimeoutMs = 120000;

bool SecretServiceReachable() {
  // Without a session bus address libdbus would try to launch a bus of its
  // own; a desktop session always announces one.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  const QString name = QString::fromLatin1(kSecretServiceName);
  // A running owner is enough; otherwise ListActivatableNames tells whether the bus would start
  // the service on demand.
  if (bus.interface()->isServiceRegistered(name).value()) return true;
  const QDBusReply<QStringList> activatable =
      bus.interface()->call(QStringLiteral("ListActivatableNames"));
  return activatable.isValid() && activatable.value().contains(name);
}

// Runs one keychain job to its end on the calling (user-interface) thread.
bool RunJob(QKeychain::Job& job, const char* what) {
  // The job lives on the caller's stack, so it must not delete itself when it finishes.
  job.setAutoDelete(false);
  // With no keyring available the job fails instead of storing the password unprotected.
  job.setInsecureFallback(false);
  QEventLoop loop;
  bool finished = false;
  // The lambda captures finished and loop by reference; both outlive the job's signal because the
  // loop is the connection's context and is destroyed at the end of this call.
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
  job.start();
  // A job that finished inside start() has already set finished; entering the loop then would wait
  // the whole time-out.
  if (!finished) loop.exec();
  if (!finished) {
    WriteLog("Secret store: %s timed out", what);
    return false;
  }
  // A missing entry is not logged, but it still returns false, which makes Read give nullopt and
  // Remove report failure.
  if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
    WriteLog("Secret store: %s failed: %s", what, job.errorString().toUtf8().constData());
  }
  return job.error() == QKeychain::NoError;
}

class DesktopSecretStore : public SecretStore {
 public:
  bool Write(const std::string& account, const std::string& password) override {
    QKeychain::WritePasswordJob job(QString::fromLatin1(appName));
    job.setKey(QString::fromStdString(account));
    job.setTextData(QString::fromStdString(password));
    return RunJob(job, "write");
  }

  std::optional<std::string> Read(const std::string& account) override {
    QKeychain::ReadPasswordJob job(QString::fromLatin1(appName));
    job.setKey(QString::fromStdString(account));
    if (!RunJob(job, "read")) return std::nullopt;
    return job.textData().toStdString();
  }

  bool Remove(const std::string& account) override {
    QKeychain::DeletePasswordJob job(QString::fromLatin1(appName));
    job.setKey(QString::fromStdString(account));
    return RunJob(job, "remove");
  }
};

}  // namespace

std::unique_ptr<SecretStore> OpenDesktopSecretStore() {
  if (!SecretServiceReachable()) return nullptr;
  return std::make_unique<DesktopSecretStore>();
}
