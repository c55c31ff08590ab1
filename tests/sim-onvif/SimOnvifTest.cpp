// ravik-sim's ONVIF cameras against Ravik's own ONVIF client: a real
// simulator on free loopback ports, its cameras signed in to, probed,
// played, moved and faulted through the control endpoint.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <memory>
#include <optional>

#include "StreamProbe.h"
#include "onvif/DeviceProbe.h"
#include "onvif/DeviceRequests.h"
#include "onvif/OnvifClient.h"
#include "onvif/PtzReplies.h"
#include "onvif/PtzRequests.h"
#include "onvif/UnicastDiscovery.h"
#include "support/QtCoreTestEnvironment.h"
#include "support/QtWaitUntil.h"
#include "support/RavikSimProcess.h"

namespace {

using namespace std::chrono_literals;
using onvif::CallError;
using onvif::CallResult;

// Starts one simulator process for the whole suite, with three ONVIF cameras that differ in how
// they check credentials, and talks to it two ways: through Ravik's ONVIF client, as a camera user
// would, and through the simulator's control routes, which list cameras, inject faults, count
// requests per operation and report PTZ state. SetUp clears every camera's faults and counters, so
// each test counts from zero. Client calls are asynchronous and are awaited by pumping Qt events,
// which needs the Qt environment registered here at static initialisation, before any test runs.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtCoreTestEnvironment("sim_onvif_tests"));

struct SimCamera {
  const char* name;
  const char* auth;
  const char* password;
  bool ptz;
};
// Only the username-token camera has PTZ; the three auth values cover token only, digest only and
// both.
constexpr SimCamera kCameras[] = {
    {"tok", "usernametoken", "tok-pass1", true},
    {"dig", "digest", "dig-pass1", false},
    {"both", "both", "both-pass1", false},
};

// The account owns no cameras. A discoveryPort of 0 is replaced by a real port, which the
// discovery test reads back from the camera listing.
Json::Value World() {
  Json::Value world;
  Json::Value account;
  account["user"] = "onvif@ravik.test";
  account["password"] = "onvif-pass1";
  account["cameras"] = Json::Value(Json::arrayValue);
  world["accounts"].append(account);
  for (const SimCamera& camera : kCameras) {
    Json::Value entry;
    entry["name"] = camera.name;
    entry["auth"] = camera.auth;
    entry["user"] = "admin";
    entry["password"] = camera.password;
    entry["ptz"] = camera.ptz;
    entry["maker"] = "Loopback Optics";
    entry["model"] = std::string("LB-") + camera.name;
    entry["firmware"] = "2.1.0";
    // These sizes come back as the profile and picture widths the tests expect: 320 for main, 160
    // for sub.
    entry["mainSize"].append(320);
    entry["mainSize"].append(180);
    entry["subSize"].append(160);
    entry["subSize"].append(90);
    entry["fps"] = 10;
    world["onvifCameras"].append(entry);
  }
  world["onvif"]["discoveryPort"] = 0;
  return world;
}

class SimOnvif : public ::testing::Test {
 protected:
  // One process serves every test; SetUp checks that it is still running and prints its error if
  // not.
  static void SetUpTestSuite() { sim_ = new SimProcess(World()); }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sim_->Running()) << sim_->Error();
    for (const SimCamera& camera : kCameras) {
      // Faults and request counts are kept per camera, so both are cleared for all three cameras
      // before each test.
      sim_->Control(std::string("/control/onvif/") + camera.name + "/clear");
      sim_->Control(std::string("/control/onvif/") + camera.name + "/requests/clear");
    }
  }

  static Json::Value Describe(const std::string& name) {
    const Json::Value all = sim_->ControlGet("/control/onvif/cameras");
    for (const Json::Value& camera : all["cameras"]) {
      if (camera["name"].asString() == name) return camera;
    }
    // A missing camera fails the test and yields a null value, whose fields read as empty strings
    // or zero.
    ADD_FAILURE() << "no camera " << name;
    return {};
  }
  static void Fault(const std::string& name, const Json::Value& body) {
    // The fault route answers with the JSON string ok when it accepts the fault.
    EXPECT_EQ(sim_->Control("/control/onvif/" + name + "/fault", body), "\"ok\"");
  }
  static int Count(const std::string& name, const std::string& operation) {
    // Counts are per operation name since the last requests/clear; an operation never seen reads
    // as 0.
    return sim_->ControlGet("/control/onvif/" + name + "/requests")["operations"][operation].asInt();
  }
  static std::unique_ptr<onvif::OnvifClient> Client(const SimCamera& camera, std::string password = {}) {
    // An empty password means the camera's own, so a test passes one only to get a refusal.
    return std::make_unique<onvif::OnvifClient>(
        Describe(camera.name)["deviceUrl"].asString(),
        onvif::Credentials{"admin", password.empty() ? camera.password : password});
  }
  static onvif::DeviceProbeResult Probe(onvif::OnvifClient& client) {
    onvif::DeviceProbe probe(client);
    std::optional<onvif::DeviceProbeResult> result;
    probe.Start([&](onvif::DeviceProbeResult answer) { result = std::move(answer); });
    // Events are pumped until the callback fires. After 30 s a result marked kUnreachable is
    // returned, so the test fails on its assertions instead of reading an empty optional.
    EXPECT_TRUE(WaitUntilWithEvents([&] { return result.has_value(); }, 30s));
    onvif::DeviceProbeResult missing;
    missing.error = CallError::kUnreachable;
    return result.value_or(missing);
  }
  static CallResult Call(onvif::OnvifClient& client, const onvif::SoapRequest& request) {
    std::optional<CallResult> result;
    client.Call(request, [&](CallResult answer) { result = std::move(answer); });
    // The same wait as in Probe, for a single SOAP call.
    EXPECT_TRUE(WaitUntilWithEvents([&] { return result.has_value(); }, 30s));
    CallResult missing;
    missing.error = CallError::kUnreachable;
    return result.value_or(missing);
  }

  static SimProcess* sim_;
};
SimProcess* SimOnvif::sim_ = nullptr;

