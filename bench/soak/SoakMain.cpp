// ravik-soak: endurance runs that take minutes, printed as figures beside
// their targets.  Run by `./ravik.sh soak`, never by the test suite.
//
//   ravik-soak kill-recording [N]  N times: record one simulated camera with
//                                  ravik-cam, SIGKILL it at a random moment,
//                                  then decode the file and measure what was lost
//   ravik-soak kill-store [N]      N times: a child changes a setting in
//                                  Camera.db as fast as it can and reports each
//                                  acknowledged change; SIGKILL it at a random
//                                  moment; the file must pass SQLite's check
//                                  and hold every acknowledged change
//   ravik-soak cycles [N]          N connect/disconnect cycles of one camera in
//                                  this process: threads, descriptors, memory
//   ravik-soak live [--minutes M] [--fps F]
//                                  the real client with 16 cameras, all-day
//                                  recording and listening for M minutes (30)
//                                  while cameras go away and come back
//                                  (LiveSoak.h); F: the cameras' frame rate (15)
//   ravik-soak all [--minutes M]   the four with their default counts
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CamSession.h"
#include "LiveSoak.h"
#include "ProcessFigures.h"
#include "RecordingReadBack.h"
#include "store/CameraDB.h"
#include "SimProcess.h"
#include "videolib/VelmorVideoSDK.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kUid[] = "RVKS-000001-SOAK";
constexpr char kPassword[] = "soak-cam1";

std::string World() {
  return std::string(R"({ "accounts": [ { "user": "soak@ravik.test", "password": "soak-pass1", "cameras": [
    { "uid": ")") + kUid + R"(", "deviceName": "Soak", "devicePass": ")" + kPassword +
         R"(", "deviceType": 8, "isShare": 0, "videoFps": 25, "hdSize": [1280, 720] } ] } ] })";
}

std::mt19937& Random() {
  static std::mt19937 generator(std::random_device{}());
  return generator;
}
int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random()); }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Starts a program with its standard output on a pipe; the read end is *out.
pid_t Spawn(const std::vector<std::string>& words, int* out) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(ends[1]);
  *out = ends[0];
  return child;
}

// One line from fd, or false at its end.
bool ReadLine(int fd, std::string* line) {
  line->clear();
  char c;
  while (read(fd, &c, 1) == 1) {
    if (c == '\n') return true;
    *line += c;
  }
  return !line->empty();
}

std::string ProgramBeside(const char* self, const char* name) {
  return (fs::path(self).parent_path() / name).string();
}

int KillRecording(const char* self, int runs) {
  videolib_test::SimProcess sim;
  std::string error;
  if (!sim.Start(RAVIK_SIM_PATH, World(), &error)) {
    std::printf("ravik-sim did not start: %s\n", error.c_str());
    return 1;
  }
  const fs::path folder = fs::temp_directory_path() / ("ravik-soak-rec-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string cam = ProgramBeside(self, "ravik-cam");
  int clean = 0, withinLoss = 0;
  double worstLoss = 0;
  std::printf("%4s  %8s  %8s  %8s  %8s  %s\n", "run", "killed", "in file", "lost", "GOP", "file");
  for (int i = 1; i <= runs; ++i) {
    const fs::path dir = folder / std::to_string(i);
    fs::create_directories(dir);
    int out = -1;
    const pid_t child = Spawn({cam, "--server", sim.LinkServer(), "--password", kPassword, "record", kUid, "600",
                               dir.string()},
                              &out);
    std::string line, path;
    while (ReadLine(out, &line)) {
      if (line.rfind("recording ", 0) == 0) {
        path = line.substr(10);
        break;
      }
    }
    const Clock::time_point started = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(Between(2000, 12000)));
    kill(child, SIGKILL);
    const double recorded = Seconds(Clock::now() - started);
    waitpid(child, nullptr, 0);
    close(out);
    if (path.empty()) {
      std::printf("%4d  ravik-cam never started recording\n", i);
      continue;
    }
    const FileFigures f = ReadBack(path);
    const double lost = recorded - f.seconds;
    const bool ok = f.clean && lost <= f.longestGop + 1.0;
    clean += f.clean;
    withinLoss += ok;
    worstLoss = std::max(worstLoss, lost);
    std::printf("%4d  %7.2fs  %7.2fs  %7.2fs  %7.2fs  %s%s\n", i, recorded, f.seconds, lost, f.longestGop,
                fs::path(path).filename().c_str(), f.clean ? "" : ("  NOT CLEAN: " + f.why).c_str());
  }
  std::printf("\nSIGKILL while recording: %d of %d files decode clean (target: all); %d of %d lost at most one "
              "GOP + 1 s (target: all); worst loss %.2f s\n",
              clean, runs, withinLoss, runs, worstLoss);
  fs::remove_all(folder);
  return clean == runs && withinLoss == runs ? 0 : 1;
}

// The child of kill-store: changes one stored value as fast as the disk
// allows and reports each change once SQLite has committed it.
int StoreWriter(const std::string& path) {
  CCameraDB db(path);
  if (!db.SaveDeviceInfo(kUid, "Soak", kPassword, "", "soak@ravik.test", 8, 1, 0)) return 1;
  for (int n = 1;; ++n) {
    const bool stored = db.SetVideoWndIndex(kUid, n) && db.SaveAppSetting(n % 2, 1 + n % 60, 0, "/p/", "/v/");
    if (!stored) return 1;
    std::printf("ack %d\n", n);
    std::fflush(stdout);
  }
}

