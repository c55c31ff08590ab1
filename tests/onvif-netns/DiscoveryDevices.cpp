#include "DiscoveryDevices.h"

#include "support/QtWaitUntil.h"

namespace netns_test {
namespace {

bool ReadLineWithin(QProcess& process, std::string& output, const std::string& wanted) {
  return WaitUntilWithEvents([&] {
    process.waitForReadyRead(20);
    output += process.readAllStandardOutput().toStdString();
    return output.find(wanted) != std::string::npos;
  }, 20s);
}

}  // namespace

DiscoveryDevices::DiscoveryDevices(const DeviceOptions& options) {
  QStringList command = options.inside;
  command << "/usr/bin/python3" << RAVIK_WSD_RESPONDER << "--cameras" << QString::number(options.cameras)
          << "--printers" << QString::number(options.printers) << "--host" << options.host << "--max-delay-ms"
          << QString::number(options.maxDelayMs) << "--first-port" << QString::number(options.firstPort);
  for (const QString& interface : options.interfaces) command << "--interface" << interface;
  if (!options.answerProbes) command << "--ignore-probes";
  if (options.ipv6) command << "--ipv6";
  if (!options.ipv4) command << "--no-ipv4";
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(command.front(), command.mid(1));
  if (!ReadLineWithin(process_, output_, "ready cameras=")) return;
  const size_t start = output_.find("ready cameras=") + 14;
  const std::string list = output_.substr(start, output_.find('\n', start) - start);
  for (size_t at = 0; at < list.size();) {
    const size_t comma = list.find(',', at);
    ports_.push_back(std::stoi(list.substr(at, comma - at)));
    at = comma == std::string::npos ? list.size() : comma + 1;
  }
}

DiscoveryDevices::~DiscoveryDevices() {
  // Closing its input ends the responder; the port is free for the next test.
  process_.closeWriteChannel();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

bool DiscoveryDevices::Hello(int index) { return Command("hello " + std::to_string(index), "hello " + std::to_string(index) + " sent"); }
bool DiscoveryDevices::Bye(int index) { return Command("bye " + std::to_string(index), "bye " + std::to_string(index) + " sent"); }

bool DiscoveryDevices::Command(const std::string& line, const std::string& answer) {
  process_.write(QByteArray::fromStdString(line + "\n"));
  return ReadLineWithin(process_, output_, answer);
}

}  // namespace netns_test
