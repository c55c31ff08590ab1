// ravik-cam: a command-line client on the video library (and, for ONVIF
// cameras, on the ONVIF client) for people diagnosing a camera.  Exit status 0 on success, 1 when the camera could not
// be reached or the operation failed, 2 for a usage error.
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CamSession.h"
#include "OnvifCommands.h"
#include "camera/CameraSettings.h"
#include "camera/IoCtrlAnswers.h"
#include "camera/IoCtrlRequests.h"
#include "camera/IoCtrlTypes.h"
#include "camera/SettingsText.h"
#include "util/Hex.h"
#include "util/Log.h"
#include "util/Versions.h"
#include "videolib/UrlCredentials.h"

namespace {

// The usage text goes to stderr with each usage error (exit 2) and to stdout for --help.
const char* kUsage =
    "usage: ravik-cam [options] COMMAND\n"
    "  status UID                  connect and print the camera's state and status values\n"
    "  record UID SECONDS DIR      record an MP4 file into DIR (a full disk stops it: exit 1)\n"
    "  snapshot UID DIR            write a JPEG of the newest picture into DIR\n"
    "  watch UID SECONDS           print frames, skipped pictures, bit rate and latency each second\n"
    "  ioctl UID TYPE [HEXPAYLOAD] send one IOCtrl message and print the answer;\n"
    "                              TYPE is a number or a request name such as SetStatusLedReq\n"
    "                              (a named request without payload is sent zero-filled)\n"
    "  settings UID                fetch and print the camera's settings record\n"
    "  forget UID                  forget the camera's pinned identity (it was reset)\n"
    "  UID may be a local camera's rtsp://host[:port]/path URL (status, record, snapshot, watch)\n"
    "  discover [SECONDS]          search the local networks for ONVIF cameras (3 s by default) and\n"
    "                              list address, device-service URL, maker and model of each\n"
    "  onvif URL                   print an ONVIF camera's information, clock offset, profiles,\n"
    "                              stream and snapshot URLs (URL: its device service)\n"
    "  ptz URL move PAN TILT ZOOM SECONDS   move an ONVIF camera for SECONDS (speeds -1..1), then stop\n"
    "  ptz URL preset NAME         go to the preset named NAME\n"
    "  ptz URL home                go to the home position\n"
    "options:\n"
    "  --server HOST:PORT   link server (default: $RAVIK_LINK_SERVER, else 127.0.0.1:8600)\n"
    "  --password TEXT      camera password (default: $RAVIK_CAM_PASSWORD)\n"
    "  --user TEXT          user name of an rtsp:// camera (or none)\n"
    "  --name TEXT          camera name used in file names (default: the UID)\n"
    "  --pins FILE          the cameras' pinned keys (default: one file per link server,\n"
    "                       $XDG_DATA_HOME/ravik-cam/CameraPins-<host>_<port>.txt, else\n"
    "                       under ~/.local/share); a camera showing another key than its pin is\n"
    "                       refused (exit 1, \"camera identity changed\")\n"
    "  --interface NAME     discover: search on this network interface only\n"
    "  --address HOST[:PORT]  discover: ask this address only (a camera on another subnet)\n"
    "  --verbose            write the library's log lines to standard error\n"
    "  --help               this text\n"
    "  --version            the version of ravik-cam (the project's version)\n";

// Filled by main. args gets every word that is neither an option nor an option's value, with the
// command first.
struct Options {
  std::string server, password, name, pins, user, interfaceName, address;
  std::vector<std::string> args;
};

// Nearest rank on a sorted copy, without interpolation: the index is floor(p·size), clamped to the
// last element. With 10 values, p 0.5 picks index 5 (the upper median) and p 0.95 picks index 9.
// An empty list gives 0.
int64_t Percentile(std::vector<int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

bool ParseInt(const std::string& text, long low, long high, long* out) {
  char* end = nullptr;
  // Base 0 lets strtol read decimal, 0x hex or leading-0 octal: "0x10" is 16 and "010" is 8. The
  // whole text must be used and must lie in [low, high].
  const long v = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

bool OpenOrSay(CamSession& session) {
  int state = 0;
  // Allows 30 s to connect. On a failure the final state is printed by name and number, for
  // example "state: timed out (N)".
  if (session.Open(30000, &state)) return true;
  std::printf("state: %s (%d)\n", CamSession::StateName(state), state);
  return false;
}

int Status(CamSession& s) {
  if (!OpenOrSay(s)) return 1;
  // The wait is only there so that the picture size is known; if no picture comes within 10 s, the
  // size prints as 0x0.
  s.WaitPictures(1, 10000);
  if (apiCameraIsLocal(s.Handle())) {
    // No status messages over RTSP: no battery, network or firmware to tell.
    std::printf("state: connected (2)\nlocal camera: RTSP\npicture: %dx%d\n", s.LastWidth(),
                s.LastHeight());
    return 0;
  }
  // Zero-initialised, so any field the call leaves unset prints as 0; a networkType of 2 prints as
  // mobile and any other value as Wi-Fi.
  VelmorDeviceInfo info{};
  apiCameraGetDeviceInfo(s.Handle(), &info);
  std::printf("state: connected (2)\nbattery: %d\nnetwork: %s (%d)\nsignal: %d%% (%d bars)\n"
              "firmware: %d\npicture: %dx%d\n",
              info.battery, info.networkType == 2 ? "mobile" : "Wi-Fi", info.networkType, info.signal,
              int(apiGetSignalLevel(info.networkType, info.signal)), info.firmwareVersion,
              s.LastWidth(), s.LastHeight());
  return 0;
}

int Record(CamSession& s, long seconds, const std::string& dir) {
  if (!OpenOrSay(s)) return 1;
  // Recording needs the picture size, so the first picture must arrive within 15 s.
  if (!s.WaitPictures(1, 15000)) {
    std::printf("no picture arrived\n");
    return 1;
  }
  const int rc = apiCameraStartRecordingForMP4(s.Handle(), dir.c_str(), s.LastWidth(), s.LastHeight());
  if (rc != RECORD_STARTED) {
    std::printf("recording %s (%d)\n", rc == RECORD_REFUSED ? "refused" : "failed", rc);
    return 1;
  }
  char path[4096] = {0};
  apiCameraGetRecordingPath(s.Handle(), path, sizeof path);
  std::printf("recording %s\n", path);
  std::fflush(stdout);
  // A write error (a full disk) ends the recording early.
  if (!s.WaitRecordError(int(seconds * 1000))) apiCameraStopRecording(s.Handle());
  // On either path, waits up to 2 min for the recording to end with its file complete.
  if (!s.WaitRecordingsEnded(1, 120000)) {
    std::printf("the recording did not finish within 2 minutes: %s\n", path);
    return 1;
  }
  // Also an error of the final flush: the library reports it before the end.
  if (const int error = s.WaitRecordError(0)) {
    std::printf("recording stopped by a write error: %s: %s\n", path, std::strerror(error));
    return 1;
  }
  // Zeroed first, so a failed stats call reports 0 frames dropped.
  VelmorCameraStats stats{};
  apiCameraGetStats(s.Handle(), &stats);
  std::printf("done: %s (%lld frames dropped by the disk)\n", path, (long long)stats.recordDroppedFrames);
  return 0;
}

int Snapshot(CamSession& s, const std::string& dir) {
  if (!OpenOrSay(s) || !s.WaitPictures(1, 15000)) return 1;
  // Channel 0; the path the library chose is read back afterwards.
  if (!apiCameraSnapshot(s.Handle(), 0, dir.c_str())) {
    std::printf("snapshot failed\n");
    return 1;
  }
  char path[4096] = {0};
  apiCameraGetSnapshotPath(s.Handle(), path, sizeof path);
  std::printf("%s\n", path);
  return 0;
}

int Watch(CamSession& s, long seconds) {
  if (!OpenOrSay(s)) return 1;
  // A painter at 25 Hz into a pane-sized surface, so skipped pictures mean what they mean in a pane.
  std::vector<uint32_t> pane(480 * 270);
  // 480x270 pixels of 32 bits each, so a row is 480·4 = 1920 bytes.
  VelmorSurface surface{reinterpret_cast<uint8_t*>(pane.data()), 480 * 4, 480, 270};
  VelmorRect rect{0, 0, 480, 270};
  int64_t lastPictures = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long second = 1; second <= seconds; ++second) {
    // Each report is due at start plus n seconds, not one second after the last report, so the
    // time spent printing does not make the reports drift.
    const auto until = start + std::chrono::seconds(second);
    while (std::chrono::steady_clock::now() < until) {
      // Polls every 10 ms and draws only when a new picture is there.
      if (apiVideoPictureHasNew(s.Picture())) apiVideoPictureShow(s.Picture(), &surface, &rect);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<int64_t> receipt, capture;
    s.TakeLatencies(&receipt, &capture);
    // frames is the difference from the previous second's total: totals of 30 and then 45 print
    // 15.
    const int64_t pictures = s.Pictures();
    // No capture figure this second (the camera's clock stepped or is far
    // from ours) reads "unknown", never a number made of two unrelated clocks.
    char captureText[32] = "unknown";
    if (!capture.empty())
      std::snprintf(captureText, sizeof captureText, "%.1f ms", Percentile(capture, 0.5) / 1000.0);
    // skipped is the picture object's count as returned, not a per-second difference. The rate
    // divides bits per second by 1000, so 1,499,000 prints 1499.
    std::printf("%3lds state=%d frames=%lld skipped=%lld rate=%d kbit/s latency receipt p50=%.1f ms "
                "p95=%.1f ms capture p50=%s\n",
                second, apiCameraGetConnectionStateOfChannel(s.Handle(), 0),
                (long long)(pictures - lastPictures), (long long)apiVideoPictureGetSkipCount(s.Picture()),
                s.LastVideoBps() / 1000, Percentile(receipt, 0.5) / 1000.0,
                Percentile(receipt, 0.95) / 1000.0, captureText);
    std::fflush(stdout);
    lastPictures = pictures;
  }
  return 0;
}

int IoCtrl(CamSession& s, long type, const std::vector<uint8_t>& payload) {
  if (!OpenOrSay(s)) return 1;
  // Sent on channel 0. The first answer of any type within 10 s is printed in hex, 32 bytes per
  // line.
  if (!apiCameraSendIOCtrlData(s.Handle(), 0, unsigned(type), payload.data(), int(payload.size()))) {
    std::printf("sending failed\n");
    return 1;
  }
  IoAnswer answer;
  if (!s.WaitAnswer(&answer, 10000)) {
    std::printf("no answer within 10 s\n");
    return 1;
  }
  std::printf("answer type 0x%x, %zu bytes\n", answer.type, answer.payload.size());
  for (size_t i = 0; i < answer.payload.size(); ++i)
    std::printf("%02x%s", answer.payload[i], (i % 32 == 31 || i + 1 == answer.payload.size()) ? "\n" : "");
  return 0;
}

// The networks the camera sees, the one it is on marked: the Wi-Fi part of
// its settings, which the record itself does not hold.
void PrintWifiNetworks(CamSession& s) {
  // Best effort: a failed send prints nothing.
  const IoCtrlRequest request = BuildListWifiApReq();
  if (!apiCameraSendIOCtrlData(s.Handle(), 0, request.type, request.payload.data(),
                               int(request.payload.size())))
    return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  IoAnswer answer;
  while (std::chrono::steady_clock::now() < deadline) {
    // A 1 s wait that times out just loops until the deadline; answers of other types are taken
    // off the queue and dropped.
    if (!s.WaitAnswer(&answer, 1000) || answer.type != answerTypeOf(request.type)) continue;
    const auto list = DecodeWifiApList(answer.payload.data(), answer.payload.size());
    // A list that cannot be decoded leaves the loop and prints the same "no list" line as a
    // timeout.
    if (!list) break;
    std::string line;
    for (const WifiApEntry& e : *list)
      line += (line.empty() ? "" : ", ") + e.ssid + (e.status ? " (connected)" : "");
    std::printf("wifi: %s\n", line.empty() ? "none" : line.c_str());
    return;
  }
  std::printf("wifi: no list within 5 s\n");
}

// Asks for the settings record and prints it field by field.
int Settings(CamSession& s) {
  if (!OpenOrSay(s)) return 1;
  const IoCtrlRequest request = BuildGetSettingsReq();
  if (!apiCameraSendIOCtrlData(s.Handle(), 0, request.type, request.payload.data(),
                               int(request.payload.size()))) {
    std::printf("sending failed\n");
    return 1;
  }
  const uint32_t expected = answerTypeOf(request.type);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  IoAnswer answer;
  while (std::chrono::steady_clock::now() < deadline) {
    // Answers of other types are taken and dropped until the settings answer arrives or the 10 s
    // pass.
    if (!s.WaitAnswer(&answer, 1000) || answer.type != expected) continue;
    const auto settings = CameraSettings::FromPayload(answer.payload.data(), answer.payload.size());
    if (!settings) {
      std::printf("the camera answered with %zu bytes, not a settings record\n", answer.payload.size());
      return 1;
    }
    std::fputs(DescribeCameraSettings(*settings).c_str(), stdout);
    // Called only after the settings are printed, with its own 5 s; its outcome does not change
    // the exit status.
    PrintWifiNetworks(s);
    return 0;
  }
  std::printf("no settings record within 10 s\n");
  return 1;
}

// TYPE given as a number, or as a catalogue name (which also fixes the payload size).
bool ParseIoCtrlType(const std::string& text, long* type, size_t* payloadSize) {
  bool isAnswer = false;
  // A catalogue name of a request fixes both the type and the payload size. A name that matches an
  // answer falls through to number parsing, which fails unless the text is numeric.
  if (const IoCtrlRequestInfo* info = FindIoCtrlByName(text.c_str(), &isAnswer); info && !isAnswer) {
    *type = long(info->type);
    *payloadSize = info->size;
    return true;
  }
  *payloadSize = 0;
  // A numeric type gets payload size 0 and must lie between 0 and 0xffffffff.
  return ParseInt(text, 0, 0xffffffffL, type);
}

// The pin file of ravik-cam when --pins names none, one per link server: a
// UID names a camera only within its deployment, and a simulator started
// afresh (new keys, new port) must not collide with the pins of an earlier
// one.  Its folder is created.
std::string DefaultPinFile(std::string server) {
  if (server.empty()) {
    const char* env = std::getenv("RAVIK_LINK_SERVER");
    server = env && *env ? env : "127.0.0.1:8600";
  }
  for (char& c : server)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // XDG_DATA_HOME when it is set and non-empty, else $HOME/.local/share, else /tmp/.local/share.
  std::string folder = data && *data ? std::string(data)
                                     : std::string(home && *home ? home : "/tmp") + "/.local/share";
  folder += "/ravik-cam";
  std::error_code ignored;
  // A failure to create the folder is ignored here.
  std::filesystem::create_directories(folder, ignored);
  return folder + "/CameraPins-" + server + ".txt";
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // The environment is read before the arguments, so a later --password overrides it.
  if (const char* p = std::getenv("RAVIK_CAM_PASSWORD")) o.password = p;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the next argument as the option's value; when it is missing, the caller prints the
    // usage and exits 2.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (a == "--server") { if (!value(&o.server)) return std::fputs(kUsage, stderr), 2; }
    else if (a == "--password") { if (!value(&o.password)) return std::fputs(kUsage, stderr), 2; }
    else if (a == "--user") { if (!value(&o.user)) return std::fputs(kUsage, stderr), 2; }
    else if (a == "--name") { if (!value(&o.name)) return std::fputs(kUsage, stderr), 2; }
    else if (a == "--pins") { if (!value(&o.pins)) return std::fputs(kUsage, stderr), 2; }
    else if (a == "--interface") { if (!value(&o.interfaceName)) return std::fputs(kUsage, stderr), 2; }
    else if (a == "--address") { if (!value(&o.address)) return std::fputs(kUsage, stderr), 2; }
    else if (a == "--verbose") SetLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    else if (a == "--help" || a == "-h") return std::fputs(kUsage, stdout), 0;
    else if (a == "--version") return std::printf("%s\n", ProgramVersionLine("ravik-cam").c_str()), 0;
    // No command word or value starts with a dash: such an argument is an option it does not know.
    else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "ravik-cam: unknown option %s\n", a.c_str());
      return std::fputs(kUsage, stderr), 2;
    }
    else o.args.push_back(a);
  }
  // ONVIF commands are dispatched before any video-library setup, pin file or password check, and
  // only their exit 2 prints the usage here.
  if (!o.args.empty() && IsOnvifCommand(o.args[0])) {
    const int rc = RunOnvifCommand({o.user, o.password, o.interfaceName, o.address, o.args});
    if (rc == 2) std::fputs(kUsage, stderr);
    return rc;
  }
  // Every other command needs at least a command word and a UID.
  if (o.args.size() < 2) return std::fputs(kUsage, stderr), 2;
  const std::string& command = o.args[0];
  const std::string& uid = o.args[1];
  // The default pin file, and so its folder, is made only for commands of the video library.
  if (o.pins.empty()) o.pins = DefaultPinFile(o.server);
  // forget needs only the library and the pin file, not a session or a password. The library is
  // released before the result is checked, so it is released on both paths, and forget with extra
  // words goes on to the usage check below.
  if (command == "forget" && o.args.size() == 2) {
    apiInitVelmorVideoSDK();
    apiSetCameraPinFile(o.pins.c_str());
    const int forgot = apiCameraForgetIdentity(uid.c_str());
    apiReleaseVelmorVideoSDK();  // writes the file
    if (forgot != 0) return std::fputs("ravik-cam: not a valid UID\n", stderr), 2;
    std::printf("forgot the identity of %s in %s\n", uid.c_str(), o.pins.c_str());
    return 0;
  }
  const bool local = IsRtspUrl(uid);
  if (local && (command == "ioctl" || command == "settings")) {
    std::fputs("ravik-cam: an rtsp:// camera takes no IOCtrl commands\n", stderr);
    return 2;
  }
  if (o.password.empty() && !local) {
    std::fputs("ravik-cam: a camera password is needed (--password or RAVIK_CAM_PASSWORD)\n", stderr);
    return 2;
  }
  long number = 0;
  size_t namedSize = 0;
  std::vector<uint8_t> payload;
  const size_t n = o.args.size();
  // Each command's word count is checked together with its numbers: record and watch take 1 to
  // 86400 seconds, and ioctl takes a type and an optional hex payload.
  const bool usageOk =
      (command == "status" && n == 2) ||
      (command == "record" && n == 4 && ParseInt(o.args[2], 1, 86400, &number)) ||
      (command == "snapshot" && n == 3) ||
      (command == "watch" && n == 3 && ParseInt(o.args[2], 1, 86400, &number)) ||
      (command == "settings" && n == 2) ||
      (command == "ioctl" && (n == 3 || n == 4) && ParseIoCtrlType(o.args[2], &number, &namedSize) &&
       (n == 3 || ParseHexBytes(o.args[3], &payload)));
  if (!usageOk) return std::fputs(kUsage, stderr), 2;
  // Without a payload, a named request sends namedSize zero bytes and a numeric type sends an
  // empty payload.
  if (command == "ioctl" && n == 3) payload.assign(namedSize, 0);

  // The library is initialised and given the server and the pin file before the session creates
  // its camera object.
  apiInitVelmorVideoSDK();
  if (!o.server.empty()) apiSetLinkServer(o.server.c_str());
  apiSetCameraPinFile(o.pins.c_str());
  // rc is set on every path, because the last branch takes every word usageOk admitted besides the
  // five named ones, which is ioctl.
  int rc;
  {
    // A URL given as the name would put its user information into file names.
    CamSession session(o.name.empty() ? (local ? RedactUrl(uid) : uid) : o.name, uid, o.password,
                       o.user);
    if (command == "status") rc = Status(session);
    else if (command == "record") rc = Record(session, number, o.args[3]);
    else if (command == "snapshot") rc = Snapshot(session, o.args[2]);
    else if (command == "watch") rc = Watch(session, number);
    else if (command == "settings") rc = Settings(session);
    else rc = IoCtrl(session, number, payload);
  }
  apiReleaseVelmorVideoSDK();
  return rc;
}
