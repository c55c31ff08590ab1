#include "LiveSoak.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClientProcess.h"
#include "LogWatch.h"
#include "ProcessFigures.h"
#include "RecordingCheck.h"
#include "store/AppStore.h"
#include "store/CameraDB.h"
#include "support/RavikSimProcess.h"
#include "support/XvfbServer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Wall = std::chrono::system_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kCameras = 16;
constexpr auto kFaultPeriod = 20s;
constexpr int kOutageMinMs = 2000;
constexpr int kOutageMaxMs = 10000;
constexpr int kSlowDelayMs = 400;
constexpr auto kSamplePeriod = 5s;
constexpr auto kSoundSamplePeriod = 30s;
constexpr auto kProgressPeriod = 60s;
constexpr auto kBaselineAfter = 60s;
// A return without a new picture this long after it counts as missing.
constexpr auto kPictureLimit = 30s;
constexpr auto kStartLimit = 300s;
// Targets.
constexpr double kRssGrowthPercent = 2.0;
constexpr double kReturnP95Seconds = 3.0;
constexpr double kHoleAllowanceSeconds = 3.0;
// A shorter gap between two files of a camera is the cut at the file limit.
constexpr double kHoleMinimumSeconds = 0.5;

const char kUser[] = "soak@ravik.test";
const char kPassword[] = "soak-pass1";

std::string Uid(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "RVKS-%03d-LIVE", i + 1);
  return text;
}
std::string Name(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "Soak%02d", i + 1);
  return text;
}
std::string CameraPassword(int i) { return "cam" + std::to_string(4100 + i); }

std::string WorldText(int fps) {
  Json::Value account;
  account["user"] = kUser;
  account["password"] = kPassword;
  for (int i = 0; i < kCameras; ++i) {
    Json::Value c;
    c["uid"] = Uid(i);
    c["deviceName"] = Name(i);
    c["devicePass"] = CameraPassword(i);
    c["deviceType"] = 91;
    c["isShare"] = 0;
    c["videoFps"] = fps;
    c["hdSize"].append(1280);
    c["hdSize"].append(720);
    c["sdSize"].append(640);
    c["sdSize"].append(360);
    account["cameras"].append(c);
  }
  Json::Value world;
  world["accounts"].append(account);
  // Nothing newer on offer: the update question is modal and would sit over the grid.
  world["app"]["newVersion"] = "0.0.0.0";
  return Json::writeString(Json::StreamWriterBuilder(), world);
}

// How many threads of each name a process runs.
std::map<std::string, int> ThreadNames(pid_t pid) {
  std::map<std::string, int> names;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    ++names[name];
  }
  return names;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double WallSeconds(Wall::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  in >> one >> five >> fifteen;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
  return text;
}

struct Outage {
  int camera = 0;
  Wall::time_point from, back;    // the simulator's deadline, taken from the request's start
  Clock::time_point backSteady;
  double pictureAfter = -1;       // seconds from the return to a new picture on screen
};

// What the client's log says about a pane's picture: the uid after
// "first picture of " or "pictures of ", or "".
std::string PictureLineUid(const std::string& line) {
  for (const char* marker : {"first picture of ", "pictures of "}) {
    const size_t at = line.find(marker);
    if (at == std::string::npos || line.find("pane ") == std::string::npos) continue;
    const size_t from = at + std::strlen(marker);
    return line.substr(from, line.find(' ', from) - from);
  }
  return std::string();
}

class Run {
 public:
  explicit Run(const LiveSoakOptions& options) : options_(options), random_(std::random_device{}()) {}
  int Go();

 private:
  bool Prepare();
  void SeedStore();
  bool StartClient();
  bool WaitForAllPictures();
  bool StartListening();
  int SoundStreams() const;
  void HandleLogLines();
  void StartFaults();
  void EndFaults();
  void Sample(bool afterBaseline, bool afterHalfway);
  bool AnyAwaiting(int camera) const;
  std::vector<int> FreeCameras() const;
  int SimRequest(const std::string& method, const std::string& path, std::string* body = nullptr) const;
  Json::Value CameraState(int camera) const;
  int CamerasSendingHd() const;
  int Report(int exitStatus);

