// ravik-cam onvif and ptz against a small camera on loopback: what it
// prints of a camera hours off, a wrong password, a camera that cannot
// move, and wrong use.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cstdlib>

#include "onvif/FakeOnvifCamera.h"

namespace {

using namespace std::chrono_literals;

// err is kept as well, because failures and usage errors are checked on standard error.
struct CamRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// This is the same bounded run as in the discover tests; a timeout or crash gives exitCode -1 and
// empty output.
CamRun RunCam(const QStringList& args) {
  QProcess cam;
  cam.start(QString::fromLocal8Bit(std::getenv("RAVIK_CAM_BIN")), args);
  if (!cam.waitForFinished(30000)) {
    cam.kill();
    cam.waitForFinished(5000);
    return {};
  }
  return {cam.exitStatus() == QProcess::NormalExit ? cam.exitCode() : -1, cam.readAllStandardOutput().toStdString(),
          cam.readAllStandardError().toStdString()};
}

TEST(CamOnvif, PrintsWhatTheCameraOffers) {
  // The fake camera's clock runs 5 hours ahead, which the printed offset must reflect.
  onvif_test::FakeOnvifCamera camera({.clockOffset = std::chrono::hours(5)});
  const QString url = QString::fromStdString(camera.DeviceUrl());
  const CamRun run = RunCam({"--user", "admin", "--password", "secret", "onvif", url});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The snapshot entry is checked only by its prefix.
  for (const std::string expected :
       {"manufacturer: Loopback\n", "model: LB-1\n", "firmware: 1.2.3\n",
        "profile main \"Main\": H265 1920x1080, main stream\n", "profile sub \"Sub\": H264 640x360, sub stream\n",
        "main stream: rtsp://127.0.0.1:8554/main\n", "sub stream: rtsp://127.0.0.1:8554/sub\n", "snapshot: http"}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << " in\n" << run.out;
  }
  const size_t offset = run.out.find("clock offset: ");
  ASSERT_NE(offset, std::string::npos);
  // Skipping the 14 characters of "clock offset: " leaves the number, which stod reads. 5 h is
  // 18000 s, and a 3 s tolerance covers the run time.
  EXPECT_NEAR(std::stod(run.out.substr(offset + 14)), 5 * 3600, 3) << "seconds, the camera ahead";
  // The password must never be echoed to standard output.
  EXPECT_EQ(run.out.find("secret"), std::string::npos);
}

TEST(CamOnvif, FailuresAndWrongUse) {
  onvif_test::FakeOnvifCamera camera({});
  const QString url = QString::fromStdString(camera.DeviceUrl());
  struct Case {
    QStringList args;
    int exitCode;
    std::string err;
  };
  // Run-time failures exit 1; wrong arguments exit 2 with "usage" on standard error.
  const Case cases[] = {
      {{"--user", "admin", "--password", "wrong", "onvif", url}, 1, "wrong user name or password"},
      {{"--user", "admin", "--password", "secret", "ptz", url, "home"}, 1, "no PTZ profile"},
      {{"--user", "admin", "--password", "secret", "ptz", url, "move", "0.5", "0", "0", "1"}, 1, "no PTZ profile"},
      {{"--user", "admin", "--password", "secret", "onvif", "http://127.0.0.1:1/onvif/device_service"}, 1, ""},
      {{"onvif"}, 2, "usage"},
      {{"ptz", url, "move", "2", "0", "0", "1"}, 2, "usage"},  // a speed beyond the fastest
      {{"ptz", url, "move", "0.5", "0", "0"}, 2, "usage"},
      {{"ptz", url, "preset"}, 2, "usage"},
      {{"ptz", url, "spin"}, 2, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CamRun run = RunCam(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

}  // namespace
