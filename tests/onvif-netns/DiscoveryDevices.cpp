/*
 * Starts one child process that plays WS-Discovery devices, then learns from its standard output
 * which ports its cameras name. The constructor picks either a Python responder or the simulator,
 * fed a generated world file in a temporary folder. Both paths poll stdout into output_ through
 * ReadLineWithin until a ready line appears, and only then fill ports_, so ready() stays false on
 * any startup failure. simState_ marks simulator mode: Command refuses to write to the simulator,
 * and the destructor sends it SIGTERM, while the responder ends when its input closes.
 */
#include "DiscoveryDevices.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

#include "support/QtWaitUntil.h"

namespace netns_test {
namespace {

// One account (the simulator needs one), no cloud cameras, the ONVIF
// camera named if any, on free ports and without streams (a search never
// plays them).
QByteArray SimWorld(const QString& cameraName) {
  // The fragment ends in ", " so it sits directly before the "onvif" key; an empty name leaves it
  // out entirely.
  const QByteArray cameras =
      cameraName.isEmpty() ? QByteArray() : R"("onvifCameras": [{"name": ")" + cameraName.toUtf8() + R"("}], )";
  return R"({"accounts": [{"user": "netns@ravik.test", "password": "netns-pass1", "cameras": []}], )" + cameras +
         R"("onvif": {"basePort": 0, "streams": false}})";
}

// TCP ports free in this namespace for the simulator's cloud side, which
// the search never uses; all held open while choosing so that they differ.
std::vector<int> FreePorts(int count) {
  // Each socket binds port 0 on loopback so the kernel picks a port. All sockets stay open until
  // the end, so the picks cannot repeat. A failed socket, bind or lookup gives 0 for that slot.
  std::vector<int> sockets;
  std::vector<int> ports;
  for (int i = 0; i < count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ports.push_back(0);
    } else {
      ports.push_back(ntohs(address.sin_port));
    }
    if (fd >= 0) sockets.push_back(fd);
  }
  // They are closed before returning so the simulator can bind the same ports.
  for (int fd : sockets) ::close(fd);
  return ports;
}

// This polls in 20 ms steps for up to 20 s. All stdout read is appended to output, and the whole
// accumulated text is searched, so text read on an earlier call still matches.
bool ReadLineWithin(QProcess& process, std::string& output, const std::string& wanted) {
  return WaitUntilWithEvents([&] {
    process.waitForReadyRead(20);
    output += process.readAllStandardOutput().toStdString();
    return output.find(wanted) != std::string::npos;
  }, 20s);
}

}  // namespace

DiscoveryDevices::DiscoveryDevices(const DeviceOptions& options) {
  // Error output goes to the test's own stderr, leaving stdout for parsing.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  if (options.simulator) {
    StartSimulator(options);
  } else {
    StartResponder(options);
  }
}

void DiscoveryDevices::StartResponder(const DeviceOptions& options) {
  // The inside prefix, such as a namespace entry command, goes first; its first word becomes the
  // program and the rest the arguments.
  QStringList command = options.inside;
  command << "/usr/bin/python3" << RAVIK_WSD_RESPONDER << "--cameras" << QString::number(options.cameras)
          << "--printers" << QString::number(options.printers) << "--host" << options.host << "--max-delay-ms"
          << QString::number(options.maxDelayMs) << "--first-port" << QString::number(options.firstPort);
  for (const QString& interface : options.interfaces) command << "--interface" << interface;
  if (!options.answerProbes) command << "--ignore-probes";
  if (options.ipv6) command << "--ipv6";
  if (!options.ipv4) command << "--no-ipv4";
  process_.start(command.front(), command.mid(1));
  // Without the ready line within 20 s, ports_ stays empty and ready() reports false.
  if (!ReadLineWithin(process_, output_, "ready cameras=")) return;
  // 14 is the length of "ready cameras=". For example, "ready cameras=18000,18001\n" yields the
  // ports 18000 and 18001.
  const size_t start = output_.find("ready cameras=") + 14;
  const std::string list = output_.substr(start, output_.find('\n', start) - start);
  for (size_t at = 0; at < list.size();) {
    const size_t comma = list.find(',', at);
    ports_.push_back(std::stoi(list.substr(at, comma - at)));
    // The last entry has no comma, so find returns npos; substr then takes the rest and the loop
    // ends.
    at = comma == std::string::npos ? list.size() : comma + 1;
  }
}