bool IntegrityOk(const std::string& path) {
  sqlite3* db = nullptr;
  bool ok = false;
  // Read-write, as the next start opens it: a journal the killed writer left
  // behind is rolled back first, which a read-only connection cannot do.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_exec(db, "PRAGMA integrity_check",
                 [](void* result, int, char** row, char**) {
                   *static_cast<bool*>(result) = row[0] && std::strcmp(row[0], "ok") == 0;
                   return 0;
                 },
                 &ok, nullptr);
  }
  sqlite3_close(db);
  return ok;
}

int KillStore(const char* self, int runs) {
  const fs::path folder = fs::temp_directory_path() / ("ravik-soak-db-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / "Camera.db").string();
  int intact = 0, complete = 0;
  long acknowledged = 0;
  for (int i = 1; i <= runs; ++i) {
    int out = -1;
    const pid_t child = Spawn({self, "store-writer", path}, &out);
    const Clock::time_point killAt = Clock::now() + std::chrono::milliseconds(Between(50, 600));
    std::string line;
    int lastAck = 0;
    // Acknowledgements are read until the kill; one still in the pipe after
    // it was acknowledged too, so the pipe is drained afterwards.
    while (Clock::now() < killAt && ReadLine(out, &line))
      if (line.rfind("ack ", 0) == 0) lastAck = std::atoi(line.c_str() + 4);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    while (ReadLine(out, &line))
      if (line.rfind("ack ", 0) == 0) lastAck = std::atoi(line.c_str() + 4);
    close(out);
    acknowledged += lastAck;
    const bool ok = IntegrityOk(path);
    int stored = -1;
    if (ok) {
      CCameraDB db(path);
      stored = db.GetVideoWndIndex(kUid);
    }
    intact += ok;
    complete += ok && stored >= lastAck;
    if (!ok || stored < lastAck)
      std::printf("run %d: integrity %s, last acknowledged %d, stored %d\n", i, ok ? "ok" : "FAILED", lastAck, stored);
  }
  std::printf("SIGKILL while writing Camera.db: %d of %d files pass the integrity check, %d of %d hold every "
              "acknowledged change (targets: all); %ld changes acknowledged in all\n",
              intact, runs, complete, runs, acknowledged);
  fs::remove_all(folder);
  return intact == runs && complete == runs ? 0 : 1;
}

int Cycles(int runs) {
  videolib_test::SimProcess sim;
  std::string error;
  if (!sim.Start(RAVIK_SIM_PATH, World(), &error)) {
    std::printf("ravik-sim did not start: %s\n", error.c_str());
    return 1;
  }
  apiInitVelmorVideoSDK();
  apiSetLinkServer(sim.LinkServer().c_str());
  auto sample = [] { return SampleProcess(0); };
  ProcessFigures base, end;
  int opened = 0;
  const int warmUp = std::min(10, runs);
  for (int i = 1; i <= runs; ++i) {
    {
      CamSession session("Soak", kUid, kPassword);
      int state = 0;
      opened += session.Open(20000, &state) && session.WaitPictures(5, 20000);
    }
    if (i == warmUp) base = sample();
  }
  // Threads that end after a close may take a moment to be reaped.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  end = sample();
  apiReleaseVelmorVideoSDK();
  const double growth = base.rssKb ? 100.0 * (end.rssKb - base.rssKb) / base.rssKb : 0;
  std::printf("%d connect/disconnect cycles (%d showed pictures): after cycle %d / after cycle %d: threads %d / %d, "
              "descriptors %d / %d, resident memory %ld / %ld kB (%+.1f %%); target: no growth\n",
              runs, opened, warmUp, runs, base.threads, end.threads, base.fds, end.fds, base.rssKb, end.rssKb, growth);
  return opened == runs && end.threads <= base.threads && end.fds <= base.fds ? 0 : 1;
}

int Count(int argc, char** argv, int fallback) { return argc > 2 ? std::max(1, std::atoi(argv[2])) : fallback; }

// live [--minutes N] [--fps F]; false on a word it does not know.
bool LiveOptions(int argc, char** argv, int first, LiveSoakOptions* options) {
  for (int i = first; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--minutes" && i + 1 < argc) options->minutes = std::max(1, std::atoi(argv[++i]));
    else if (word == "--fps" && i + 1 < argc) options->fps = std::clamp(std::atoi(argv[++i]), 1, 30);
    else return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "store-writer" && argc > 2) return StoreWriter(argv[2]);
  if (command == "kill-recording") return KillRecording(argv[0], Count(argc, argv, 20));
  if (command == "kill-store") return KillStore(argv[0], Count(argc, argv, 50));
  if (command == "cycles") return Cycles(Count(argc, argv, 100));
  LiveSoakOptions live;
  if (command == "live" && LiveOptions(argc, argv, 2, &live)) return RunLiveSoak(live);
  if (command == "all" && LiveOptions(argc, argv, 2, &live)) {
    const int a = KillRecording(argv[0], 20);
    const int b = KillStore(argv[0], 50);
    const int c = Cycles(100);
    const int d = RunLiveSoak(live);
    return a || b || c || d;
  }
  std::fputs("usage: ravik-soak kill-recording [N] | kill-store [N] | cycles [N] | live [--minutes M] [--fps F] | "
             "all [--minutes M] [--fps F]\n",
             stderr);
  return 2;
}