TEST_F(SimOnvif, EveryCameraTellsItsInformationProfilesAndStreams) {
  // The listing gives one RTSP port for all cameras; stream paths differ only by camera name.
  const int rtspPort = sim_->ControlGet("/control/onvif/cameras")["rtspPort"].asInt();
  ASSERT_GT(rtspPort, 0);
  for (const SimCamera& camera : kCameras) {
    SCOPED_TRACE(camera.name);
    auto client = Client(camera);
    const onvif::DeviceProbeResult result = Probe(*client);
    ASSERT_TRUE(result.ok()) << result.failure;
    EXPECT_EQ(result.information.manufacturer, "Loopback Optics");
    EXPECT_EQ(result.information.model, std::string("LB-") + camera.name);
    EXPECT_EQ(result.information.firmwareVersion, "2.1.0");
    ASSERT_EQ(result.profiles.size(), 2u);
    ASSERT_GE(result.streams.main, 0);
    ASSERT_GE(result.streams.sub, 0);
    // streams.main and streams.sub are indices into profiles, checked to be non-negative just
    // above.
    const onvif::MediaProfile& main = result.profiles[static_cast<size_t>(result.streams.main)];
    const onvif::MediaProfile& sub = result.profiles[static_cast<size_t>(result.streams.sub)];
    EXPECT_EQ(main.width, 320);
    EXPECT_EQ(sub.width, 160);
    EXPECT_EQ(main.HasPtz(), camera.ptz);
    const std::string streams = "rtsp://127.0.0.1:" + std::to_string(rtspPort) + "/" + camera.name + "/";
    EXPECT_EQ(result.mainStreamUri, streams + "main");
    EXPECT_EQ(result.subStreamUri, streams + "sub");
    EXPECT_NE(result.snapshotUri.find("/snapshot/main.jpg"), std::string::npos);
    // A camera without PTZ reports no PTZ service address.
    EXPECT_EQ(result.services.ptz.empty(), !camera.ptz);
  }
}

