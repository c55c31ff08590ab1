// The upgrade dialog against the simulator's installer downloads on the
// offscreen platform: what is installed (only the file the document
// published, in full, signed by a trusted key), how the install command's end is reported, and what
// closing the dialog does at each stage.  The install command is a small
// script of the test's that records what it was given.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>

#include "cloud/CloudSettings.h"
#include "cloud/CloudTools.h"
#include "cloud/MD5.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/QtTestEnvironment.h"
#include "support/QtWaitUntil.h"
#include "support/RavikSimProcess.h"
#include "support/SimCloudSettings.h"
#include "support/UpdateSigning.h"
#include "platform/Folders.h"
#include "update/AppUpdateCheck.h"
#include "update/CDlgAppUpgrade.h"
#include "update/InstallCommand.h"
#include "support/WindowLanguageChecks.h"

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment("upgrade_test"));

std::string Sha256Of(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How one run of the dialog ended.
struct Outcome {
  bool accepted = false;
  std::optional<QString> message;  // the text of the box shown at the end
  QString messageTitle;
};

class AppUpgradeDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim_ = new SimProcess(OneAccountWorld("upgrade@ravik.test", "upgrade-1"));
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }

  void SetUp() override {
    SetUiLanguage(UiLanguage::English);
    ASSERT_TRUE(sim_->Running()) << sim_->Error();
    CloudSettings s = CloudSettingsFor(*sim_);
    // Downloads held by the simulator on purpose must not time out meanwhile.
    s.stallTimeoutSeconds = 30;
    // The simulator signs with the test key; a release build trusts another.
    s.updateKeyFile = RAVIK_UPDATE_TEST_KEY;
    SetCloudSettings(s);
    sim_->Control("/control/cloud/clear");
    cloud_ = std::make_unique<CloudTools>();
    ASSERT_TRUE(folder_.isValid() && scripts_.isValid());
    // Records the file it was given and a copy of it, then ends with its first word.
    WriteScript(QStringLiteral("record"),
                "code=$1\nprintf '%s\\n' \"$2\" > \"$(dirname \"$0\")/args\"\n"
                "cp \"$2\" \"$(dirname \"$0\")/received\"\nexit \"$code\"\n");
    // Stands in for the elevation helper: ends as told, having run nothing.
    WriteScript(QStringLiteral("pkexec"), "exit \"$1\"\n");
  }
  void TearDown() override {
    cloud_.reset();
    sim_->Control("/control/cloud/clear");
  }

  void WriteScript(const QString& name, const char* body) {
    QFile file(scripts_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("#!/bin/sh\n") + body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // Publishes bytes as the installer file name on the download server;
  // what a truthful document says of them.
  PublishedInstaller Serve(const std::string& name, const QByteArray& bytes) {
    Json::Value file;
    file["name"] = name;
    file["text"] = bytes.toStdString();
    const std::string answer = sim_->Control("/control/cloud/file", file);
    Json::Value facts;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(answer.data(), answer.data() + answer.size(), &facts, &errors)) << answer;
    return {facts["md5"].asString(), facts["sha256"].asString(), facts["signature"].asString()};
  }

  // The next download of name gets the simulator's fault kind (0: every one until cleared).
  void Fault(const std::string& name, const char* kind, Json::Value extra = Json::Value(Json::objectValue)) {
    extra["path"] = std::string("/cameraServer2/update/upgrade/pc/") + name;
    extra["kind"] = kind;
    ASSERT_FALSE(sim_->Control("/control/cloud/fault", extra).empty());
  }

  AppUpgradeEnv Env(const QString& command) {
    AppUpgradeEnv env;
    env.tool = cloud_->updateTool.get();
    env.installFolder = folder_.path().toStdString() + "/";
    env.installerBase = InstallerBase();
    env.installCommand = command.toStdString();
    env.updateKeyFile = RAVIK_UPDATE_TEST_KEY;
    return env;
  }
  QString Record(int exitCode) {
    return scripts_.filePath(QStringLiteral("record")) + QStringLiteral(" %1 <file>").arg(exitCode);
  }
  bool InstallRan() const { return QFile::exists(scripts_.filePath(QStringLiteral("args"))); }

  // Opens the dialog and waits for its end; a box shown on the way is read
  // and answered with OK.
  static Outcome RunToEnd(CDlgAppUpgrade& dialog) {
    Outcome outcome;
    dialog.open();
    auto box = [&] { return dialog.findChild<QMessageBox*>(); };
    EXPECT_TRUE(WaitUntilWithEvents([&] { return !dialog.isVisible() || box(); }, std::chrono::seconds(60)));
    if (QMessageBox* shown = box()) {
      outcome.message = shown->text();
      outcome.messageTitle = shown->windowTitle();
      EXPECT_EQ(shown->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
      shown->button(QMessageBox::Ok)->click();
      EXPECT_TRUE(WaitUntilWithEvents([&] { return !dialog.isVisible(); }));
    }
    outcome.accepted = dialog.result() == QDialog::Accepted;
    return outcome;
  }

  static SimProcess* sim_;
  std::unique_ptr<CloudTools> cloud_;
  QTemporaryDir folder_;   // the install folder
  QTemporaryDir scripts_;  // the install command and what it recorded
};

SimProcess* AppUpgradeDialogTest::sim_ = nullptr;

// Only the file whose digests are the published ones, signed by a trusted
// key, reaches the install command; anything else is refused with one
// message and deleted.
TEST_F(AppUpgradeDialogTest, OnlyThePublishedFileIsInstalled) {
  QByteArray bytes;
  for (int i = 0; i < 200000; ++i) bytes += char('a' + i % 26);
  QByteArray other = bytes;
  other[0] = 'Z';
  const PublishedInstaller truth = Serve("RavikSetup-truth.deb", bytes);
  const std::string md5 = truth.md5;
  const std::string sha = truth.sha256;
  const std::string signature = truth.signature;
  const std::string otherFilesSignature = Serve("RavikSetup-other.deb", other).signature;
  // Another publisher, whom only the setting can make trusted.
  const TestSigningKey stranger;
  const std::string strangersKey = scripts_.filePath(QStringLiteral("stranger.pem")).toStdString();
  std::ofstream(strangersKey) << stranger.PublicPem();
  const std::string testKey = RAVIK_UPDATE_TEST_KEY;
  struct Case {
    const char* name;
    bool served;        // false: nothing under that name (404)
    const char* fault;  // a download fault of the simulator, or null
    PublishedInstaller published;
    std::string keyFile;  // the key trusted beside the built-in one
    bool installs;
  } cases[] = {
      {"matching digest", true, nullptr, {md5, "", signature}, testKey, true},
      {"digest published in upper case", true, nullptr,
       {QByteArray::fromStdString(md5).toUpper().toStdString(), "", signature}, testKey, true},
      {"last byte flipped on the way", true, "flipLast", {md5, "", signature}, testKey, false},
      {"connection ends halfway", true, "truncate", {md5, "", signature}, testKey, false},
      {"matching SHA-256 too", true, nullptr, {md5, QByteArray::fromStdString(sha).toUpper().toStdString(), signature},
       testKey, true},
      {"SHA-256 of another file", true, nullptr, {md5, Sha256Of(other), signature}, testKey, false},
      {"no such file on the server", false, nullptr, {md5, "", signature}, testKey, false},
      // The digests come from the same server as the file; the signature does not.
      {"signature of another file", true, nullptr, {md5, sha, otherFilesSignature}, testKey, false},
      {"no signature", true, nullptr, {md5, sha, ""}, testKey, false},
      {"signed with another key", true, nullptr, {md5, sha, stranger.Sign(bytes.toStdString())}, testKey, false},
      {"signature not base64", true, nullptr, {md5, sha, "#" + signature.substr(1)}, testKey, false},
      {"signature one byte short", true, nullptr, {md5, sha, TestSigningKey::Base64(std::string(63, 's'))}, testKey,
       false},
      {"another key trusted by the setting", true, nullptr, {md5, sha, stranger.Sign(bytes.toStdString())},
       strangersKey, true},
      // A configured key that cannot be read still requires a signature.
      {"unreadable key file, unsigned", true, nullptr, {md5, sha, ""}, "/no/such/key.pem", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(scripts_.filePath(QStringLiteral("args")));
    const std::string name = "RavikSetup-" + std::to_string(++n) + ".deb";
    if (c.served) Serve(name, bytes);
    if (c.fault) Fault(name, c.fault);
    AppUpgradeEnv env = Env(Record(0));
    env.updateKeyFile = c.keyFile;
    CDlgAppUpgrade dialog(nullptr, name, c.published, env);
    EXPECT_EQ(dialog.windowTitle().toStdString(), LoadText(TextId::kAppUpgrade));
    const Outcome outcome = RunToEnd(dialog);
    const QString local = QString::fromStdString(dialog.LocalPath());
    EXPECT_EQ(outcome.accepted, c.installs);
    EXPECT_EQ(InstallRan(), c.installs);
    if (c.installs) {
      EXPECT_FALSE(outcome.message.has_value());
      EXPECT_EQ(ReadAll(scripts_.filePath(QStringLiteral("args"))).trimmed(), local.toUtf8());
      EXPECT_EQ(ReadAll(scripts_.filePath(QStringLiteral("received"))), bytes);
      EXPECT_EQ(dialog.ProgressBar()->value(), 100);
      EXPECT_EQ(dialog.PercentLabel()->text(), QStringLiteral("100%"));
    } else {
      ASSERT_TRUE(outcome.message.has_value());
      EXPECT_EQ(outcome.message->toStdString(), LoadText(TextId::kUpdateFailed));
      EXPECT_EQ(outcome.messageTitle.toStdString(), LoadText(TextId::kUpdateHints));
      EXPECT_FALSE(QFile::exists(local)) << "a refused file stays behind";
    }
    sim_->Control("/control/cloud/clear");
  }
}

// The install command's failures carry its exit code; the elevation
// helper's "dismissed" and "not authorised" both read as the user's refusal.
TEST_F(AppUpgradeDialogTest, InstallFailuresAreReportedWithTheirCode) {
  const QByteArray bytes("a small installer");
  const PublishedInstaller published = Serve("RavikSetup.deb", bytes);
  const QString pkexec = scripts_.filePath(QStringLiteral("pkexec"));
  struct Case {
    const char* name;
    QString command;
    int error;  // 0: installed
  } cases[] = {
      {"succeeds", Record(0), 0},
      {"fails with 3", Record(3), 3},
      {"password question dismissed", pkexec + " 126 <file>", kElevationRefused},
      {"not authorised", pkexec + " 127 <file>", kElevationRefused},
      {"program missing", scripts_.filePath(QStringLiteral("no-such-installer")) + " <file>",
       kInstallCommandNotStarted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgAppUpgrade dialog(nullptr, "RavikSetup.deb", published, Env(c.command));
    const Outcome outcome = RunToEnd(dialog);
    EXPECT_EQ(outcome.accepted, c.error == 0);
    if (c.error == 0) {
      EXPECT_FALSE(outcome.message.has_value());
      continue;
    }
    ASSERT_TRUE(outcome.message.has_value());
    EXPECT_EQ(*outcome.message, QStringLiteral("Failed to install update file, Error:%1\n").arg(c.error));
    EXPECT_EQ(outcome.messageTitle.toStdString(), LoadText(TextId::kUpdateHints));
  }
}

// While the file is checked the download is complete: a close request ends
// the dialog at once, and the file is not installed after all.
TEST_F(AppUpgradeDialogTest, ClosingWhileTheFileIsCheckedClosesAtOnce) {
  const QByteArray bytes("checked slowly");
  const PublishedInstaller published = Serve("RavikSetup.deb", bytes);
  std::mutex mutex;
  std::condition_variable changed;
  bool checking = false;
  bool release = false;
  AppUpgradeEnv env = Env(Record(0));
  env.verify = [&](const std::string&, const PublishedInstaller&) {
    std::unique_lock<std::mutex> lock(mutex);
    checking = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return std::string();
  };
  {
    CDlgAppUpgrade dialog(nullptr, "RavikSetup.deb", published, env);
    dialog.open();
    ASSERT_TRUE(WaitUntilWithEvents([&] {
      std::lock_guard<std::mutex> lock(mutex);
      return checking && dialog.Percent() == 100;
    }));
    EXPECT_EQ(dialog.StatusLabel()->text().toStdString(), LoadText(TextId::kCheckingUpdate));
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.findChild<QMessageBox*>(), nullptr);
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  changed.notify_all();
  cloud_.reset();  // waits for the download thread
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(InstallRan());
}

// While the download runs a close request asks first; Cancel keeps it
// going, OK ends the dialog and the download, and nothing is installed.
TEST_F(AppUpgradeDialogTest, ClosingDuringTheDownloadAsksFirstAndStopsIt) {
  const QByteArray bytes(100000, 'r');
  const PublishedInstaller published = Serve("RavikSetup.deb", bytes);
  Json::Value part;
  part["bytes"] = 40000;
  Fault("RavikSetup.deb", "stall", part);
  const QString local = folder_.filePath(QStringLiteral("RavikSetup.deb"));
  {
    CDlgAppUpgrade dialog(nullptr, "RavikSetup.deb", published, Env(Record(0)));
    dialog.open();
    ASSERT_TRUE(WaitUntilWithEvents([&] { return dialog.Percent() == 40; }));
    EXPECT_EQ(dialog.ProgressBar()->value(), 40);
    EXPECT_EQ(dialog.PercentLabel()->text(), QStringLiteral("40%"));
    EXPECT_EQ(dialog.StatusLabel()->text().toStdString(), LoadText(TextId::kDownloadingUpdate) + "40%");
    for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
      dialog.reject();
      auto* box = dialog.findChild<QMessageBox*>();
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text().toStdString(), LoadText(TextId::kQuitWhileUpgrading));
      EXPECT_EQ(box->windowTitle().toStdString(), LoadText(TextId::kUpdateHints));
      box->button(answer)->click();
      ASSERT_TRUE(WaitUntilWithEvents([&] { return dialog.findChild<QMessageBox*>() == nullptr; }));
      EXPECT_EQ(dialog.isVisible(), answer == QMessageBox::Cancel);
    }
  }
  // The cancelled download ends by itself, without the simulator letting go,
  // and leaves no part of the file.
  EXPECT_TRUE(WaitUntilWithEvents([&] { return !QFile::exists(local); }, std::chrono::seconds(10)));
  EXPECT_FALSE(InstallRan());
}

// Without an announced size there is no honest percentage: the bar moves
// on its own until the file is complete, which is then checked as usual.
TEST_F(AppUpgradeDialogTest, AnUnannouncedSizeShowsABusyBar) {
  const QByteArray bytes("trickled installer");
  const PublishedInstaller published = Serve("RavikSetup.deb", bytes);
  Json::Value slow;
  slow["body"] = bytes.toStdString();
  slow["delayMs"] = 100;
  Fault("RavikSetup.deb", "trickle", slow);
  CDlgAppUpgrade dialog(nullptr, "RavikSetup.deb", published, Env(Record(0)));
  dialog.open();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return dialog.Percent() == -1; }));
  EXPECT_EQ(dialog.ProgressBar()->maximum(), 0) << "not a busy bar";
  EXPECT_TRUE(dialog.PercentLabel()->text().isEmpty());
  const Outcome outcome = RunToEnd(dialog);
  EXPECT_TRUE(outcome.accepted);
  EXPECT_EQ(ReadAll(scripts_.filePath(QStringLiteral("received"))), bytes);
}

