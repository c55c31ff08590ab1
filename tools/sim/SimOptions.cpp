#include "SimOptions.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {
bool ParsePort(const std::string& text, int* port) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 1 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}
// Like ParsePort, and 0 for "any free port".
bool ParsePortOrAny(const std::string& text, int* port) {
  if (text == "0") {
    *port = 0;
    return true;
  }
  return ParsePort(text, port);
}

bool ParseCount(const std::string& text, int* count) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > 256) return false;
  *count = static_cast<int>(value);
  return true;
}
}  // namespace

bool ParseSimOptions(int argc, char** argv, SimOptions* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      out->help = true;
      continue;
    }
    if (arg == "--version") {
      out->version = true;
      continue;
    }
    if (arg == "--discovery-multicast") {
      out->discoveryMulticast = true;
      continue;
    }
    std::string value;
    size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    static const char* kValued[] = {"--world", "--state", "--listen", "--cloud-port",
                                    "--download-port", "--link-port", "--control-port",
                                    "--onvif-cameras", "--onvif-port", "--rtsp-port",
                                    "--discovery-port", "--rtsp-server"};
    if (std::find(std::begin(kValued), std::end(kValued), arg) == std::end(kValued)) {
      *error = "unknown option " + arg + " (see --help)";
      return false;
    }
    if (eq == std::string::npos) {
      if (i + 1 >= argc) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    bool ok = true;
    if (arg == "--world") out->worldFile = value;
    else if (arg == "--state") out->stateDir = value;
    else if (arg == "--listen") out->listenHost = value;
    else if (arg == "--cloud-port") ok = ParsePort(value, &out->cloudPort);
    else if (arg == "--download-port") ok = ParsePort(value, &out->downloadPort);
    else if (arg == "--link-port") ok = ParsePort(value, &out->linkPort);
    else if (arg == "--control-port") ok = ParsePort(value, &out->controlPort);
    else if (arg == "--onvif-port") ok = ParsePortOrAny(value, &out->onvifPort);
    else if (arg == "--rtsp-port") ok = ParsePortOrAny(value, &out->rtspPort);
    else if (arg == "--discovery-port") ok = ParsePortOrAny(value, &out->discoveryPort);
    else if (arg == "--rtsp-server") out->rtspServer = value;
    else if (arg == "--onvif-cameras") ok = ParseCount(value, &out->onvifCameras);
    if (!ok) {
      *error = "bad value for " + arg + ": " + value;
      return false;
    }
  }
  return true;
}

const char* SimUsageText() { return "Usage: ravik-sim [options]   (ravik-sim --help lists them)\n"; }

