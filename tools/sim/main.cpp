// ravik-sim: one process that plays the cloud service and the cameras.
// Start-up order: world, certificates, cloud listeners, camera side, control
// endpoint, then the ready line; shutdown runs in reverse on SIGINT/SIGTERM.
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "SimOptions.h"
#include "SimWorld.h"
#include "cloud/Certificates.h"
#include "cloud/SimCloud.h"

#include "cameras/CameraSide.h"
#include "onvif/OnvifSide.h"
#include "util/Versions.h"

extern const char kEmbeddedDemoWorld[];

namespace {

// Prints the message with the program prefix and returns 1, the exit status for each start-up
// failure after option parsing; bad options exit with 2 instead.
int Fail(const std::string& message) {
  std::cerr << "ravik-sim: " << message << "\n";
  return 1;
}

// Creates each prefix of the path in turn with mode 0700: "/a//b" tries "/a/" and then "/a/b/",
// skipping empty parts. A prefix that already exists is accepted, any other mkdir error returns
// false, and an empty path creates nothing and returns true.
bool MakeFolders(const std::string& path) {
  std::string partial;
  std::stringstream parts(path);
  std::string part;
  if (!path.empty() && path[0] == '/') partial = "/";
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    partial += part + "/";
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Prefers $XDG_STATE_HOME/ravik-sim when that variable is set and non-empty. Otherwise it uses
// $HOME/.local/state/ravik-sim, with /tmp taking the place of HOME when HOME is unset or empty.
std::string DefaultStateDir() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return std::string(state) + "/ravik-sim";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/state/ravik-sim";
}

// 64 shifted left by 20 is 64 MiB, the most ReadFileBytes may read from a world file.
constexpr size_t kMaxWorldBytes = 64u << 20;

// The folder a world file's relative paths start from.
std::string FolderOf(const std::string& path) {
  // "demo.json" has no slash and gives "."; "/demo.json" gives "/"; "worlds/a/demo.json" gives
  // "worlds/a".
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  // Signals are taken by sigwait below; every thread started later inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // With SIGPIPE ignored, writing to a socket the peer has closed returns an error instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);

  SimOptions options;
  std::string error;
  if (!ParseSimOptions(argc, argv, &options, &error)) {
    std::cerr << "ravik-sim: " << error << "\n" << SimUsageText();
    return 2;
  }
  if (options.help) {
    std::cout << SimHelpText();
    return 0;
  }
  if (options.version) {
    std::cout << ProgramVersionLine("ravik-sim") << "\n";
    return 0;
  }

  // The built-in world is the default; it is replaced only when a world file was named and could
  // be read.
  std::string worldText = kEmbeddedDemoWorld;
  if (!options.worldFile.empty() && !ReadFileBytes(options.worldFile, kMaxWorldBytes, &worldText)) {
    return Fail("cannot read world file " + options.worldFile);
  }
  SimWorld world;
  // The embedded world resolves relative paths from the current folder, and a world file from its
  // own folder.
  if (!world.Load(worldText, options.worldFile.empty() ? "." : FolderOf(options.worldFile), &error)) {
    return Fail(error);
  }

  // The state folder must exist before certificates are prepared in it and before the camera and
  // ONVIF sides receive it.
  if (options.stateDir.empty()) options.stateDir = DefaultStateDir();
  if (!MakeFolders(options.stateDir)) return Fail("cannot create state folder " + options.stateDir);
  SimCertificates certificates;
  if (!PrepareCertificates(options.stateDir, &certificates, &error)) return Fail(error);

  // certificates is moved into the cloud and is not used afterwards.
  SimCloud cloud(world, std::move(certificates));
  if (!cloud.Start(options.listenHost, options.cloudPort, options.downloadPort, &error)) return Fail(error);

  httplib::Server control;
  control.Get("/control/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok\n", "text/plain");
  });
  cloud.RegisterControlRoutes(control);

  // An explicit nonzero link port wins; otherwise the world's value is used, or 8600 if the world
  // gives none.
  int linkPort = options.linkPort != 0 ? options.linkPort : world.LinkPortOr(8600);
  std::unique_ptr<SimCameraSide> cameras = SimCameraSide::Start(world.Raw(), linkPort, options.stateDir, &error);
  if (!cameras) return Fail("camera side: " + error);
  cameras->RegisterControlRoutes(control);

  OnvifSettings onvifSettings;
  if (!ReadOnvifSettings(world.Raw(), &onvifSettings, &error)) return Fail(error);
  AddGeneratedOnvifCameras(options.onvifCameras, &onvifSettings);
  // Negative port options mean the option was not given, so the world's values stay; zero and
  // above replace them.
  if (options.onvifPort >= 0) onvifSettings.basePort = options.onvifPort;
  if (options.rtspPort >= 0) onvifSettings.rtspPort = options.rtspPort;
  if (options.discoveryPort >= 0) onvifSettings.discoveryPort = options.discoveryPort;
  // Multicast discovery is on if either the world or the command line asks for it; the option
  // cannot turn it off.
  onvifSettings.multicast = onvifSettings.multicast || options.discoveryMulticast;
  onvifSettings.listenHost = options.listenHost;
  const std::string rtspServer = options.rtspServer.empty() ? RAVIK_RTSP_SERVER_SCRIPT : options.rtspServer;
  std::unique_ptr<SimOnvifSide> onvif = SimOnvifSide::Start(onvifSettings, rtspServer, options.stateDir, &error);
  if (!onvif) return Fail(error);
  onvif->RegisterControlRoutes(control);

  // Binding before the thread starts lets a busy port fail start-up here. The control endpoint
  // listens only on the loopback address.
  if (!control.bind_to_port("127.0.0.1", options.controlPort)) {
    return Fail("cannot listen on control port " + std::to_string(options.controlPort));
  }
  // control is captured by reference, so it must outlive the thread; the thread is joined before
  // main returns.
  std::thread controlThread([&control] { control.listen_after_bind(); });

  SimAccount demo = world.FirstAccount();
  {
    // The file is rewritten on every start with the world's first account, user on line one and
    // password on line two, then restricted to owner access.
    std::string path = options.stateDir + "/demo-account.txt";
    std::ofstream out(path, std::ios::trunc);
    out << demo.user << "\n" << demo.password << "\n";
    ::chmod(path.c_str(), 0600);
  }

  for (const std::string& line : onvif->Summary()) std::cout << line << "\n";
  // Printed only after every listener is up; std::endl flushes, so a process reading stdout sees
  // the line at once.
  std::cout << "ravik-sim ready" << std::endl;
  // The address summary goes to stderr, which keeps stdout for the ONVIF summary and the ready
  // line.
  std::cerr << "ravik-sim: cloud https://localhost:" << cloud.CloudPort()
            << ", downloads http://localhost:" << cloud.DownloadPort()
            << ", link " << cameras->LinkPort()
            << ", control http://127.0.0.1:" << options.controlPort << ", CA " << options.stateDir
            << "/ca.pem, account " << demo.user << std::endl;

  int signalNumber = 0;
  // Blocks until SIGINT or SIGTERM arrives; both are blocked in every thread, so sigwait is where
  // they are delivered.
  sigwait(&stopSignals, &signalNumber);

  // Shutdown runs opposite to start-up. The control server stops first, so routes registered by
  // the sides are no longer served while ONVIF, cameras and the cloud are torn down.
  control.stop();
  controlThread.join();
  onvif.reset();
  cameras.reset();
  cloud.Stop();
  return 0;
}