  const LiveSoakOptions options_;
  std::mt19937 random_;
  fs::path root_, data_, videos_;
  std::unique_ptr<XvfbServer> x_;
  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<ClientProcess> client_;
  std::unique_ptr<LogWatch> logs_;
  std::string loadAtStart_;
  Clock::time_point shownAt_;
  std::vector<bool> shown_ = std::vector<bool>(kCameras, false);
  std::vector<Outage> outages_;
  int slowed_ = -1;
  std::map<std::string, long> jumpsMs_;  // by recording file name: time its time line left out
  std::map<std::string, int> threadsAtBaseline_;  // by thread name
  int soundSamples_ = 0, soundOpen_ = 0;
  bool soundChecked_ = false;
  ProcessFigures baseline_, halfway_, last_;
  std::map<std::string, long> mappingsAtBaseline_, mappingsAtEnd_;  // resident kB by place
  int threadsLow_ = 1 << 30, threadsHigh_ = 0, fdsLow_ = 1 << 30, fdsHigh_ = 0;
  // The highest counts from minute 1 to half way, and in the second half:
  // descriptors come and go with each reconnection and file cut, so single
  // samples are compared by the range they move in.
  int threadsFirstHalf_ = 0, threadsSecondHalf_ = 0, fdsFirstHalf_ = 0, fdsSecondHalf_ = 0;
  long rssPeak_ = 0;
};

int Run::SimRequest(const std::string& method, const std::string& path, std::string* body) const {
  return sim_->Request(method, path, body);
}

Json::Value Run::CameraState(int camera) const {
  std::string body;
  Json::Value state;
  if (SimRequest("GET", "/control/camera/" + Uid(camera), &body) != 200) return state;
  std::istringstream text(body);
  text >> state;
  return state;
}

// The grid's memory and decoding follow the stream sizes, so the progress
// line says how many cameras send HD.
int Run::CamerasSendingHd() const {
  int hd = 0;
  for (int i = 0; i < kCameras; ++i) hd += CameraState(i)["quality"].asString() == "HD";
  return hd;
}

bool Run::Prepare() {
  root_ = fs::temp_directory_path() / ("ravik-soak-live-" + std::to_string(::getpid()));
  fs::remove_all(root_);
  for (const char* sub : {"home/.config", "home/.cache", "home/.local/share/Ravik", "home/Pictures", "home/Videos"})
    fs::create_directories(root_ / sub);
  fs::create_directories(root_ / "home/run");
  fs::permissions(root_ / "home/run", fs::perms::owner_all);
  data_ = root_ / "home/.local/share/Ravik";
  videos_ = root_ / "home/Videos";

  x_ = std::make_unique<XvfbServer>("1920x1080x24");
  if (!x_->Running()) {
    std::printf("Xvfb did not start: %s\n", x_->Error().c_str());
    return false;
  }
  sim_ = std::make_unique<SimProcess>(RAVIK_SIM_PATH, WorldText(options_.fps));
  if (!sim_->Running()) {
    std::printf("ravik-sim did not start: %s\n", sim_->Error().c_str());
    return false;
  }
  SeedStore();
  return true;
}

// What an earlier session left: the remembered account with automatic
// sign-in, the 16 cameras in their panes of the 16-pane layout, all-day
// recording on into the run's own folders, automatic quality off and the
// panel never hiding itself.  Both hold the work steady, so the memory figure
// shows growth alone.  With automatic quality on, the grid moves cameras from
// HD to SD one by one in the course of a run (five of the sixteen in half an
// hour), and each switch frees some 2.4 MB; off, every camera sends HD from
// start to end, the heaviest case.  A panel that hides itself after five idle
// minutes widens the view, and all sixteen panes and their drawing buffers
// grow with it (3 to 6 MB at that minute in every run, whatever the allocator).
void Run::SeedStore() {
  CCameraDB db((data_ / CCameraDB::kFileName).string());
  db.SaveUserInfo(kUser, kPassword, "", 1, 1);
  for (int i = 0; i < kCameras; ++i) {
    db.SaveDeviceInfo(Uid(i), Name(i), CameraPassword(i), "", kUser, 91, 0, 0);
    db.SetVideoWndIndex(Uid(i), i);
  }
  // The layout is a column of the settings row, which SaveAppSetting makes.
  db.SaveAppSetting(0, 5, 1, (root_ / "home/Pictures").string() + "/", videos_.string() + "/");
  db.SetVideoWndMode(16);
  db.SetOption(kAutoQualityOption, 0);
}