// The dialog at 40 % in each language: the status fits its place.  Screenshots go to the build folder for a look.
TEST_F(AppUpgradeDialogTest, ReadsInEveryLanguage) {
  QDir().mkpath(QStringLiteral(RAVIK_SCREENSHOT_DIR));
  const QByteArray bytes(100000, 'l');
  const PublishedInstaller published = Serve("RavikSetup.deb", bytes);
  for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English, UiLanguage::Hebrew, UiLanguage::Polish}) {
    SCOPED_TRACE(UiLanguageCode(language));
    SetUiLanguage(language);
    Json::Value part;
    part["bytes"] = 40000;
    Fault("RavikSetup.deb", "stall", part);
    CDlgAppUpgrade dialog(nullptr, "RavikSetup.deb", published, Env(Record(0)));
    dialog.open();
    ASSERT_TRUE(WaitUntilWithEvents([&] { return dialog.Percent() == 40; }));
    QLabel* status = dialog.StatusLabel();
    EXPECT_LE(status->heightForWidth(status->width()), status->height()) << "the status is cut";
    EXPECT_GE(dialog.PercentLabel()->width(), dialog.PercentLabel()->sizeHint().width());
    const QString code = QLatin1String(UiLanguageCode(language));
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(RAVIK_SCREENSHOT_DIR "/upgrade-%1.png").arg(code)));
    window_checks::ExpectTextsFit(&dialog, "upgrade dialog");
    if (language == UiLanguage::Hebrew) {
      // The bar leads at the right, the percentage follows it on the left.
      window_checks::ExpectRowsStartAtTheRight(&dialog, "upgrade dialog");
      EXPECT_LT(dialog.PercentLabel()->geometry().right(), dialog.width() / 2);
      window_checks::SaveHebrewShot(&dialog, QStringLiteral("upgrade"));
      QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    sim_->Control("/control/cloud/clear");  // lets the download finish
  }
  SetUiLanguage(UiLanguage::English);
}