void DiscoveryDevices::StartSimulator(const DeviceOptions& options) {
  // These options are served only by the responder, so the start is refused and ports_ stays
  // empty.
  if (options.printers > 0 || options.ipv6 || !options.ipv4 || !options.answerProbes) {
    qWarning("ravik-sim plays cameras that answer over IPv4 only; the responder does the rest");
    return;
  }
  // The folder holds world.json and the simulator's state, and is removed with this object. Being
  // non-null also marks simulator mode.
  simState_ = std::make_unique<QTemporaryDir>();
  QFile world(simState_->filePath("world.json"));
  if (!simState_->isValid() || !world.open(QIODevice::WriteOnly) || world.write(SimWorld(options.worldCamera)) < 0) {
    return;
  }
  world.close();
  // Four ports are used in order: cloud, download, link and control.
  const std::vector<int> ports = FreePorts(4);
  QStringList command = options.inside;
  // Discovery port 0 lets the simulator choose one; the real port is read back from its report.
  command << RAVIK_SIM << "--world" << world.fileName() << "--state" << simState_->path() << "--listen"
          << options.host << "--onvif-cameras" << QString::number(options.cameras) << "--discovery-port" << "0"
          << "--cloud-port" << QString::number(ports[0]) << "--download-port" << QString::number(ports[1])
          << "--link-port" << QString::number(ports[2]) << "--control-port" << QString::number(ports[3]);
  if (options.multicast) command << "--discovery-multicast";
  process_.start(command.front(), command.mid(1));
  if (!ReadLineWithin(process_, output_, "ravik-sim ready")) return;
  // "onvif camera cam01 http://HOST:PORT/onvif/device_service user admin",
  // then "onvif discovery PORT (multicast)".
  const QString report = QString::fromStdString(output_);
  // This captures the port from each camera's device-service line. MultilineOption lets ^ match at
  // every line start of the report.
  static const QRegularExpression camera(R"(^onvif camera \S+ http://[^/]*:(\d+)/onvif/device_service)",
                                         QRegularExpression::MultilineOption);
  static const QRegularExpression discovery(R"(^onvif discovery (\d+))", QRegularExpression::MultilineOption);
  std::vector<int> cameraPorts;
  for (const QRegularExpressionMatch& match : camera.globalMatch(report)) {
    cameraPorts.push_back(match.captured(1).toInt());
  }
  // The world camera adds one line. For example, cameras = 0 with worldCamera "far-porch" expects
  // exactly one camera line.
  const int expected = options.cameras + (options.worldCamera.isEmpty() ? 0 : 1);
  const QRegularExpressionMatch answering = discovery.match(report);
  // A missing discovery line or a wrong camera count leaves ports_ empty, so ready() is false.
  if (!answering.hasMatch() || static_cast<int>(cameraPorts.size()) != expected) {
    qWarning().noquote() << "ravik-sim did not report its cameras and discovery port:" << report;
    return;
  }
  discoveryPort_ = answering.captured(1).toInt();
  ports_ = std::move(cameraPorts);
}

DiscoveryDevices::~DiscoveryDevices() {
  // Closing its input ends the responder; the simulator ends on SIGTERM
  // (nsenter becomes the simulator, so the signal reaches it), saying
  // Bye.  Either way the port is free for the next test.
  process_.closeWriteChannel();
  if (simState_) process_.terminate();
  // If the child has not ended within 5 s it is killed, and waited on for another 5 s.
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

// Each command writes one line naming the camera index and succeeds once the responder echoes
// "<command> <index> sent".
bool DiscoveryDevices::Hello(int index) { return Command("hello " + std::to_string(index), "hello " + std::to_string(index) + " sent"); }
bool DiscoveryDevices::Bye(int index) { return Command("bye " + std::to_string(index), "bye " + std::to_string(index) + " sent"); }

bool DiscoveryDevices::Command(const std::string& line, const std::string& answer) {
  // The simulator reads no commands, so Hello and Bye return false without writing.
  if (simState_) return false;  // the simulator announces at start and stop only
  process_.write(QByteArray::fromStdString(line + "\n"));
  return ReadLineWithin(process_, output_, answer);
}

}  // namespace netns_test