bool Run::StartClient() {
  const fs::path home = root_ / "home";
  const std::map<std::string, std::string> env = {
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_DATA_HOME", (home / ".local/share").string()},
      {"XDG_CACHE_HOME", (home / ".cache").string()},
      {"XDG_RUNTIME_DIR", (home / "run").string()},
      {"XDG_PICTURES_DIR", (home / "Pictures").string()},
      {"XDG_VIDEOS_DIR", (home / "Videos").string()},
      {"DISPLAY", x_->Display()},
      {"QT_QPA_PLATFORM", "xcb"},
      {"LANG", "en_US.UTF-8"},
      {"LC_ALL", "en_US.UTF-8"},
      {"RAVIK_CLOUD_HOST", "localhost"},
      {"RAVIK_CLOUD_PORT", std::to_string(sim_->CloudPort())},
      {"RAVIK_UPDATE_HOST", "localhost"},
      {"RAVIK_UPDATE_PORT", std::to_string(sim_->CloudPort())},
      {"RAVIK_INSTALLER_HOST", "localhost"},
      {"RAVIK_INSTALLER_PORT", std::to_string(sim_->DownloadPort())},
      {"RAVIK_LINK_SERVER", sim_->LinkServer()},
      {"RAVIK_CA_FILE", sim_->CaFile()},
  };
  logs_ = std::make_unique<LogWatch>((data_ / "Log").string());
  // No session bus: the remembered password stays in Camera.db, and no
  // keyring of the user's own session is asked.
  client_ = std::make_unique<ClientProcess>(RAVIK_BIN, env, std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS"},
                                            (root_ / "ravik.out").string());
  return client_->Pid() > 0;
}

void Run::HandleLogLines() {
  for (const LogWatch::Line& line : logs_->Take()) {
    // A recording that went on over an outage closes the gap in its time
    // line and says so: the file holds a hole its time stamps do not show.
    const char kJump[] = "the camera clock jumped by ";
    if (const size_t at = line.text.find(kJump); at != std::string::npos) {
      const std::string rest = line.text.substr(at + sizeof kJump - 1);
      const size_t in = rest.find(" ms in ");
      if (in != std::string::npos) {
        const std::string path = rest.substr(in + 7, rest.find(';', in) - in - 7);
        jumpsMs_[fs::path(path).filename().string()] += std::atol(rest.c_str());
      }
      continue;
    }
    const std::string uid = PictureLineUid(line.text);
    if (uid.empty()) continue;
    int camera = -1;
    for (int i = 0; i < kCameras; ++i)
      if (Uid(i) == uid) camera = i;
    if (camera < 0) continue;
    shown_[camera] = true;
    for (Outage& o : outages_)
      if (o.camera == camera && o.pictureAfter < 0 && line.seen >= o.backSteady)
        o.pictureAfter = Seconds(line.seen - o.backSteady);
  }
}

bool Run::WaitForAllPictures() {
  const auto started = Clock::now();
  while (Clock::now() - started < kStartLimit) {
    HandleLogLines();
    if (std::count(shown_.begin(), shown_.end(), true) == kCameras) {
      std::printf("all %d panes show pictures %.1f s after the start\n", kCameras, Seconds(Clock::now() - started));
      return true;
    }
    if (!client_->Running()) break;
    std::this_thread::sleep_for(50ms);
  }
  std::printf("only %d of %d panes showed a picture\n", int(std::count(shown_.begin(), shown_.end(), true)),
              kCameras);
  return false;
}

