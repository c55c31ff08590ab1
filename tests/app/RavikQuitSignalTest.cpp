// The real ravik under a private X server ends on one SIGTERM whatever is on
// screen, a message box over the login dialog included.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "store/CameraDB.h"
#include "support/XvfbServer.h"
#include "support/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kAppearLimit = 180s;  // Qt and Xvfb on a loaded two-core machine
// Ample for an orderly shutdown, far below "never": before the fix one
// SIGTERM only closed the box and the process stayed.
constexpr int kQuitLimitMs = 30000;

// A loopback port nobody listens on (bound once, then released).
int UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

class RavikQuitSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"xdotool"}) {
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        GTEST_SKIP() << tool << " missing";
    }
    if (!XvfbServer::Available()) GTEST_SKIP() << "Xvfb missing";
    x_ = std::make_unique<XvfbServer>();
    ASSERT_TRUE(x_->Running()) << x_->Error();
  }

  // xdotool on the private display; its standard output.
  std::string XDo(const QStringList& arguments) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(x_->Display()));
    process.setProcessEnvironment(environment);
    process.start("xdotool", arguments);
    process.waitForFinished(30000);
    return process.readAllStandardOutput().toStdString();
  }

  // The visible top-level windows titled "Ravik" (the dialog and the box).
  std::vector<std::string> RavikWindows() const {
    std::vector<std::string> ids;
    std::istringstream lines(XDo({"search", "--onlyvisible", "--name", "^Ravik$"}));
    for (std::string id; std::getline(lines, id);)
      if (!id.empty()) ids.push_back(id);
    return ids;
  }

  std::unique_ptr<XvfbServer> x_;
};

TEST_F(RavikQuitSignal, OneSigtermEndsTheProcessWithAMessageBoxOverTheLoginDialog) {
  // A remembered account without automatic sign-in: the dialog opens filled
  // in, and its sign-in meets a cloud nobody serves ("Network Anomaly").
  const fs::path base = fs::path(std::getenv("HOME")) / "quitbox";
  fs::remove_all(base);
  fs::create_directories(base / "share/Ravik");
  {
    CCameraDB db((base / "share/Ravik/Camera.db").string());
    ASSERT_TRUE(db.SaveUserInfo("viewer@ravik.test", "viewer-pass1", "", 1, 0));
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", QString::fromStdString(x_->Display()));
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("XDG_DATA_HOME", QString::fromStdString((base / "share").string()));
  environment.insert("LANG", "en_US.UTF-8");
  environment.remove("LC_ALL");
  environment.remove("LC_MESSAGES");
  environment.remove("DBUS_SESSION_BUS_ADDRESS");
  environment.insert("RAVIK_CLOUD_HOST", "127.0.0.1");
  environment.insert("RAVIK_CLOUD_PORT", QString::number(UnusedPort()));

  QProcess ravik;
  ravik.setProcessEnvironment(environment);
  ravik.setProcessChannelMode(QProcess::MergedChannels);
  ravik.start(QString::fromLocal8Bit(std::getenv("RAVIK_BINARY")), {});
  ASSERT_TRUE(ravik.waitForStarted());
  auto output = [&] {
    ravik.waitForReadyRead(0);
    return ravik.readAll().toStdString();
  };
  std::string said;

  ASSERT_TRUE(WaitUntil([&] { return RavikWindows().size() == 1; }, kAppearLimit, 200ms)) << output();
  const std::string dialog = RavikWindows().front();
  // The "Sign In" button, bottom right of the 380 × 280 dialog.
  XDo({"mousemove", "--window", QString::fromStdString(dialog), "342", "262", "click", "1"});
  ASSERT_TRUE(WaitUntil([&] { return RavikWindows().size() == 2; }, kAppearLimit, 200ms))
      << "no message box over the dialog\n" << output();

  ::kill(static_cast<pid_t>(ravik.processId()), SIGTERM);
  const bool ended = ravik.waitForFinished(kQuitLimitMs);
  said = output();
  if (!ended) {
    ravik.kill();
    ravik.waitForFinished();
  }
  ASSERT_TRUE(ended) << "still running after one SIGTERM\n" << said;
  EXPECT_EQ(ravik.exitStatus(), QProcess::NormalExit) << said;
  EXPECT_EQ(ravik.exitCode(), 0) << said;
}

}  // namespace
