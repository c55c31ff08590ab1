// The ravik executable as a user starts it: real processes, a private HOME.
#include "platform/AppIdentity.h"
#include "platform/DeploymentSettings.h"
#include "platform/SingleInstance.h"
#include "store/CameraDB.h"
#include "store/CppSQLite3DB.h"
#include "strings/StringTable.h"
#include "util/Versions.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 120000;  // a loaded two-core machine starts Qt slowly

std::string Home() { return std::getenv("HOME"); }

// Each process gets its own data, pictures and videos folders below HOME but
// shares the runtime folder, where the single-instance lock lives.
QProcessEnvironment EnvironmentFor(const std::string& name, const char* lang = "en_US.UTF-8") {
  // LC_ALL and LC_MESSAGES are removed because POSIX lets them override LANG, so lang alone picks
  // the UI language. The offscreen platform lets Qt start without a display.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const std::string base = Home() + "/" + name;
  environment.insert("XDG_DATA_HOME", QString::fromStdString(base + "/share"));
  environment.insert("XDG_PICTURES_DIR", QString::fromStdString(base + "/Pictures"));
  environment.insert("XDG_VIDEOS_DIR", QString::fromStdString(base + "/Videos"));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.remove("LC_ALL");
  environment.remove("LC_MESSAGES");
  environment.insert("LANG", lang);
  return environment;
}

