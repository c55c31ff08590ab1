// The remembered password in a real Secret Service: gnome-keyring on a
// private session bus, its login keyring unlocked with a test password, read
// back with secret-tool as any other program would; and the keyring locked,
// then gone.  A program of its own: D-Bus connections are made once per
// process, and the other sign-in tests start buses of their own.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "SignInTestSupport.h"
#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/LocalCameras.h"
#include "camera/Services.h"
#include "controls/CEditEx.h"
#include "home/LocalCameraSecrets.h"
#include "signin/CDlgSysLogin.h"
#include "signin/RememberedAccount.h"
#include "signin/StartupSignIn.h"

namespace {

// A session bus that starts no service on request: once the keyring daemon
// is stopped no Secret Service is left on it, and a locked keyring finds no
// prompter to ask anyone for its password.
QString WriteBusConfig(const QString& folder) {
  const QString path = folder + QStringLiteral("/bus.conf");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(QStringLiteral(
                 "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig>\n"
                 "  <type>session</type>\n"
                 "  <listen>unix:tmpdir=%1</listen>\n"
                 "  <auth>EXTERNAL</auth>\n"
                 "  <policy context=\"default\">\n"
                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                 "    <allow eavesdrop=\"true\"/>\n"
                 "    <allow own=\"*\"/>\n"
                 "  </policy>\n"
                 "</busconfig>\n")
                 .arg(folder)
                 .toUtf8());
  return path;
}

// dbus-daemon and gnome-keyring-daemon for the whole program, in folders of
// its own; DBUS_SESSION_BUS_ADDRESS points at them before anything uses D-Bus.
class PrivateKeyring : public ::testing::Environment {
 public:
  void SetUp() override {
    const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (bus.isEmpty() || keyring.isEmpty()) {
      missing_ = "dbus-daemon or gnome-keyring-daemon is not installed";
      return;
    }
    QDir(folder_.path()).mkpath(QStringLiteral("data"));
    QDir(folder_.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(folder_.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString config = WriteBusConfig(folder_.path());
    if (config.isEmpty()) {
      missing_ = "the private bus's configuration could not be written";
      return;
    }
    bus_.start(bus, {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!bus_.waitForStarted(60000) || !bus_.waitForReadyRead(60000)) {
      missing_ = "the private session bus did not start";
      return;
    }
    const QByteArray address = bus_.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.filePath(QStringLiteral("run")));
    keyring_.setProcessEnvironment(env);
    keyring_.start(keyring, {"--unlock", "--components=secrets", "--foreground"});
    if (!keyring_.waitForStarted(60000)) {
      missing_ = "gnome-keyring-daemon did not start";
      return;
    }
    // The login keyring's password, then end of input: it is created unlocked.
    keyring_.write("ravik-test-keyring");
    keyring_.closeWriteChannel();
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (!WaitUntilWithEvents([&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value(); },
                             std::chrono::seconds(60)))
      missing_ = "gnome-keyring-daemon did not take the Secret Service name";
  }
  void TearDown() override {
    StopKeyring();
    bus_.terminate();
    bus_.waitForFinished(30000);
  }
  void StopKeyring() {
    if (keyring_.state() == QProcess::NotRunning) return;
    keyring_.terminate();
    keyring_.waitForFinished(30000);
  }
  static const std::string& Missing() { return missing_; }

 private:
  QTemporaryDir folder_;
  QProcess bus_;
  QProcess keyring_;
  static inline std::string missing_;
};

PrivateKeyring* const g_keyring =
    static_cast<PrivateKeyring*>(::testing::AddGlobalTestEnvironment(new PrivateKeyring));

// What secret-tool, an outside client, finds for the account: every stored
// item's secret whose attributes name it.
QString Lookup(const std::string& account) {
  QProcess tool;
  tool.start(QStringLiteral("secret-tool"), {"search", "--all", "--unlock", "user", QString::fromStdString(account)});
  tool.waitForFinished(60000);
  return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
}

class KeyringTest : public SignInTest {
 protected:
  void SetUp() override {
    if (!PrivateKeyring::Missing().empty()) GTEST_SKIP() << PrivateKeyring::Missing();
    SignInTest::SetUp();
  }
};

// The password goes into the keyring and nowhere else; the next start signs
// in from it; leaving the account removes it again.
TEST_F(KeyringTest, TheRememberedPasswordLivesInTheKeyringOnly) {
  secrets_ = OpenDesktopSecretStore();
  ASSERT_NE(secrets_, nullptr) << "the running keyring was not chosen";
  SaveRememberedAccount(*db_, secrets_.get(), kOwnerUser, kOwnerPassword, 1, 1);

  EXPECT_EQ(ReadRememberedAccount(*db_, nullptr).password, "") << "the row holds a password too";
  const QString found = Lookup(kOwnerUser);
  EXPECT_TRUE(found.contains(QLatin1String(kOwnerPassword))) << found.toStdString();

  // The next start: the remembered account signs in by itself.
  EXPECT_EQ(ReadRememberedAccount(*db_, secrets_.get()).password, kOwnerPassword);
  ASSERT_TRUE(SignInAtStartup(TestServices()));
  EXPECT_EQ(state_.loginState, LoginSignedIn);
  EXPECT_EQ(account_.Password(), kOwnerPassword);

  ForgetRememberedPassword(secrets_.get(), kOwnerUser);
  EXPECT_FALSE(Lookup(kOwnerUser).contains(QLatin1String(kOwnerPassword)));
}

// A camera on the local network: its password goes into the keyring and its
// Camera.db row holds none; the next sign-in's cameras get it back from the
// keyring; removing the camera removes it there too.
TEST_F(KeyringTest, ALocalCamerasPasswordLivesInTheKeyringOnly) {
  secrets_ = OpenDesktopSecretStore();
  ASSERT_NE(secrets_, nullptr);
  const std::string password = "Rtsp-Secret7";
  LocalCameraRecord row{"lan-00000000000000c1", "Porch", password, kOwnerUser, "rtsp://192.0.2.1/main", "", "admin", ""};
  MovePasswordToSecretStore(secrets_.get(), row);
  EXPECT_EQ(row.password, "");
  ASSERT_TRUE(db_->SaveLocalCamera(row));
  const auto stored = db_->LoadLocalCameras(kOwnerUser);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].password, "") << "the row holds a password too";
  const std::string key = LocalCameraSecretKey(row.uid);
  EXPECT_TRUE(Lookup(key).contains(QString::fromStdString(password))) << Lookup(key).toStdString();

