#pragma once
// WS-Discovery devices on a private network for the search tests and the
// search benchmark: cameras answering a Probe, printers answering it too
// (not cameras), Hello and Bye on command.  The one place that knows how
// they are started: today a responder script, later the simulator's ONVIF
// cameras, behind the same calls.
//
// Threads: the test's main thread.
#include <QProcess>
#include <QStringList>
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
};

class DiscoveryDevices {
 public:
  explicit DiscoveryDevices(const DeviceOptions& options);
  ~DiscoveryDevices();
  // True once every device is listening.
  bool ready() const { return !ports_.empty(); }
  // The port each camera names in its device-service address, in order.
  const std::vector<int>& ports() const { return ports_; }
  // Camera `index` says Hello or Bye to the group; true once it went out.
  bool Hello(int index);
  bool Bye(int index);

 private:
  bool Command(const std::string& line, const std::string& answer);

  QProcess process_;
  std::vector<int> ports_;
  std::string output_;
};

}  // namespace netns_test
