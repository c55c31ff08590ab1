// The real ravik signing in against a real ravik-sim: automatically with a
// remembered account under an X server, through the login dialog otherwise,
// and the rebuilding of an outdated Camera.db on the way.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/RavikSimProcess.h"
#include "support/WaitUntil.h"
#include "support/XvfbServer.h"
#include "store/CameraDB.h"
#include "store/CppSQLite3DB.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 180000;  // Qt, the simulator and Xvfb on a loaded two-core machine
constexpr char kUser[] = "viewer@ravik.test";
constexpr char kPassword[] = "viewer-pass1";

Json::Value World() {
  const Json::Value camera = TinySimCamera("RVKP-000001-AAA", "Hall", "cam-pass", 8);
  Json::Value account;
  account["user"] = kUser;
  account["password"] = kPassword;
  account["cameras"].append(camera);
  Json::Value world;
  world["accounts"].append(account);
  return world;
}

SimProcess& Sim() {
  static SimProcess sim(World());
  return sim;
}

std::string Home() { return std::getenv("HOME"); }
std::string DataFolder(const std::string& name) { return Home() + "/" + name + "/share/Ravik/"; }

// Own data and media folders per run, the simulator as the cloud, and no
// desktop secret store (the remembered password stays in Camera.db).
QProcessEnvironment EnvironmentFor(const std::string& name) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const std::string base = Home() + "/" + name;
  environment.insert("XDG_DATA_HOME", QString::fromStdString(base + "/share"));
  environment.insert("XDG_PICTURES_DIR", QString::fromStdString(base + "/Pictures"));
  environment.insert("XDG_VIDEOS_DIR", QString::fromStdString(base + "/Videos"));
  environment.insert("LANG", "en_US.UTF-8");
  environment.remove("LC_ALL");
  environment.remove("LC_MESSAGES");
  environment.remove("DBUS_SESSION_BUS_ADDRESS");
  environment.insert("RAVIK_CLOUD_HOST", "localhost");
  environment.insert("RAVIK_CLOUD_PORT", QString::number(Sim().CloudPort()));
  environment.insert("RAVIK_UPDATE_HOST", "localhost");
  environment.insert("RAVIK_UPDATE_PORT", QString::number(Sim().CloudPort()));
  environment.insert("RAVIK_INSTALLER_PORT", QString::number(Sim().DownloadPort()));
  environment.insert("RAVIK_CA_FILE", QString::fromStdString(Sim().CaFile()));
  return environment;
}

void RememberAccount(const std::string& name, const std::string& password) {
  fs::remove_all(Home() + "/" + name);
  fs::create_directories(DataFolder(name));
  CCameraDB db(DataFolder(name) + "Camera.db");
  ASSERT_TRUE(db.SaveUserInfo(kUser, password, "", 1, 1));
}

// Every log line ravik wrote below its data folder.
std::string LogText(const std::string& name) {
  std::string text;
  const fs::path root = DataFolder(name) + "Log";
  if (!fs::exists(root)) return text;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
    std::ifstream file(entry.path());
    text.append((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  return text;
}

// Runs ravik under a private Xvfb together with a watcher script that reports,
// once a second, every viewable top-level window called "Ravik" as
// "window <id> <width>x<height> <_NET_WM_STATE>", and runs `then` (a shell
// snippet that sees $win, $w, $h) once such a window exists.
struct XRun {
  int exitCode = -1;
  std::string out;
};

XRun RunUnderXvfb(const QProcessEnvironment& environment, const std::string& then) {
  const std::string script = R"SH(
ravik="$1"
"$ravik" >"$RAVIK_XRUN_LOG" 2>&1 & pid=$!
screen=$(xwininfo -root | sed -n 's/.*Width: *//p')x$(xwininfo -root | sed -n 's/.*Height: *//p')
echo "screen $screen"
done_then=0
for i in $(seq 1 1800); do
  kill -0 $pid 2>/dev/null || break
  for win in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Ravik".*/\1/p'); do
    info=$(xwininfo -id $win 2>/dev/null)
    echo "$info" | grep -q IsViewable || continue
    w=$(echo "$info" | sed -n 's/.*Width: *//p'); h=$(echo "$info" | sed -n 's/.*Height: *//p')
    echo "window $win ${w}x${h} $(xprop -id $win _NET_WM_STATE 2>/dev/null | tr -d '\n')"
    if [ $done_then = 0 ]; then done_then=1; sleep 1; )SH" + then + R"SH(
    fi
  done
  sleep 0.2
done
wait $pid; echo "exit $?"
)SH";
  QProcessEnvironment env = environment;
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("RAVIK_XRUN_LOG", QString::fromStdString(Home() + "/xrun-ravik.log"));
  XRun run;
  // The X server picks a free display itself, so programs started at the
  // same moment never meet on one display.
  const XvfbServer x;
  if (!x.Running()) {
    run.out = "no X server: " + x.Error();
    return run;
  }
  env.insert("DISPLAY", QString::fromStdString(x.Display()));
  QProcess process;
  process.setProcessEnvironment(env);
  process.start("/bin/sh", {"-c", QString::fromStdString(script), "watch",
                            QString::fromLocal8Bit(std::getenv("RAVIK_BINARY"))});
  if (!process.waitForFinished(kTimeoutMs * 2)) {
    process.kill();
    process.waitForFinished();
  }
  run.out = process.readAllStandardOutput().toStdString() + process.readAllStandardError().toStdString();
  // ravik's own words, so that a failure explains itself.
  std::ifstream ravikOutput(Home() + "/xrun-ravik.log");
  run.out += "--- ravik output:\n" + std::string((std::istreambuf_iterator<char>(ravikOutput)),
                                                std::istreambuf_iterator<char>());
  std::smatch match;
  if (std::regex_search(run.out, match, std::regex(R"(exit (\d+))"))) run.exitCode = std::stoi(match[1]);
  std::printf("%s", run.out.c_str());  // what the watcher saw, for the test log
  return run;
}

bool HaveXTools(bool withPointer = false) {
  if (!XvfbServer::Available()) return false;
  for (const char* tool : {"xwininfo", "xprop", withPointer ? "xdotool" : "xprop"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
  }
  return true;
}

class RavikSignInProcess : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Sim().Running()) << Sim().Error(); }
};

