/*
 * Runs one simulated camera side for the whole test program as a googletest global environment. It
 * parses a fixed world of three cameras, starts the side and serves the side's control routes over
 * HTTP on a loopback port from a background thread. Server() gives the address of the side's link
 * port, and Control() sends one request to the control server and returns its parsed JSON body.
 * Teardown stops the HTTP server before it destroys the camera side, so both helpers hold only
 * between SetUp and TearDown.
 */
#include "LinkSessionFixture.h"

extern "C" {
#include <libavutil/log.h>
}

#include <memory>

#include "CameraSide.h"

namespace {

// The three cameras differ in picture size, fps, session limit, status interval and whether they
// are online.
const char* kWorld = R"({
  "accounts": [{
    "user": "a@b.test", "password": "x",
    "cameras": [
      {"uid": "CAM-HD", "deviceName": "Hall", "devicePass": "hall-pass", "deviceType": 8, "isShare": 0,
       "loopSeconds": 1, "battery": 77, "signal": 64, "networkType": 2, "firmwareValue": 4660,
       "toneHz": 1000},
      {"uid": "CAM-SMALL", "deviceName": "Shed", "devicePass": "shed-pass", "deviceType": 8, "isShare": 0,
       "hdSize": [320, 180], "sdSize": [160, 90], "videoFps": 10, "loopSeconds": 1, "maxSessions": 1,
       "statusIntervalMs": 500},
      {"uid": "CAM-OFF", "deviceName": "Off", "devicePass": "off-pass", "deviceType": 8, "isShare": 0,
       "hdSize": [320, 180], "sdSize": [160, 90], "videoFps": 10, "loopSeconds": 1, "online": false}
    ]
  }]
})";

class SimCameras : public ::testing::Environment {
 public:
  void SetUp() override {
    av_log_set_level(AV_LOG_ERROR);
    Json::Value world;
    Json::Reader().parse(kWorld, world);
    std::string error;
    side = SimCameraSide::Start(world, 0, std::string(), &error);
    // If the start fails, the assertion returns from SetUp before any route or thread exists.
    ASSERT_TRUE(side) << error;
    side->RegisterControlRoutes(control);
    // Binding to any port lets the system choose a free one, which the helpers then read from
    // controlPort.
    controlPort = control.bind_to_any_port("127.0.0.1");
    // Bound already: requests wait in the backlog until the loop runs.
    controlThread = std::thread([] { control.listen_after_bind(); });
  }
  void TearDown() override {
    // The routes point into the camera side: stop serving them first.
    control.stop();
    if (controlThread.joinable()) controlThread.join();
    side.reset();
  }
  static inline std::unique_ptr<SimCameraSide> side;
  static inline httplib::Server control;
  static inline int controlPort = 0;
  static inline std::thread controlThread;
};
// Registration runs during static initialization, and googletest takes ownership of the
// environment it is given.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new SimCameras);

}  // namespace

std::string Server() { return "127.0.0.1:" + std::to_string(SimCameras::side->LinkPort()); }
int ControlPort() { return SimCameras::controlPort; }

Json::Value Control(const std::string& method, const std::string& path) {
  httplib::Client client("127.0.0.1", SimCameras::controlPort);
  // Any method other than GET or DELETE is sent as a POST.
  auto res = method == "GET"      ? client.Get(path)
             : method == "DELETE" ? client.Delete(path)
                                  : client.Post(path);
  Json::Value body;
  // When no response arrives, the body stays null and the expectation below records the failure.
  if (res) Json::Reader().parse(res->body, body);
  EXPECT_TRUE(res && res->status == 200) << method << " " << path;
  return body;
}