TEST_F(SimOnvif, CameraHoursOffSignsInOnTheFirstTry) {
  struct Case {
    const SimCamera& camera;
    int hoursOff;
  };
  // Skews of 5, -72 and 3 hours cover the token, digest and combined cameras, including a clock
  // three days behind.
  const Case cases[] = {{kCameras[0], 5}, {kCameras[0], -72}, {kCameras[1], 5}, {kCameras[2], 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.camera.name) + " " + std::to_string(c.hoursOff) + " h");
    Json::Value fault;
    fault["hoursOff"] = c.hoursOff;
    Fault(c.camera.name, fault);
    // Counters are cleared after the fault is set, so only the client's own requests are counted.
    sim_->Control(std::string("/control/onvif/") + c.camera.name + "/requests/clear");
    auto client = Client(c.camera);
    const onvif::DeviceProbeResult result = Probe(*client);
    ASSERT_TRUE(result.ok()) << result.failure;
    // The offset in seconds divided by 3600 must match the fault within 0.01 h, about 36 s.
    EXPECT_NEAR(std::chrono::duration<double>(result.clockOffset).count() / 3600, c.hoursOff, 0.01);
    // Signed right the first time: no request was refused for its time and
    // asked again (a digest camera's first answer is always its challenge).
    EXPECT_EQ(Count(c.camera.name, "GetDeviceInformation"), std::string(c.camera.auth) == "digest" ? 2 : 1);
    EXPECT_EQ(Count(c.camera.name, "GetSystemDateAndTime"), 1);
  }
}

TEST_F(SimOnvif, WrongPasswordIsTheWrongPasswordState) {
  for (const SimCamera& camera : kCameras) {
    SCOPED_TRACE(camera.name);
    auto client = Client(camera, "not-the-password");
    // Every auth kind, token, digest and both, must map a bad password to kWrongPassword rather
    // than a generic fault or timeout.
    const CallResult result = Call(*client, onvif::GetDeviceInformationRequest());
    EXPECT_EQ(result.error, CallError::kWrongPassword) << onvif::DescribeCall(result);
  }
}

TEST_F(SimOnvif, TimeFaultLastsUntilTheClientSetsTheClock) {
  const SimCamera& camera = kCameras[0];
  Json::Value fault;
  fault["hoursOff"] = 2;
  // timeFaultUntilSet keeps the 2 h skew in force until the client sets the camera's clock.
  fault["timeFaultUntilSet"] = true;
  Fault(camera.name, fault);
  auto client = Client(camera);
  const CallResult refused = Call(*client, onvif::GetDeviceInformationRequest());
  EXPECT_FALSE(refused.ok());
  // The refusal must come from the camera answering, not from a lost connection.
  EXPECT_NE(refused.error, CallError::kUnreachable);
  // The camera is set to this host's current time, after which its listed hoursOff is back near 0.
  const CallResult set = Call(*client, onvif::SetSystemDateAndTimeRequest(std::chrono::system_clock::now()));
  ASSERT_TRUE(set.ok()) << onvif::DescribeCall(set);
  EXPECT_NEAR(Describe(camera.name)["hoursOff"].asDouble(), 0, 0.01);
  const CallResult after = Call(*client, onvif::GetDeviceInformationRequest());
  EXPECT_TRUE(after.ok()) << onvif::DescribeCall(after);
}

TEST_F(SimOnvif, SlowMissingAndRebootingCameras) {
  const SimCamera& camera = kCameras[1];
  {
    SCOPED_TRACE("slow replies outlast the client's patience");
    Json::Value fault;
    // Replies delayed 3000 ms against a 500 ms client timeout must end as kTimedOut.
    fault["delayMs"] = 3000;
    Fault(camera.name, fault);
    auto client = Client(camera);
    client->SetTimeout(500ms);
    EXPECT_EQ(Call(*client, onvif::GetSystemDateAndTimeRequest()).error, CallError::kTimedOut);
    // SetUp runs only once per test, so each block clears its own fault before the next block
    // starts.
    sim_->Control(std::string("/control/onvif/") + camera.name + "/clear");
  }
  {
    SCOPED_TRACE("missing replies, then the camera answers again");
    Json::Value fault;
    fault["drop"] = 0;
    Fault(camera.name, fault);
    auto client = Client(camera);
    // The probe reads what it gets: a cut-off answer is no camera information.
    EXPECT_FALSE(Probe(*client).ok());
    // The requests did reach the camera; only their replies were unusable.
    EXPECT_GE(Count(camera.name, "GetDeviceInformation") + Count(camera.name, "GetSystemDateAndTime"), 1);
    sim_->Control(std::string("/control/onvif/") + camera.name + "/clear");
    // After the fault is cleared, the same client object probes successfully.
    EXPECT_TRUE(Probe(*client).ok());
  }
  {
    SCOPED_TRACE("a reboot: unreachable, then back");
    Json::Value reboot;
    reboot["seconds"] = 2;
    // A 2 s reboot; the listing's down flag shows when it begins and ends.
    sim_->Control(std::string("/control/onvif/") + camera.name + "/reboot", reboot);
    EXPECT_TRUE(test_support::WaitUntil([&] { return Describe(camera.name)["down"].asBool(); }));
    auto client = Client(camera);
    // A 1000 ms timeout keeps the call made while the camera is down short.
    client->SetTimeout(1000ms);
    EXPECT_FALSE(Call(*client, onvif::GetSystemDateAndTimeRequest()).ok());
    // Once the camera is back up, within 20 s, it must answer a full information request.
    EXPECT_TRUE(test_support::WaitUntil([&] { return !Describe(camera.name)["down"].asBool(); }, 20s));
    EXPECT_TRUE(Call(*client, onvif::GetDeviceInformationRequest()).ok());
  }
}