TEST_F(RavikSignInProcess, RememberedAccountOpensAMaximisedMainWindowUnderX) {
  if (!HaveXTools()) GTEST_SKIP() << "Xvfb, xwininfo or xprop missing";
  RememberAccount("xauto", kPassword);
  const XRun run = RunUnderXvfb(EnvironmentFor("xauto"), "kill -TERM $pid;");
  SCOPED_TRACE(run.out);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(LogText("xauto").find(std::string("User:") + kUser + " StateCode:0"), std::string::npos)
      << LogText("xauto");
  EXPECT_EQ(LogText("xauto").find(kPassword), std::string::npos);

  std::smatch screen;
  ASSERT_TRUE(std::regex_search(run.out, screen, std::regex(R"(screen (\d+)x(\d+))")));
  std::smatch window;
  ASSERT_TRUE(std::regex_search(run.out, window, std::regex(R"(window \S+ (\d+)x(\d+) ([^\n]*))")));
  // Without a window manager nothing resizes the window; the state it asked for is maximised.
  EXPECT_NE(window[3].str().find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos);
  EXPECT_NE(window[3].str().find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos);
}

TEST_F(RavikSignInProcess, ClosingTheLoginDialogEndsBeforeAnyMainWindow) {
  if (!HaveXTools(true)) GTEST_SKIP() << "Xvfb, xwininfo, xprop or xdotool missing";
  RememberAccount("xclose", "wrong-pass1");  // the automatic sign-in is refused
  const XRun run = RunUnderXvfb(
      EnvironmentFor("xclose"),
      "xdotool mousemove --window $win $((w - 20)) 10 click 1;");
  SCOPED_TRACE(run.out);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(LogText("xclose").find(std::string("User:") + kUser + " StateCode:204"), std::string::npos);
  std::smatch window;
  ASSERT_TRUE(std::regex_search(run.out, window, std::regex(R"(window \S+ (\d+)x(\d+))")));
  // Every "Ravik" window seen was the 380 × 280 dialog.
  std::string rest = run.out;
  while (std::regex_search(rest, window, std::regex(R"(window \S+ (\d+)x(\d+))"))) {
    EXPECT_EQ(window[1].str() + "x" + window[2].str(), "380x280");
    rest = window.suffix();
  }
}

TEST_F(RavikSignInProcess, OutdatedCameraDbIsRebuiltAtStart) {
  const std::string name = "outdated";
  fs::remove_all(Home() + "/" + name);
  fs::create_directories(DataFolder(name));
  const std::string path = DataFolder(name) + "Camera.db";
  {
    CppSQLite3DB old;
    old.open(path.c_str());
    old.execQuery("CREATE TABLE IOSendInfo (uid TEXT, type INTEGER, time INTEGER, timeout INTEGER)");
    old.execQuery("CREATE TABLE userInfo (userName TEXT, userPassword TEXT, userSavePwd TEXT, "
                "savePwdFlag INTEGER, autoLogin INTEGER)");
    old.execQuery("INSERT INTO userInfo VALUES ('old@ravik.test', '', '', 1, 1)");
  }
  QProcess ravik;
  QProcessEnvironment environment = EnvironmentFor(name);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  ravik.setProcessEnvironment(environment);
  ravik.start(QString::fromLocal8Bit(std::getenv("RAVIK_BINARY")), {});
  ASSERT_TRUE(ravik.waitForStarted(kTimeoutMs));
  // The rebuilt file exists once the login dialog waits for the user.
  const bool rebuilt = WaitUntil(
      [&] {
        try {
          return CCameraDB(path).HasColumn("IOSendInfo", "pObj");
        } catch (...) {
          return false;
        }
      },
      std::chrono::milliseconds(kTimeoutMs), 200ms);
  kill(static_cast<pid_t>(ravik.processId()), SIGTERM);
  ASSERT_TRUE(ravik.waitForFinished(kTimeoutMs));
  ASSERT_TRUE(rebuilt);
  CCameraDB db(path);
  std::string user = "none";
  db.ReadUserInfo(&user, nullptr, nullptr, nullptr);
  EXPECT_EQ(user, "none") << "the outdated file's account is gone with it";
  EXPECT_EQ(db.GetAutoHideToolTime(), 5);
}

}  // namespace
