#pragma once
// WS-Discovery devices on a private network for the search tests and the
// search benchmark: cameras answering a Probe, printers answering it too
// (not cameras), Hello and Bye on command.  The one place that knows how
// they are started: ravik-sim's ONVIF cameras where a test asks for the
// simulator, else a responder script that also plays printers, announces
// on command, answers on IPv6 and dawdles.
//
// Threads: the test's main thread.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace netns_test {

struct DeviceOptions {
  int cameras = 1;
  int printers = 0;
  QStringList interfaces = {"lo"};        // where they hear the group
  QString host = "127.0.0.1";             // the host their addresses name ("0.0.0.0" is allowed)
  int firstPort = 18000;                  // cameras name this port and up; it also makes their identity
  QStringList inside;                     // a command prefix: another namespace (PeerNetwork::Inside)
  bool ipv4 = true;
  bool ipv6 = false;                      // answer on IPv6 too (ff02::c)
  bool answerProbes = true;
  int maxDelayMs = 100;                   // each answer waits up to this, at random
  // ravik-sim's cameras instead: `cameras` of them, naming `host` (its
  // --listen; "0.0.0.0": the address the asker reaches).  The simulator
  // joins the group where the multicast route points (the private networks
  // route it to their link) and answers at once; printers, IPv6, Hello and
  // Bye on command, silence and delays are the responder's alone.
  bool simulator = false;
  bool multicast = true;                  // the simulator: in the group on 3702; false: unicast on a free port
  // The simulator: one more camera of this name (listed first); the made-up
  // ones are cam01 and up in every run, and the name makes the identity.
  QString worldCamera;
};

class DiscoveryDevices {
 public:
  explicit DiscoveryDevices(const DeviceOptions& options);
  ~DiscoveryDevices();
  // True once every device is listening.
  bool ready() const { return !ports_.empty(); }
  // The port each camera names in its device-service address, in order.
  const std::vector<int>& ports() const { return ports_; }
  // The UDP port the simulator's cameras answer a unicast probe on.
  int discoveryPort() const { return discoveryPort_; }
  // Camera `index` says Hello or Bye to the group; true once it went out.
  bool Hello(int index);
  bool Bye(int index);

 private:
  void StartResponder(const DeviceOptions& options);
  void StartSimulator(const DeviceOptions& options);
  bool Command(const std::string& line, const std::string& answer);

  QProcess process_;
  std::vector<int> ports_;
  int discoveryPort_ = 0;
  std::string output_;
  std::unique_ptr<QTemporaryDir> simState_;
};

}  // namespace netns_test