// Sound streams the client has open on the test sound server; -1 without one.
int Run::SoundStreams() const {
  if (!std::getenv("PULSE_SERVER")) return -1;
  const std::string list = ShellOutput("pactl list short sink-inputs");
  return int(std::count(list.begin(), list.end(), '\n'));
}

// Selects the first pane with a click and presses L, as a user would.
bool Run::StartListening() {
  const std::string display = "DISPLAY=" + x_->Display() + " xdotool ";
  std::istringstream ids(ShellOutput(display + "search --onlyvisible --name '^Ravik'"));
  std::string id, window;
  int bestArea = 0, x = 0, y = 0, w = 0, h = 0;
  while (std::getline(ids, id)) {
    std::istringstream shell(ShellOutput(display + "getwindowgeometry --shell " + id));
    std::string line;
    int gx = 0, gy = 0, gw = 0, gh = 0;
    while (std::getline(shell, line)) {
      if (line.rfind("X=", 0) == 0) gx = std::atoi(line.c_str() + 2);
      if (line.rfind("Y=", 0) == 0) gy = std::atoi(line.c_str() + 2);
      if (line.rfind("WIDTH=", 0) == 0) gw = std::atoi(line.c_str() + 6);
      if (line.rfind("HEIGHT=", 0) == 0) gh = std::atoi(line.c_str() + 7);
    }
    if (gw * gh > bestArea) bestArea = gw * gh, window = id, x = gx, y = gy, w = gw, h = gh;
  }
  if (window.empty()) {
    std::printf("listening: no main window found\n");
    return false;
  }
  // The view lies right of the 240-pixel left bar and its splitter; pane 0
  // is its top left cell of four by four.
  constexpr int kLeftBar = 246;
  const int cellX = x + kLeftBar + (w - kLeftBar) / 8, cellY = y + h / 8;
  const int before = SoundStreams();
  for (int attempt = 0; attempt < 3; ++attempt) {
    ShellOutput(display + "mousemove " + std::to_string(cellX) + " " + std::to_string(cellY) + " click 1");
    std::this_thread::sleep_for(500ms);
    ShellOutput(display + "key l");
    if (before < 0) return true;  // nothing to check it by
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(100ms);
      if (SoundStreams() > before) return true;
    }
  }
  std::printf("listening: no sound stream opened after pressing L\n");
  return false;
}

bool Run::AnyAwaiting(int camera) const {
  const auto now = Clock::now();
  for (const Outage& o : outages_)
    if (o.camera == camera && o.pictureAfter < 0 && now < o.backSteady + kPictureLimit) return true;
  return false;
}

std::vector<int> Run::FreeCameras() const {
  std::vector<int> free;
  for (int i = 0; i < kCameras; ++i)
    if (!AnyAwaiting(i) && i != slowed_) free.push_back(i);
  return free;
}

// Two cameras away for 2-10 s each; a third one slowed until the next round.
void Run::StartFaults() {
  if (slowed_ >= 0) SimRequest("POST", "/control/camera/" + Uid(slowed_) + "/slow?kbps=0&delayMs=0");
  slowed_ = -1;
  std::vector<int> free = FreeCameras();
  std::shuffle(free.begin(), free.end(), random_);
  for (size_t n = 0; n < 2 && n < free.size(); ++n) {
    const int ms = std::uniform_int_distribution<int>(kOutageMinMs, kOutageMaxMs)(random_);
    Outage o;
    o.camera = free[n];
    o.from = Wall::now();
    o.back = o.from + std::chrono::milliseconds(ms);
    o.backSteady = Clock::now() + std::chrono::milliseconds(ms);
    if (SimRequest("POST", "/control/camera/" + Uid(o.camera) + "/unreachable?ms=" + std::to_string(ms)) == 200)
      outages_.push_back(o);
  }
  if (free.size() > 2) {
    slowed_ = free[2];
    // Its sending capped at half again its stream's rate, and everything late.
    const int kbps = std::max(200, CameraState(slowed_)["videoKbps"].asInt() * 3 / 2 + 64);
    SimRequest("POST", "/control/camera/" + Uid(slowed_) + "/slow?kbps=" + std::to_string(kbps) +
                           "&delayMs=" + std::to_string(kSlowDelayMs));
  }
}