TEST_F(SimOnvif, StreamAddressesPlay) {
  // Only the first two cameras are played: main must decode 320 wide, sub 160, and the snapshot is
  // main-sized.
  for (const SimCamera& camera : {kCameras[0], kCameras[1]}) {
    for (const char* stream : {"mainStream", "subStream"}) {
      SCOPED_TRACE(std::string(camera.name) + " " + stream);
      const FirstPicture picture = ReadFirstPicture(Describe(camera.name)[stream].asString());
      ASSERT_TRUE(picture.ok) << picture.error;
      EXPECT_EQ(picture.width, std::string(stream) == "mainStream" ? 320 : 160);
    }
    SCOPED_TRACE(std::string(camera.name) + " snapshot");
    const FirstPicture snapshot = ReadFirstPicture(Describe(camera.name)["snapshot"].asString());
    ASSERT_TRUE(snapshot.ok) << snapshot.error;
    EXPECT_EQ(snapshot.width, 320);
  }
}

TEST_F(SimOnvif, PtzMovesTheCameraAndItsPictureWithOneMoveAndOneStop) {
  const SimCamera& camera = kCameras[0];
  auto client = Client(camera);
  const onvif::DeviceProbeResult probe = Probe(*client);
  ASSERT_TRUE(probe.ok()) << probe.failure;
  // PTZ requests go to the PTZ service address found by the probe.
  client->SetServiceAddresses(probe.services);
  const std::string ptzRoute = std::string("/control/onvif/") + camera.name + "/ptz";
  // Brightness of the sub stream and the snapshot at home, taken before the camera moves.
  const double homeLuma = ReadFirstPicture(probe.subStreamUri).meanLuma;
  const double homeSnapshotLuma = ReadFirstPicture(probe.snapshotUri).meanLuma;
  // Cleared so that the move and stop counts below start from zero.
  sim_->Control(std::string("/control/onvif/") + camera.name + "/requests/clear");

  // This move has no timeout, so the camera keeps panning left and tilting up until it is stopped.
  ASSERT_TRUE(Call(*client, onvif::ContinuousMoveRequest("main", {-1, 1, 0})).ok());
  // Pan has reached its -1 limit within 0.01. Tilt moves at the same rate, so it is at 1 as well.
  EXPECT_TRUE(test_support::WaitUntil([&] { return sim_->ControlGet(ptzRoute)["pan"].asDouble() <= -0.99; }, 15s));
  ASSERT_TRUE(Call(*client, onvif::StopRequest("main")).ok());
  // Exactly one move and one stop arrived, so the client sent neither request twice.
  EXPECT_EQ(Count(camera.name, "ContinuousMove"), 1);
  EXPECT_EQ(Count(camera.name, "Stop"), 1);
  const Json::Value state = sim_->ControlGet(ptzRoute);
  EXPECT_FALSE(state["moving"].asBool());
  EXPECT_NEAR(state["tilt"].asDouble(), 1, 0.01);
  // The corner of the scene is the bright bars: the picture moved with the camera.
  EXPECT_TRUE(
      test_support::WaitUntil([&] { return ReadFirstPicture(probe.subStreamUri).meanLuma > homeLuma + 40; }, 20s))
      << "home picture luma " << homeLuma;
  // The snapshot must show the same brighter corner as the stream.
  EXPECT_GT(ReadFirstPicture(probe.snapshotUri).meanLuma, homeSnapshotLuma + 40);

  const CallResult saved = Call(*client, onvif::SetPresetRequest("main", "Door"));
  ASSERT_TRUE(saved.ok()) << onvif::DescribeCall(saved);
  // The preset token comes from the SetPreset reply and names the position saved just now, at pan
  // -1.
  const onvif::Reply<std::string> token = onvif::ParseSetPreset(saved.body);
  ASSERT_TRUE(token.ok());
  ASSERT_TRUE(Call(*client, onvif::GotoHomePositionRequest("main")).ok());
  // GotoHome takes effect at once: pan reads exactly 0 right after the reply.
  EXPECT_EQ(sim_->ControlGet(ptzRoute)["pan"].asDouble(), 0);
  ASSERT_TRUE(Call(*client, onvif::GotoPresetRequest("main", token.value)).ok());
  EXPECT_NEAR(sim_->ControlGet(ptzRoute)["pan"].asDouble(), -1, 0.01);
  const onvif::Reply<std::vector<onvif::PtzPreset>> presets =
      onvif::ParsePresets(Call(*client, onvif::GetPresetsRequest("main")).body);
  ASSERT_TRUE(presets.ok());
  ASSERT_EQ(presets.value.size(), 1u);
  EXPECT_EQ(presets.value[0].name, "Door");
  ASSERT_TRUE(Call(*client, onvif::RemovePresetRequest("main", token.value)).ok());
  // After removal, the same token draws a SOAP fault from the camera.
  EXPECT_EQ(Call(*client, onvif::GotoPresetRequest("main", token.value)).error, CallError::kFault);
  // The camera is left at home for the tests that follow.
  ASSERT_TRUE(Call(*client, onvif::GotoHomePositionRequest("main")).ok());
}