const char* SimHelpText() {
  return R"(ravik-sim: the simulated cloud service and cameras for Ravik

Usage: ravik-sim [options]

Options:
  --world FILE          world file (JSON); default: the built-in demo world
                        (tools/sim/demo-world.json, embedded at build time)
  --state DIR           state folder; default: $XDG_STATE_HOME/ravik-sim
                        (~/.local/state/ravik-sim).  Holds the CA (ca.pem,
                        ca-key.pem, kept across runs), the server certificate
                        (server.pem, server-key.pem, server-expired.pem) and
                        demo-account.txt (user and password of the first account)
  --listen ADDR         address the cloud, download and link servers listen
                        on; default 127.0.0.1
  --cloud-port N        HTTPS account service and update documents; default 8443
  --download-port N     HTTP installer downloads; default 8899
  --link-port N         camera link server; default: the world's "linkPort", else 8600
  --control-port N      control endpoint, always on 127.0.0.1; default 8700
  --onvif-cameras N     add N made-up ONVIF cameras (cam01 ...; every third with
                        PTZ) to the world's "onvifCameras"; at most 256
  --onvif-port N        first ONVIF camera's HTTP port, the next ones follow;
                        0: free ports; default: the world's "onvif" "basePort"
  --rtsp-port N         the ONVIF cameras' RTSP server; 0: a free port;
                        default: the world's "onvif" "rtspPort"
  --discovery-port N    answer WS-Discovery probes sent to this UDP port on the
                        listen address (0: a free port); default: the world's
                        "onvif" "discoveryPort", else no responder
  --discovery-multicast also answer on 239.255.255.250:3702 and send Hello/Bye;
                        only inside a private network namespace
  --rtsp-server FILE    the RTSP server program; default: the source tree's
                        tests/support/rtsp-test-server.py
  --help                this text
  --version             the version of ravik-sim (the project's version)

Served:
  https://localhost:PORT/cameraServer2/v2/userLogin.api     POST email|phone, pass
      ret 0 + "arr" (cameras), 101 bad parameters, 203 unknown e-mail,
      501 unknown phone, 204 wrong password
  https://localhost:PORT/cameraServer2/v2/updatename.api    POST email, pass, uid, deviceName
      ret 0, 101, 203, 204, 301 unknown camera
  https://localhost:PORT/cameraServer2/update/...           update documents (GET or POST)
      beta/upgrade/ipc/kestro/version.txt, .../kestro/release_{zh,en}.txt,
      .../pallun/release_{zh,en}.txt, upgrade/pc/version.txt
  http://localhost:PORT/cameraServer2/update/upgrade/pc/NAME   installer files
      (the world's "app" offer as <installName>.deb)
  Clients trust the CA with: RAVIK_CA_FILE=<state>/ca.pem (or the CA file setting).

Control endpoint (http://127.0.0.1:CONTROL, JSON bodies):
  GET  /control/ping                      "ok" once everything is up
  POST /control/cloud/fault               {"path": "/..."|"*", "kind": K, "count": n (0 = until cleared)}
       K = "status" (+"status": code), "delay" (+"delayMs"), "stall" (no reply
       until cleared; on a download with +"bytes": n, the headers and n bytes,
       then the rest after a clear), "drop" (connection ends after the
       headers), "body" (+"body": a 200 reply with exactly that text),
       "trickle" (+"body", +"delayMs": one byte at a time), "biglength"
       (+"status": GiB announced, 3 bytes sent); downloads only: "nolength"
       (no Content-Length), "truncate" (full length announced, +"bytes"
       (default half) sent, then the connection ends), "flipLast" (the last
       byte changed)
  POST /control/cloud/reply-code          {"endpoint": "userLogin.api"|"updatename.api", "ret": n|null}
  POST /control/cloud/certificate         {"expired": true} or {"foreignName": true} (a valid
                                          certificate for another host name) or {} (the normal one)
  POST /control/cloud/clear               remove every fault, forced code and expired certificate
  GET  /control/cloud/accounts            accounts with their camera lists
  POST /control/cloud/cameras             {"user": U, "cameras": [...]}  replace the list (cloud only)
  POST /control/cloud/account             {"user": U, "password": P, "cameras": [...]}  add or replace
  POST /control/cloud/document            {"path": "/cameraServer2/update/...", "text": T | "remove": true}
  POST /control/cloud/file                {"name": N, "size": n | "text": T}  -> {"md5", "sha256", "size"}
  POST /control/cloud/app                 change the application offer: "newVersion", "updateContent",
                                          "installName", "installerFile" | "installerSize"; for this
                                          publication only: "md5"/"sha256": text to publish or null,
                                          "malformed": true, "remove": true; "reset": true (the world's)
                                          -> {"name", "md5", "sha256", "size"} of the served .deb
  GET  /control/cloud/app                 the same answer for the current offer
  GET  /control/cloud/requests            what the cloud and download servers received (newest last)
  POST /control/cloud/requests/clear
  /control/camera/...                     camera routes (see tools/sim/README.md)
  GET  /control/onvif/cameras             ONVIF cameras (device service, streams), RTSP and
                                          discovery ports
  POST /control/onvif/NAME/fault          {"hoursOff": h, "offsetSeconds": s, "timeFaultUntilSet":
                                          bool, "delayMs": n, "drop": n (0 = until cleared)}
  POST /control/onvif/NAME/clear          clock right, no faults
  POST /control/onvif/NAME/reboot         {"seconds": n}  services down for n s, PTZ stopped
  GET  /control/onvif/NAME/requests       {"total", "operations": {name: count}}
  POST /control/onvif/NAME/requests/clear
  GET  /control/onvif/NAME/ptz            {"pan", "tilt", "zoom", "moving", "presets"}

Prints one line per ONVIF camera and listener, then "ravik-sim ready", on
standard output once every listener is up.
Ends on SIGINT or SIGTERM.
)";
}