void Run::EndFaults() {
  if (slowed_ >= 0) SimRequest("POST", "/control/camera/" + Uid(slowed_) + "/slow?kbps=0&delayMs=0");
  slowed_ = -1;
}

void Run::Sample(bool afterBaseline, bool afterHalfway) {
  const ProcessFigures f = SampleProcess(client_->Pid());
  if (!f.ok) return;
  last_ = f;
  // The half-way sample closes the first half.
  const bool halfwayNow = afterHalfway && !halfway_.ok;
  if (halfwayNow) halfway_ = f;
  if (!afterBaseline) return;
  if (!baseline_.ok) {
    baseline_ = f;
    threadsAtBaseline_ = ThreadNames(client_->Pid());
    mappingsAtBaseline_ = ResidentByMapping(client_->Pid());
  }
  threadsLow_ = std::min(threadsLow_, f.threads);
  threadsHigh_ = std::max(threadsHigh_, f.threads);
  fdsLow_ = std::min(fdsLow_, f.fds);
  fdsHigh_ = std::max(fdsHigh_, f.fds);
  rssPeak_ = std::max(rssPeak_, f.rssKb);
  const bool secondHalf = afterHalfway && !halfwayNow;
  int& threads = secondHalf ? threadsSecondHalf_ : threadsFirstHalf_;
  int& fds = secondHalf ? fdsSecondHalf_ : fdsFirstHalf_;
  threads = std::max(threads, f.threads);
  fds = std::max(fds, f.fds);
}

struct ReturnFigures {
  std::vector<double> seconds;
  int missing = 0;
};

ReturnFigures Returns(const std::vector<Outage>& outages, Clock::time_point now) {
  ReturnFigures r;
  for (const Outage& o : outages) {
    if (o.pictureAfter >= 0) r.seconds.push_back(o.pictureAfter);
    else if (now >= o.backSteady + kPictureLimit) ++r.missing;
  }
  return r;
}