TEST_F(SimOnvif, MoveWithATimeoutStopsByItself) {
  const SimCamera& camera = kCameras[0];
  auto client = Client(camera);
  // Starts from home so that the 300 ms move is measured from pan 0.
  ASSERT_TRUE(Call(*client, onvif::GotoHomePositionRequest("main")).ok());
  ASSERT_TRUE(Call(*client, onvif::ContinuousMoveRequest("main", {1, 0, 0}, 300ms)).ok());
  const std::string ptzRoute = std::string("/control/onvif/") + camera.name + "/ptz";
  EXPECT_TRUE(test_support::WaitUntil([&] { return !sim_->ControlGet(ptzRoute)["moving"].asBool(); }));
  // 300 ms at full speed, 0.5 pan per second, gives 0.15; the 0.03 margin allows for request and
  // polling delays.
  EXPECT_NEAR(sim_->ControlGet(ptzRoute)["pan"].asDouble(), 0.15, 0.03);
  ASSERT_TRUE(Call(*client, onvif::GotoHomePositionRequest("main")).ok());
}

TEST_F(SimOnvif, UnicastProbeFindsEveryCamera) {
  const Json::Value cameras = sim_->ControlGet("/control/onvif/cameras");
  const int port = cameras["discoveryPort"].asInt();
  ASSERT_GT(port, 0);
  onvif::UnicastDiscovery discovery;
  std::optional<onvif::DiscoveryResult> result;
  discovery.Start("127.0.0.1:" + std::to_string(port), 1500ms,
                  [&](onvif::DiscoveryResult answer) { result = std::move(answer); });
  // The result arrives through the callback; Qt events are pumped for up to 20 s to get it.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return result.has_value(); }, 20s));
  ASSERT_EQ(result->error, onvif::DiscoveryError::kNone);
  // One answer per configured camera, each matched below by its device service address.
  ASSERT_EQ(result->cameras.size(), std::size(kCameras));
  for (const Json::Value& expected : cameras["cameras"]) {
    SCOPED_TRACE(expected["name"].asString());
    auto found = std::find_if(result->cameras.begin(), result->cameras.end(), [&](const onvif::DiscoveredCamera& c) {
      return c.deviceServiceUrl == expected["deviceUrl"].asString();
    });
    ASSERT_NE(found, result->cameras.end());
    EXPECT_EQ(found->maker, "Loopback Optics");
    EXPECT_EQ(found->model, "LB-" + expected["name"].asString());
    EXPECT_EQ(found->name, expected["name"].asString());
    // Endpoint references must be UUID URNs.
    EXPECT_EQ(found->endpointReference.rfind("urn:uuid:", 0), 0u);
  }
}

}  // namespace
