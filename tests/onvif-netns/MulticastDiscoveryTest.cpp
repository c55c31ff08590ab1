// The multicast search against devices on private networks: many cameras
// answering at once, devices that are no cameras, a camera on a second link
// that names no usable address, Hello and Bye while the search is open, and
// the unicast probe to a typed address.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "DiscoveryDevices.h"
#include "PrivateNetwork.h"
#include "onvif/MulticastDiscovery.h"
#include "onvif/UnicastDiscovery.h"
#include "support/QtWaitUntil.h"

namespace {

using netns_test::DeviceOptions;
using netns_test::DiscoveryDevices;
using netns_test::PeerNetwork;
using namespace std::chrono_literals;

// A search that runs while the test does other things; Wait() returns its result.
class OpenSearch {
 public:
  explicit OpenSearch(std::chrono::milliseconds window, const std::string& interfaceName = "") {
    search_.SetOnChange([this](const std::vector<onvif::DiscoveredCamera>& cameras) { latest_ = cameras; });
    search_.Start(window, [this](onvif::DiscoveryResult found) { result_ = std::move(found); }, interfaceName);
  }
  onvif::DiscoveryResult Wait() {
    EXPECT_TRUE(WaitUntilWithEvents([&] { return result_.has_value(); }, 30s));
    return result_.value_or(onvif::DiscoveryResult{onvif::DiscoveryError::kSocket, {}});
  }
  bool WaitForCount(size_t count) {
    return WaitUntilWithEvents([&] { return latest_.size() == count; }, 20s);
  }

