// ravik-cam discover in the private network: the cameras it lists, and its
// exit status for a failed search and for wrong use.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cstdlib>

#include "DiscoveryDevices.h"

namespace {

// exitCode stays -1 for a timeout or a crash, which no case expects.
struct CamRun {
  int exitCode = -1;
  std::string out;
};

// The binary comes from RAVIK_CAM_BIN. After 30 s the process is killed and waited on for up to 5
// s, then the default CamRun is returned.
CamRun RunCam(const QStringList& args) {
  QProcess cam;
  cam.start(QString::fromLocal8Bit(std::getenv("RAVIK_CAM_BIN")), args);
  if (!cam.waitForFinished(30000)) {
    cam.kill();
    cam.waitForFinished(5000);
    return {};
  }
  // An exit code counts only on a normal exit; a crash reports -1.
  return {cam.exitStatus() == QProcess::NormalExit ? cam.exitCode() : -1, cam.readAllStandardOutput().toStdString()};
}

// This builds the tab-separated line camera i should produce: the sender address, the device URL
// with that camera's port, the maker, and the model NS-i.
std::string Line(const netns_test::DiscoveryDevices& devices, int i) {
  return "127.0.0.1\thttp://127.0.0.1:" + std::to_string(devices.ports()[static_cast<size_t>(i)]) +
         "/onvif/device_service\tNetns Cameras\tNS-" + std::to_string(i) + "\n";
}

TEST(CamDiscover, ListsTheCamerasASearchFinds) {
  netns_test::DeviceOptions options;
  // One printer is added so each case can check that non-cameras never appear in the output.
  options.cameras = 3;
  options.printers = 1;
  netns_test::DiscoveryDevices devices(options);
  ASSERT_TRUE(devices.ready());
  struct Case {
    QStringList args;
    int exitCode;
    std::vector<std::string> lines;  // expected in the output
  };
  auto line = [&](int i) { return Line(devices, i); };
  // Exit 0 is a found list and 1 is a failed search, as on an unknown interface. Exit 2 is wrong
  // use: port 0, a non-numeric window, or an extra argument.
  const Case cases[] = {
      {{"discover", "1.5"}, 0, {line(0), line(1), line(2), "3 cameras found\n"}},
      {{"--interface", "lo", "discover"}, 0, {"3 cameras found\n"}},
      {{"discover", "1", "--interface", "no-such-interface"}, 1, {}},
      {{"discover", "--address", "127.0.0.1:0"}, 2, {}},
      {{"discover", "soon"}, 2, {}},
      {{"discover", "1", "2"}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CamRun run = RunCam(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    // Only the presence of each expected substring is checked, not order or exclusivity.
    for (const std::string& expected : c.lines) EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Printer"), std::string::npos);
  }
}

// The simulator's cameras on a discovery port of their own, typed with it.
TEST(CamDiscover, AsksATypedAddress) {
  netns_test::DeviceOptions options;
  options.simulator = true;
  options.multicast = false;
  options.cameras = 2;
  netns_test::DiscoveryDevices devices(options);
  ASSERT_TRUE(devices.ready());
  // With multicast off, the simulator answers only on its own UDP port, so the address must carry
  // that port.
  const CamRun run = RunCam({"discover", "1", "--address", "127.0.0.1:" + QString::number(devices.discoveryPort())});
  EXPECT_EQ(run.exitCode, 0);
  for (int port : devices.ports()) {
    const std::string line =
        "127.0.0.1\thttp://127.0.0.1:" + std::to_string(port) + "/onvif/device_service\tRavik Sim\tRS-100\n";
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
  }
  // The leading newline anchors the count at a line start, so text such as "12 cameras found"
  // would not match.
  EXPECT_NE(run.out.find("\n2 cameras found\n"), std::string::npos) << run.out;
}

}  // namespace