  CCameraList list;
  ASSERT_EQ(AddStoredLocalCameras(db_.get(), kOwnerUser, list, nullptr), 1u);
  RestoreLocalCameraPasswords(secrets_.get(), list);
  EXPECT_EQ(list.FindByUid(row.uid)->ConnectPassword(), password);

  ForgetLocalCameraPassword(secrets_.get(), row.uid);
  EXPECT_FALSE(Lookup(key).contains(QString::fromStdString(password)));
  list.Clear();
}

// Locks the keyring that holds the default collection, as the desktop does
// at a screen lock; true once the service reports it locked.
bool LockDefaultCollection() {
  const QString service = QStringLiteral("org.freedesktop.secrets");
  QDBusInterface secrets(service, QStringLiteral("/org/freedesktop/secrets"),
                         QStringLiteral("org.freedesktop.Secret.Service"));
  const QDBusReply<QDBusObjectPath> collection = secrets.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
  if (!collection.isValid() || collection.value().path() == QLatin1String("/")) return false;
  secrets.call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{collection.value()}));
  QDBusInterface locked(service, collection.value().path(), QStringLiteral("org.freedesktop.Secret.Collection"));
  return locked.property("Locked").toBool();
}

// The next start, when the keyring cannot give the password: first locked
// (nobody there to unlock it), then with no Secret Service on the bus at all.
// Each time the login dialog comes with the account filled in and no
// password, nothing is sent, and no keychain call sits out its time-out.
TEST_F(KeyringTest, ALockedOrMissingKeyringFallsBackToTheDialogWithTheAccount) {
  secrets_ = OpenDesktopSecretStore();
  ASSERT_NE(secrets_, nullptr);
  SaveRememberedAccount(*db_, secrets_.get(), kOwnerUser, kOwnerPassword, 1, 1);

  const struct {
    const char* name;
    std::function<bool()> happen;
    bool storeOpens;  // the application still finds a Secret Service to ask
  } cases[] = {
      {"locked", LockDefaultCollection, true},
      {"gone", [] { g_keyring->StopKeyring(); return true; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.happen());
    secrets_ = OpenDesktopSecretStore();  // as the application opens it at start
    EXPECT_EQ(secrets_ != nullptr, c.storeOpens);
    state_.loginState = LoginUndecided;
    Sim().Control("/control/cloud/requests/clear");
    LogCapture log;
    std::string account = "(no dialog)";
    QString password = QStringLiteral("(no dialog)");
    DialogUser user({[&](CDlgSysLogin& dialog) {
      account = dialog.AccountEdit()->GetText().toStdString();
      password = dialog.PasswordEdit()->GetText();
      PressClose(dialog);
    }});
    EXPECT_FALSE(SignInAtStartup(TestServices()));
    EXPECT_EQ(user.DialogsSeen(), 1);
    EXPECT_EQ(account, kOwnerUser);
    EXPECT_EQ(password, QString());
    EXPECT_EQ(SignInRequestCount(), 0);
    EXPECT_FALSE(log.Contains("timed out"));
  }
}

}  // namespace