// The whole way with a real package: the simulator offers a newer version
// whose installer is a Debian package made here; OK on the question
// downloads and verifies it, the install command (a stand-in that unpacks it
// with dpkg-deb) gets that file, and the main window closes.
TEST_F(AppUpgradeDialogTest, TheOfferedPackageIsInstalledAndTheWindowCloses) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const QString root = work.filePath(QStringLiteral("root"));
  ASSERT_TRUE(QDir().mkpath(root + "/DEBIAN") && QDir().mkpath(root + "/usr/share/ravik"));
  auto write = [](const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
  };
  ASSERT_TRUE(write(root + "/DEBIAN/control",
                    "Package: ravik\nVersion: 127.0.0.1\nArchitecture: all\n"
                    "Maintainer: Ravik tests <tests@ravik.test>\nDescription: a newer Ravik for the update test\n"));
  ASSERT_TRUE(write(root + "/usr/share/ravik/upgraded.txt", "127.0.0.1\n"));
  const QString package = work.filePath(QStringLiteral("ravik_127.0.0.1_all.deb"));
  ASSERT_EQ(QProcess::execute(QStringLiteral("dpkg-deb"), {"--build", "--root-owner-group", root, package}), 0);

  Json::Value app;
  app["reset"] = true;
  app["newVersion"] = "127.0.0.1";
  app["installName"] = "ravik_127.0.0.1_all";
  app["installerFile"] = package.toStdString();
  app["updateContent"] = "Everything new";
  const std::string answer = sim_->Control("/control/cloud/app", app);
  ASSERT_NE(answer.find(Sha256Of(ReadAll(package))), std::string::npos) << answer;

  WriteScript(QStringLiteral("unpack"),
              "dpkg-deb -x \"$1\" \"$(dirname \"$0\")/unpacked\" && printf '%s\\n' \"$1\" > \"$(dirname \"$0\")/args\"\n");
  const QString command = scripts_.filePath(QStringLiteral("unpack")) + QStringLiteral(" <file>");
  QMainWindow window;
  window.show();
  AppUpdateEnv env;
  env.cloud = cloud_.get();
  QString question;
  env.ask = [&question](QWidget*, const QString&, const QString& text) {
    question = text;
    return true;
  };
  env.runUpgrade = UpgradeThenClose(cloud_.get(), command.toStdString(), &window);
  AppUpdateThread(&window, 0, std::move(env));
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !window.isVisible(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(question.contains(QStringLiteral("Everything new")));
  EXPECT_EQ(ReadAll(scripts_.filePath(QStringLiteral("args"))).trimmed().toStdString(),
            GetInstallFolder() + "ravik_127.0.0.1_all.deb");
  EXPECT_EQ(ReadAll(scripts_.filePath(QStringLiteral("unpacked/usr/share/ravik/upgraded.txt"))), "127.0.0.1\n");
  sim_->Control("/control/cloud/app", [] {
    Json::Value reset;
    reset["reset"] = true;
    return reset;
  }());
}