struct Finished {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// exitCode stays -1 when the process does not exit normally or times out; a timed-out process is
// killed and its output dropped. Both streams are read only after the process ends.
Finished RunToEnd(const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QString::fromLocal8Bit(std::getenv("RAVIK_BINARY")), arguments);
  Finished result;
  if (!process.waitForFinished(kTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput().toStdString();
  result.err = process.readAllStandardError().toStdString();
  return result;
}

TEST(RavikProcess, VersionAndHelpAnswerWithoutStarting) {
  const Finished version = RunToEnd({"--version"}, EnvironmentFor("version"));
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "Ravik " + GetFileVersionText() + "\n");

  const Finished help = RunToEnd({"--help"}, EnvironmentFor("help"));
  EXPECT_EQ(help.exitCode, 0);
  for (const auto& key : DeploymentSettings::Keys()) EXPECT_NE(help.out.find(key.variable), std::string::npos) << key.variable;
  EXPECT_NE(help.out.find("--version"), std::string::npos);
  // --version runs in its own environment, so any folder under version/ could only have been made
  // by that run.
  EXPECT_FALSE(fs::exists(Home() + "/version/share/Ravik")) << "--version must not create any folder";
}

// The first copy runs on; copies started meanwhile show the message in the
// user's language and end with status 0 before creating anything.
TEST(RavikProcess, SecondCopyShowsItsMessageAndEndsWhileTheFirstRuns) {
  // The stale file is placed in the Install folder before start-up, so the check near the end can
  // confirm that start-up removes it.
  fs::remove_all(Home() + "/first");
  const std::string staleInstall = Home() + "/first/share/Ravik/Install/old.run";
  fs::create_directories(fs::path(staleInstall).parent_path());
  std::ofstream(staleInstall) << "left from an earlier download";

  QProcess first;
  first.setProcessEnvironment(EnvironmentFor("first"));
  first.start(QString::fromLocal8Bit(std::getenv("RAVIK_BINARY")), {});
  ASSERT_TRUE(first.waitForStarted(kTimeoutMs));
  // The first copy counts as started once a probe guard cannot take the single-instance lock. Each
  // probe drops its guard when the lambda returns.
  ASSERT_TRUE(WaitUntil([] {
    SingleInstanceGuard probe(appName);
    return !probe.TryAcquire();
  }, std::chrono::milliseconds(kTimeoutMs), 50ms));
  // The existence of the database and the Videos folder marks the end of start-up before any
  // second copy is tried.
  ASSERT_TRUE(WaitUntil([&] {
    return fs::exists(Home() + "/first/share/Ravik/Camera.db") && fs::exists(Home() + "/first/Videos/Ravik");
  }, std::chrono::milliseconds(kTimeoutMs), 50ms));

  const struct {
    const char* lang;
    UiLanguage language;
  } copies[] = {{"en_US.UTF-8", UiLanguage::English}, {"zh_CN.UTF-8", UiLanguage::Chinese}};
  for (const auto& copy : copies) {
    SCOPED_TRACE(copy.lang);
    // The second folder is cleared each round, so the existence check sees only this run's
    // effects.
    fs::remove_all(Home() + "/second");
    const Finished second = RunToEnd({}, EnvironmentFor("second", copy.lang));
    EXPECT_EQ(second.exitCode, 0);
    // The expected standard-error text is two string-table entries in the copy's language, joined
    // and followed by a newline.
    const std::string message = LoadText(copy.language, 57344) + LoadText(copy.language, 280);
    EXPECT_NE(second.err.find(message + "\n"), std::string::npos) << second.err;
    EXPECT_FALSE(fs::exists(Home() + "/second/share/Ravik")) << "no database, no log";
  }
  // The first copy must still be running after both later starts.
  EXPECT_EQ(first.state(), QProcess::Running);

  EXPECT_TRUE(fs::exists(Home() + "/first/Pictures/Ravik"));
  EXPECT_TRUE(fs::exists(Home() + "/first/Videos/Ravik"));
  EXPECT_FALSE(fs::exists(staleInstall)) << "earlier downloads are removed at start-up";

  // A plain SIGTERM rather than QProcess::kill, so the test checks the orderly quit path and its
  // exit code 0.
  kill(static_cast<pid_t>(first.processId()), SIGTERM);
  ASSERT_TRUE(first.waitForFinished(kTimeoutMs));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << "SIGTERM quits in order";
  EXPECT_EQ(first.exitCode(), 0);

  // A further --version run after the first copy has ended still exits with 0.
  const Finished afterwards = RunToEnd({"--version"}, EnvironmentFor("second"));
  EXPECT_EQ(afterwards.exitCode, 0);
  // With the first copy gone, a fresh guard must be able to take the lock.
  SingleInstanceGuard free(appName);
  EXPECT_TRUE(free.TryAcquire()) << "the lock goes with the first copy";
}

// appSetting names folders of the user's own: start-up leaves the default
// picture and video folders alone.
TEST(RavikProcess, FoldersNamedInAppSettingLeaveTheDefaultsUncreated) {
  const std::string base = Home() + "/ownfolders";
  fs::remove_all(base);
  const std::string data = base + "/share/Ravik/";
  fs::create_directories(data);
  {
    CCameraDB db(data + "Camera.db");
    // appSetting points the picture and video folders at base/mine/, away from the default folders
    // checked at the end.
    ASSERT_TRUE(db.SaveAppSetting(1, 5, 0, base + "/mine/pictures/", base + "/mine/videos/"));
    // Start-up empties the pending commands right before it reads appSetting.
    ASSERT_TRUE(db.AddIOSendInfo("UID", 1, 0, 8, 0));
  }
  QProcess ravik;
  ravik.setProcessEnvironment(EnvironmentFor("ownfolders"));
  ravik.start(QString::fromLocal8Bit(std::getenv("RAVIK_BINARY")), {});
  ASSERT_TRUE(ravik.waitForStarted(kTimeoutMs));
  // Start-up counts as done once IOSendInfo is empty. An open or query that throws while the
  // program holds the database counts as not yet.
  const bool started = WaitUntil([&] {
    try {
      CppSQLite3DB probe;
      probe.open((data + "Camera.db").c_str());
      return probe.execQuery("SELECT count(*) FROM IOSendInfo").getIntField(0) == 0;
    } catch (...) {
      return false;
    }
  }, std::chrono::milliseconds(kTimeoutMs), 50ms);
  // A quit signal is kept until start-up is through, so the settings are read.
  kill(static_cast<pid_t>(ravik.processId()), SIGTERM);
  ASSERT_TRUE(ravik.waitForFinished(kTimeoutMs));
  // Checked only after the process has been signalled and has finished, so a failed wait still
  // leaves no process running.
  ASSERT_TRUE(started);
  EXPECT_FALSE(fs::exists(base + "/Pictures/Ravik"));
  EXPECT_FALSE(fs::exists(base + "/Videos/Ravik"));
}

}  // namespace