 private:
  onvif::MulticastDiscovery search_;
  std::vector<onvif::DiscoveredCamera> latest_;
  std::optional<onvif::DiscoveryResult> result_;
};

onvif::DiscoveryResult Search(std::chrono::milliseconds window, const std::string& interfaceName = "") {
  return OpenSearch(window, interfaceName).Wait();
}

std::set<std::string> Urls(const std::vector<onvif::DiscoveredCamera>& cameras) {
  std::set<std::string> urls;
  for (const onvif::DiscoveredCamera& camera : cameras) urls.insert(camera.deviceServiceUrl);
  return urls;
}

std::string LocalUrl(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/onvif/device_service"; }

TEST(MulticastDiscovery, FindsSixteenCamerasInOneSearch) {
  DeviceOptions options;
  options.simulator = true;
  options.cameras = 16;
  DiscoveryDevices devices(options);
  ASSERT_TRUE(devices.ready());
  const onvif::DiscoveryResult result = Search(onvif::kSearchWindow);
  EXPECT_EQ(result.error, onvif::DiscoveryError::kNone);
  std::set<std::string> expected;
  for (int port : devices.ports()) expected.insert(LocalUrl(port));
  // Sixteen answers in one burst to each of the three Probes: each camera
  // is listed once.
  EXPECT_EQ(result.cameras.size(), 16u);
  EXPECT_EQ(Urls(result.cameras), expected);
  ASSERT_FALSE(result.cameras.empty());
  EXPECT_EQ(result.cameras[0].maker, "Ravik Sim");
  EXPECT_EQ(result.cameras[0].senderAddress, "127.0.0.1");
}

TEST(MulticastDiscovery, IgnoresDevicesThatAreNoCameras) {
  DeviceOptions options;
  options.cameras = 1;
  options.printers = 2;
  DiscoveryDevices devices(options);
  ASSERT_TRUE(devices.ready());
  // A file-sharing host on the other link says Hello while the search is
  // open (wsdd turns off the loop-back of its multicast, so on our own
  // loopback it would never be heard); it is no camera.
  PeerNetwork peer;
  ASSERT_TRUE(peer.ok());
  OpenSearch search(onvif::kSearchWindow);
  QProcess wsdd;
  wsdd.setProcessChannelMode(QProcess::MergedChannels);
  const QStringList command = peer.Inside() + QStringList{"wsdd", "--verbose", "--interface", PeerNetwork::PeerInterface(),
                                                          "--ipv4only", "--no-http", "--hostname", "fileserver"};
  wsdd.start(command.front(), command.mid(1));
  ASSERT_TRUE(wsdd.waitForStarted(10000)) << "wsdd (Debian package wsdd) is needed";
  QByteArray said;
  EXPECT_TRUE(WaitUntilWithEvents([&] {
    said += wsdd.readAll();
    return said.contains("Hello");
  }, 20s)) << said.toStdString();
  const onvif::DiscoveryResult result = search.Wait();
  wsdd.terminate();
  wsdd.waitForFinished(5000);
  ASSERT_EQ(result.cameras.size(), 1u);
  EXPECT_EQ(result.cameras[0].deviceServiceUrl, LocalUrl(devices.ports()[0]));
}

TEST(MulticastDiscovery, FindsACameraOnAnotherLinkWhereItsAnswerCameFrom) {
  PeerNetwork peer;
  ASSERT_TRUE(peer.ok());
  DeviceOptions far;
  far.simulator = true;
  far.cameras = 0;
  far.worldCamera = "far-porch";  // not the near one's "cam01": another identity
  far.inside = peer.Inside();
  // A camera that names its own loopback: taken as written, the address
  // would lead to ours, where the near camera listens.
  far.host = "127.0.0.1";
  DiscoveryDevices farCamera(far);
  ASSERT_TRUE(farCamera.ready());
  // The near camera is the responder's: it is in the group on loopback
  // only, while the simulator's socket would also hear the group our own
  // search joins on the veth end, and so answer a search limited to it.
  DiscoveryDevices nearCamera(DeviceOptions{});
  ASSERT_TRUE(nearCamera.ready());

  const std::string farUrl = "http://" + PeerNetwork::PeerAddress().toStdString() + ":" +
                             std::to_string(farCamera.ports()[0]) + "/onvif/device_service";
  struct Case {
    std::string interfaceName;
    onvif::DiscoveryError error;
    std::set<std::string> urls;
  };
  const Case cases[] = {
      {"", onvif::DiscoveryError::kNone, {farUrl, LocalUrl(nearCamera.ports()[0])}},
      {PeerNetwork::LocalInterface().toStdString(), onvif::DiscoveryError::kNone, {farUrl}},
      {"lo", onvif::DiscoveryError::kNone, {LocalUrl(nearCamera.ports()[0])}},
      {"no-such-interface", onvif::DiscoveryError::kSocket, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("interface '" + c.interfaceName + "'");
    const onvif::DiscoveryResult result = Search(1500ms, c.interfaceName);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(Urls(result.cameras), c.urls);
  }
}

TEST(MulticastDiscovery, FindsACameraOverIPv6AtItsLinkLocalAddress) {
  PeerNetwork peer;
  ASSERT_TRUE(peer.ok());
  const std::string peerAddress = peer.WaitForPeerLinkLocal();
  ASSERT_FALSE(peerAddress.empty()) << "no IPv6 link-local address on the veth pair";
  DeviceOptions far;
  far.inside = peer.Inside();
  far.interfaces = {PeerNetwork::PeerInterface()};
  far.host = "0.0.0.0";
  far.firstPort = 19000;
  far.ipv4 = false;
  far.ipv6 = true;
  DiscoveryDevices farCamera(far);
  ASSERT_TRUE(farCamera.ready());
  const onvif::DiscoveryResult result = Search(1500ms, PeerNetwork::LocalInterface().toStdString());
  EXPECT_EQ(result.error, onvif::DiscoveryError::kNone);
  // Reached through our end of the link, which a URL writes as "%25".
  EXPECT_EQ(Urls(result.cameras), std::set<std::string>{"http://[" + peerAddress + "%25" +
                                                       PeerNetwork::LocalInterface().toStdString() +
                                                       "]:19000/onvif/device_service"});
}

TEST(MulticastDiscovery, HearsHelloAndByeWhileOpen) {
  DeviceOptions options;
  options.cameras = 2;
  options.answerProbes = false;  // known only from what they announce
  DiscoveryDevices devices(options);
  ASSERT_TRUE(devices.ready());
  OpenSearch search(onvif::kSearchWindow * 2);
  ASSERT_TRUE(devices.Hello(0));
  ASSERT_TRUE(devices.Hello(1));
  EXPECT_TRUE(search.WaitForCount(2));
  ASSERT_TRUE(devices.Bye(0));
  EXPECT_TRUE(search.WaitForCount(1));
  const onvif::DiscoveryResult result = search.Wait();
  ASSERT_EQ(result.cameras.size(), 1u);
  EXPECT_EQ(result.cameras[0].deviceServiceUrl, LocalUrl(devices.ports()[1]));
}

TEST(MulticastDiscovery, EndsSilentlyWhenDeletedOrRestarted) {
  DiscoveryDevices devices(DeviceOptions{});
  ASSERT_TRUE(devices.ready());
  onvif::MulticastDiscovery search;
  int firstCalls = 0;
  std::optional<onvif::DiscoveryResult> second;
  search.Start(300ms, [&](onvif::DiscoveryResult) { ++firstCalls; });
  search.Start(800ms, [&](onvif::DiscoveryResult found) { second = std::move(found); });
  ASSERT_TRUE(WaitUntilWithEvents([&] { return second.has_value(); }));
  EXPECT_EQ(firstCalls, 0) << "a replaced search never calls back";
  EXPECT_EQ(second->cameras.size(), 1u);

  bool called = false;
  {
    onvif::MulticastDiscovery gone;
    gone.Start(200ms, [&](onvif::DiscoveryResult) { called = true; });
  }
  // Longer than the deleted search's window.
  OpenSearch(400ms).Wait();
  EXPECT_FALSE(called);
}

TEST(UnicastDiscovery, FindsACameraAtATypedAddress) {
  struct Case {
    const char* name;
    bool multicast;  // on the discovery port, typed as a bare host; else on a free one, typed host:port
  };
  const Case cases[] = {
      {"a host: the discovery port", true},
      {"host:port", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceOptions options;
    options.simulator = true;
    options.multicast = c.multicast;
    DiscoveryDevices devices(options);
    ASSERT_TRUE(devices.ready());
    const std::string typed = !c.multicast ? "127.0.0.1:" + std::to_string(devices.discoveryPort()) : "127.0.0.1";
    onvif::UnicastDiscovery discovery;
    std::optional<onvif::DiscoveryResult> result;
    discovery.Start(typed, 1s, [&](onvif::DiscoveryResult found) { result = std::move(found); });
    ASSERT_TRUE(WaitUntilWithEvents([&] { return result.has_value(); }));
    EXPECT_EQ(result->error, onvif::DiscoveryError::kNone);
    EXPECT_EQ(Urls(result->cameras), std::set<std::string>{LocalUrl(devices.ports()[0])});
  }
}

}  // namespace