TEST(InstallCommandWords, SplitsWithoutAShellAndPlacesTheFile) {
  const QString file = QStringLiteral("/home/a b/Install/Ravik;rm -rf ~.deb");
  struct Case {
    const char* name;
    QString command;
    QStringList words;
  } cases[] = {
      {"default", QStringLiteral("pkexec apt-get install -y --allow-downgrades <file>"),
       {"pkexec", "apt-get", "install", "-y", "--allow-downgrades", file}},
      {"no placeholder: the file goes last", QStringLiteral("/opt/install.sh --quiet"),
       {"/opt/install.sh", "--quiet", file}},
      {"inside a word", QStringLiteral("tool --package=<file>"), {"tool", "--package=" + file}},
      {"quoted words", QStringLiteral("\"/opt/my tools/inst\" \"a b\" <file>"), {"/opt/my tools/inst", "a b", file}},
      {"nothing", QStringLiteral("   "), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InstallCommandWords(c.command, file), c.words);
  }
}

TEST(InstallCommandError, ReadsTheEndOfTheCommand) {
  EXPECT_EQ(InstallCommandError("pkexec", QProcess::NormalExit, 0), 0);
  EXPECT_EQ(InstallCommandError("/usr/bin/pkexec", QProcess::NormalExit, 126), kElevationRefused);
  EXPECT_EQ(InstallCommandError("pkexec", QProcess::NormalExit, 127), kElevationRefused);
  EXPECT_EQ(InstallCommandError("pkexec", QProcess::NormalExit, 100), 100);  // apt-get's own failure
  EXPECT_EQ(InstallCommandError("/usr/local/bin/installer", QProcess::NormalExit, 126), 126);
}

}  // namespace