int Run::Go() {
  loadAtStart_ = LoadAverage();
  if (!Prepare() || !StartClient()) return 1;
  if (!WaitForAllPictures()) {
    std::printf("client output and log kept in %s\n", root_.c_str());
    return 1;
  }
  shownAt_ = Clock::now();
  const bool listening = StartListening();
  std::printf("listening on pane 1 (%s): %s\n", Name(0).c_str(),
              !listening ? "NOT STARTED" : SoundStreams() < 0 ? "asked (no sound server to check)" : "sound stream open");
  std::printf("running %d minutes: two cameras away for %d-%d s every %lld s, a third slowed (%d ms late, capped)\n",
              options_.minutes, kOutageMinMs / 1000, kOutageMaxMs / 1000, (long long)kFaultPeriod.count(),
              kSlowDelayMs);

  const auto end = shownAt_ + std::chrono::minutes(options_.minutes);
  auto nextFault = shownAt_ + kFaultPeriod, nextSample = shownAt_, nextSound = shownAt_ + kSoundSamplePeriod,
       nextProgress = shownAt_ + kProgressPeriod;
  while (Clock::now() < end && client_->Running()) {
    HandleLogLines();
    const auto now = Clock::now();
    if (now >= nextFault) {
      StartFaults();
      nextFault += kFaultPeriod;
    }
    if (now >= nextSample) {
      Sample(now - shownAt_ >= kBaselineAfter, now - shownAt_ >= std::chrono::minutes(options_.minutes) / 2);
      nextSample += kSamplePeriod;
    }
    if (now >= nextSound) {
      const int streams = SoundStreams();
      if (streams >= 0) ++soundSamples_, soundOpen_ += streams > 0;
      nextSound += kSoundSamplePeriod;
    }
    if (now >= nextProgress) {
      const ReturnFigures r = Returns(outages_, now);
      const double growth = baseline_.ok ? 100.0 * double(last_.rssKb - baseline_.rssKb) / double(baseline_.rssKb) : 0;
      std::printf("[%3lld min] resident %ld kB (%+.2f %% since minute 1), threads %d, descriptors %d; %zu outages, "
                  "picture again p95 %.2f s, missing %d; %d cameras send HD; load %s\n",
                  (long long)std::chrono::duration_cast<std::chrono::minutes>(now - shownAt_).count(), last_.rssKb,
                  growth, last_.threads, last_.fds, outages_.size(), Percentile(r.seconds, 0.95), r.missing,
                  CamerasSendingHd(), LoadAverage().c_str());
      nextProgress += kProgressPeriod;
    }
    std::this_thread::sleep_for(50ms);
  }
  EndFaults();
  // The last outages end and their pictures come back; then the settled figures.
  const auto settle = Clock::now() + std::chrono::milliseconds(kOutageMaxMs) + kPictureLimit;
  while (Clock::now() < settle && client_->Running()) {
    HandleLogLines();
    bool waiting = false;
    for (int i = 0; i < kCameras; ++i) waiting = waiting || AnyAwaiting(i);
    if (!waiting) break;
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(5s);
  HandleLogLines();
  std::map<std::string, int> threadsAtEnd;
  if (client_->Running()) {
    Sample(true, true);
    threadsAtEnd = ThreadNames(client_->Pid());
    mappingsAtEnd_ = ResidentByMapping(client_->Pid());
  }
  for (const auto& [name, count] : threadsAtEnd)
    if (count != threadsAtBaseline_[name])
      std::printf("  threads named \"%s\": %d after minute 1, %d at the end\n", name.c_str(), threadsAtBaseline_[name],
                  count);
  for (const auto& [name, count] : threadsAtBaseline_)
    if (!threadsAtEnd.count(name))
      std::printf("  threads named \"%s\": %d after minute 1, none at the end\n", name.c_str(), count);
  const int status = client_->Running() ? client_->Terminate(120s) : -3;
  return Report(status);
}

int Run::Report(int exitStatus) {
  bool met = true;
  const ReturnFigures r = Returns(outages_, Clock::now() + kPictureLimit);
  std::printf("\nlive soak: %d cameras (1280x720 HD / 640x360 SD, %d fps), 16-pane layout under Xvfb, all-day "
              "recording, %d minutes\n",
              kCameras, options_.fps, options_.minutes);
  std::printf("  machine: %u cores, load average (1/5/15 min) at start %s, at end %s\n",
              std::thread::hardware_concurrency(), loadAtStart_.c_str(), LoadAverage().c_str());
  std::printf("  client ended on SIGTERM with status %d%s\n", exitStatus,
              exitStatus == 0 ? "" : exitStatus == -3 ? " (it was gone before the end: CRASH?)" : "  (NOT CLEAN)");
  met = met && exitStatus == 0;

  const double growth =
      baseline_.ok ? 100.0 * double(last_.rssKb - baseline_.rssKb) / double(baseline_.rssKb) : 100.0;
  const double secondHalf =
      halfway_.ok ? 100.0 * double(last_.rssKb - halfway_.rssKb) / double(halfway_.rssKb) : 100.0;
  std::printf("  resident memory: %ld kB after minute 1, %ld kB half way, %ld kB at the end: %+.2f %% since minute 1 "
              "(target < %.0f %%), %+.2f %% over the second half; peak %ld kB\n",
              baseline_.rssKb, halfway_.rssKb, last_.rssKb, growth, kRssGrowthPercent, secondHalf, rssPeak_);
  // Where it grew: the process's own memory, or pages of its program and
  // libraries (code paths first taken late), or shared memory.
  std::printf("  of which own (anonymous) %ld -> %ld kB, mapped files %ld -> %ld kB, shared memory %ld -> %ld kB\n",
              baseline_.rssAnonKb, last_.rssAnonKb, baseline_.rssFileKb, last_.rssFileKb, baseline_.rssShmemKb,
              last_.rssShmemKb);
  if (!mappingsAtBaseline_.empty() && !mappingsAtEnd_.empty())
    std::printf("  largest changes since minute 1 by place:\n%s",
                LargestGrowth(mappingsAtBaseline_, mappingsAtEnd_, 8).c_str());
  // Each file cut briefly runs the old file's writer beside the new one, so
  // the count moves by a few from sample to sample.  Constant means the
  // second half goes no higher than the first.
  std::printf("  threads: %d after minute 1, %d half way, %d at the end (%d to %d after minute 1; highest %d in the "
              "first half, %d in the second); target: the second half no higher\n",
              baseline_.threads, halfway_.threads, last_.threads, threadsLow_, threadsHigh_, threadsFirstHalf_,
              threadsSecondHalf_);
  std::printf("  file descriptors: %d after minute 1, %d half way, %d at the end (%d to %d after minute 1; highest %d "
              "in the first half, %d in the second); target: the second half no higher\n",
              baseline_.fds, halfway_.fds, last_.fds, fdsLow_, fdsHigh_, fdsFirstHalf_, fdsSecondHalf_);
  met = met && baseline_.ok && halfway_.ok && growth < kRssGrowthPercent &&
        threadsSecondHalf_ <= threadsFirstHalf_ && fdsSecondHalf_ <= fdsFirstHalf_;

  std::printf("  %zu outages: a new picture on screen after the camera was reachable again: p50 %.2f s, p95 %.2f s, "
              "max %.2f s (target p95 <= %.0f s); none within %lld s: %d\n",
              outages_.size(), Percentile(r.seconds, 0.5), Percentile(r.seconds, 0.95),
              r.seconds.empty() ? 0.0 : *std::max_element(r.seconds.begin(), r.seconds.end()), kReturnP95Seconds,
              (long long)kPictureLimit.count(), r.missing);
  met = met && !r.seconds.empty() && Percentile(r.seconds, 0.95) <= kReturnP95Seconds && r.missing == 0;
  if (soundSamples_ > 0)
    std::printf("  listening: the sound stream was open in %d of %d samples\n", soundOpen_, soundSamples_);

  // The recordings, read back once the client has finished them.
  RecordingCheckInput input;
  input.folder = videos_.string();
  input.leftOutMs = jumpsMs_;
  input.minimumHole = kHoleMinimumSeconds;
  input.allowance = kHoleAllowanceSeconds;
  for (int i = 0; i < kCameras; ++i) {
    input.cameraNames.push_back(Name(i));
    input.outages.emplace_back();
    for (const Outage& o : outages_)
      if (o.camera == i) input.outages.back().push_back({WallSeconds(o.from), WallSeconds(o.back)});
  }
  const RecordingCheck check = CheckRecordings(input);
  std::printf("  recordings: %d files (%d not of a camera), %d decode clean (target: all); longest %.1f s (files cut "
              "at 600 s); longest step inside a file %.2f s\n",
              check.files, check.foreign, check.clean, check.longest, check.longestStep);
  std::printf("  holes in a camera's recordings: %d of %.1f s or more; longest beyond the camera's outage %.2f s "
              "(target <= %.0f s); over it: %d\n",
              check.holes, kHoleMinimumSeconds, check.worstExcess, kHoleAllowanceSeconds, check.overAllowance);
  met = met && check.files > 0 && check.clean == check.files && check.overAllowance == 0;

  std::printf("  result: %s\n", met ? "every target met" : "TARGET MISSED");
  if (met) {
    fs::remove_all(root_);
  } else {
    std::printf("  client output, log and recordings kept in %s\n", root_.c_str());
  }
  return met ? 0 : 1;
}

}  // namespace

int RunLiveSoak(const LiveSoakOptions& options) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows while it runs into a file
  return Run(options).Go();
}
