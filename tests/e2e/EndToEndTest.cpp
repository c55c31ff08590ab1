// The real ravik on a virtual X server against a real ravik-sim: the
// remembered account signs in by itself, the cameras come back in the panes
// they had, live pictures reach the screen, a click on the panel's layout
// button changes the grid through the worker, and SIGTERM closes the program
// in order with the layout and the pane indexes stored.  And the update as a
// user meets it: OK on the question after start, the package downloaded and
// verified, the configured install command given it, and Ravik closed.
// And a camera on the local network added from the panel's "Add Camera…"
// against GStreamer's RTSP server: it plays beside the cloud's, records and
// snapshots.  And an ONVIF camera found by the Add Camera dialog's search
// at the simulator's discovery address, added, played and moved with the
// panel's pad, in a private network of the test's own.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QGuiApplication>
#include <httplib.h>
#include <json/json.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PrivateNetwork.h"
#include "ScreenCheck.h"
#include "home/HomeGeometry.h"
#include "home/HomeIds.h"
#include "store/CameraDB.h"
#include "support/RtspTestServer.h"
#include "support/XvfbServer.h"
#include "support/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

const char kUser[] = "e2e@ravik.test";
const char kPassword[] = "e2e-pass1";
struct WorldCamera {
  const char* uid;
  const char* name;
  int storedPane;  // -1: closed last time
};
const WorldCamera kCameras[] = {{"RVKE-000001-AAA", "Porch", 0},
                                {"RVKE-000002-BBB", "Garden", 1},
                                {"RVKE-000003-CCC", "Garage", 3},
                                {"RVKE-000004-DDD", "Attic", -1}};

std::string WorldJson() {
  std::ostringstream out;
  out << R"({"accounts":[{"user":")" << kUser << R"(","password":")" << kPassword << R"(","cameras":[)";
  bool first = true;
  for (const WorldCamera& c : kCameras) {
    out << (first ? "" : ",") << R"({"uid":")" << c.uid << R"(","deviceName":")" << c.name
        << R"(","devicePass":"cam1234","deviceType":8,"isShare":0,"videoFps":10,)"
        << R"("hdSize":[640,360],"sdSize":[320,180]})";
    first = false;
  }
  // Nothing newer is published: the update question is modal and would sit
  // over the grid while the test clicks it.
  out << R"(]}],"app":{"newVersion":"0.0.0.0"}})";
  return out.str();
}

// The ONVIF camera the search finds: the simulator's only one, with PTZ.
const char kOnvifName[] = "porch";
const char kOnvifPassword[] = "onvif-e2e1";

// The cloud's world and one ONVIF camera on free ports, answering the
// unicast probe only (the test types the discovery address).
std::string WorldWithOnvifCameraJson() {
  Json::Value world;
  std::string errors;
  const std::string cloud = WorldJson();
  std::unique_ptr<Json::CharReader>(Json::CharReaderBuilder().newCharReader())
      ->parse(cloud.data(), cloud.data() + cloud.size(), &world, &errors);
  Json::Value camera;
  camera["name"] = kOnvifName;
  camera["maker"] = "Ravik Sim";
  camera["model"] = "RS-PTZ200";
  camera["user"] = "admin";
  camera["password"] = kOnvifPassword;
  camera["ptz"] = true;
  camera["mainSize"].append(640);
  camera["mainSize"].append(360);
  camera["subSize"].append(320);
  camera["subSize"].append(180);
  camera["fps"] = 10;
  world["onvifCameras"].append(camera);
  world["onvif"]["basePort"] = 0;
  world["onvif"]["rtspPort"] = 0;
  world["onvif"]["discoveryPort"] = 0;
  return Json::writeString(Json::StreamWriterBuilder(), world);
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  ::close(fd);
  return ntohs(addr.sin_port);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a program with its output in a file; the process is ended (SIGTERM,
// then SIGKILL) when the object goes unless it was waited for.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& output)
      : output_(output) {
    pid_ = ::fork();
    if (pid_ == 0) {
      FILE* out = std::fopen(output.c_str(), "w");
      if (out) {
        ::dup2(fileno(out), 1);
        ::dup2(fileno(out), 2);
      }
      for (const std::string& pair : env) ::putenv(const_cast<char*>(pair.c_str()));
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (Wait(20) < -1) {
      ::kill(pid_, SIGKILL);
      Wait(20);
    }
  }
  // The exit status, -1 for a signal, -2 when it still runs after seconds.
  int Wait(int seconds) {
    int status = 0;
    bool ended = WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(seconds), 250ms);
    if (!ended) return -2;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  pid_t Pid() const { return pid_; }
  void Signal(int signal) const { ::kill(pid_, signal); }
  std::string Output() const { return ReadFile(output_); }

 private:
  pid_t pid_ = -1;
  fs::path output_;
};

// Runs a shell command and returns what it printed.
std::string CommandOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    ::pclose(pipe);
  }
  return text;
}

// Runs xdotool and returns what it printed.
std::string XdoTool(const std::string& arguments) {
  return CommandOutput(std::string(RAVIK_XDOTOOL) + " " + arguments + " 2>/dev/null");
}

// A window's place on the screen by its X id.
QRect WindowRect(const std::string& id) {
  const std::string shell = XdoTool("getwindowgeometry --shell " + id);
  int x = 0, y = 0, w = 0, h = 0;
  std::istringstream values(shell);
  std::string line;
  while (std::getline(values, line)) {
    if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2);
    if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2);
    if (line.rfind("WIDTH=", 0) == 0) w = std::atoi(line.c_str() + 6);
    if (line.rfind("HEIGHT=", 0) == 0) h = std::atoi(line.c_str() + 7);
  }
  return QRect(x, y, w, h);
}

// The main window's place on the screen, found by its caption.
QRect MainWindowRect() {
  const std::string ids = XdoTool("search --onlyvisible --name '^Ravik'");
  std::istringstream lines(ids);
  std::string id;
  QRect best;
  while (std::getline(lines, id)) {
    const QRect rect = WindowRect(id);
    if (rect.width() * rect.height() > best.width() * best.height()) best = rect;
  }
  return best;
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    root_ = fs::path(home) / "e2e";
    fs::remove_all(root_);
    fs::create_directories(root_ / "sim");
    dataFolder_ = fs::path(std::getenv("XDG_DATA_HOME")) / "Ravik";
    fs::remove_all(dataFolder_);
    fs::create_directories(dataFolder_);
    std::ofstream(root_ / "world.json") << WorldJson();
  }

  void StartSim() {
    cloudPort_ = FreePort();
    linkPort_ = FreePort();
    controlPort_ = FreePort();
    const std::string control = std::to_string(controlPort_);
    const std::string download = std::to_string(FreePort());
    sim_ = std::make_unique<Child>(
        std::vector<std::string>{RAVIK_SIM_BIN, "--world", (root_ / "world.json").string(), "--state",
                                 (root_ / "sim").string(), "--cloud-port", std::to_string(cloudPort_),
                                 "--link-port", std::to_string(linkPort_), "--control-port", control,
                                 "--download-port", download},
        std::vector<std::string>{}, root_ / "sim.log");
    installerPort_ = std::atoi(download.c_str());
    ASSERT_TRUE(WaitUntil([&] { return sim_->Output().find("ravik-sim ready") != std::string::npos; }, 120s, 250ms))
        << sim_->Output();
  }

  // What an earlier session left: the remembered account with automatic
  // sign-in, the cameras with their panes, the 4-pane layout.
  void SeedStore() {
    CCameraDB db((dataFolder_ / CCameraDB::kFileName).string());
    ASSERT_TRUE(db.SaveUserInfo(kUser, kPassword, "", 1, 1));
    for (const WorldCamera& c : kCameras) {
      ASSERT_TRUE(db.SaveDeviceInfo(c.uid, c.name, "cam1234", "52063714", kUser, 8, 1, 0));
      ASSERT_TRUE(db.SetVideoWndIndex(c.uid, c.storedPane));
    }
    ASSERT_TRUE(db.SetVideoWndMode(4));
  }

  // Posts a JSON body to the simulator's control endpoint; its answer.
  Json::Value Control(const std::string& path, const Json::Value& body) {
    httplib::Client client("127.0.0.1", controlPort_);
    const auto reply = client.Post(path, Json::writeString(Json::StreamWriterBuilder(), body), "application/json");
    Json::Value answer;
    std::string errors;
    if (!reply || reply->status != 200) return answer;
    std::unique_ptr<Json::CharReader>(Json::CharReaderBuilder().newCharReader())
        ->parse(reply->body.data(), reply->body.data() + reply->body.size(), &answer, &errors);
    return answer;
  }

  Json::Value ControlGet(const std::string& path) {
    httplib::Client client("127.0.0.1", controlPort_);
    const auto reply = client.Get(path);
    Json::Value answer;
    std::string errors;
    if (!reply || reply->status != 200) return answer;
    std::unique_ptr<Json::CharReader>(Json::CharReaderBuilder().newCharReader())
        ->parse(reply->body.data(), reply->body.data() + reply->body.size(), &answer, &errors);
    return answer;
  }

  void StartRavik(const std::vector<std::string>& extraEnv = {}) {
    env_ = {"RAVIK_CLOUD_HOST=localhost",
            "RAVIK_CLOUD_PORT=" + std::to_string(cloudPort_),
            "RAVIK_UPDATE_HOST=localhost",
            "RAVIK_UPDATE_PORT=" + std::to_string(cloudPort_),
            "RAVIK_INSTALLER_HOST=localhost",
            "RAVIK_INSTALLER_PORT=" + std::to_string(installerPort_),
            "RAVIK_LINK_SERVER=127.0.0.1:" + std::to_string(linkPort_),
            "RAVIK_CA_FILE=" + (root_ / "sim" / "ca.pem").string(),
            "LANG=en_US.UTF-8",
            "LC_ALL=en_US.UTF-8"};
    env_.insert(env_.end(), extraEnv.begin(), extraEnv.end());
    ravik_ = std::make_unique<Child>(std::vector<std::string>{RAVIK_BIN}, env_, root_ / "ravik.out");
  }

  std::string Diagnostics() const {
    std::string text = "\n--- ravik output:\n" + (ravik_ ? ravik_->Output() : "");
    for (const auto& entry : fs::recursive_directory_iterator(dataFolder_ / "Log"))
      if (entry.is_regular_file()) text += "\n--- " + entry.path().string() + ":\n" + ReadFile(entry.path());
    return text;
  }

  // The view is what lies right of the left bar (240 wide plus its splitter).
  QRect ViewRect(const QRect& window) const {
    constexpr int kLeftBar = 246;
    return QRect(window.left() + kLeftBar, window.top(), window.width() - kLeftBar, window.height());
  }
  static QRect Cell(const QRect& view, int columns, int index) {
    const int w = view.width() / columns, h = view.height() / columns;
    return QRect(view.left() + (index % columns) * w, view.top() + (index / columns) * h, w, h);
  }

  // The panel's pages (function, camera list, account) on the screen.
  static QRect PagesRect(const QRect& window) {
    const int panelTop = window.top() + 18;  // under the bar's gripper
    const int panelHeight = window.bottom() + 1 - panelTop;
    return QRect(window.left(), panelTop + panelHeight - home::kPagesFromBottom, 240, home::kPageHeight);
  }

  // Clicks a button of the panel's function page.
  void ClickFunctionButton(const QRect& window, int id) {
    const QRect button = home::FunctionButtonRect(id, 240);
    const QPoint at = PagesRect(window).topLeft() + button.center();
    XdoTool("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
  }

  // A private X server that chose its own free display (ravik and this
  // program's screenshots both use it), ravik-sim, the stored session and
  // ravik, up to its main window.
  void StartScreenAndRavik(QRect* window) {
    x_ = std::make_unique<XvfbServer>();
    ASSERT_TRUE(x_->Running()) << x_->Error();
    ::setenv("DISPLAY", x_->Display().c_str(), 1);
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    ASSERT_NO_FATAL_FAILURE(StartSim());
    ASSERT_NO_FATAL_FAILURE(SeedStore());
    StartRavik();
    ASSERT_TRUE(WaitUntil([&] {
      *window = MainWindowRect();
      return window->width() >= 1024 && window->height() >= 768;
    }, 120s, 250ms)) << "no main window appeared" << Diagnostics();
  }

  // Files under folder whose names start with prefix.
  static std::vector<fs::path> FilesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      if (it->is_regular_file() && it->path().filename().string().rfind(prefix, 0) == 0) found.push_back(it->path());
    return found;
  }

  // Made before the programs below and gone after them.
  std::unique_ptr<XvfbServer> x_;
  int argc_ = 1;
  char name_[16] = "e2e_ravik_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
  fs::path root_, dataFolder_;
  int cloudPort_ = 0, linkPort_ = 0, installerPort_ = 0, controlPort_ = 0;
  std::vector<std::string> env_;
  std::unique_ptr<Child> sim_;
  std::unique_ptr<Child> ravik_;
};

TEST_F(EndToEndTest, SignsInReopensShowsLiveSwitchesLayoutAndClosesInOrder) {
  QRect window;
  ASSERT_NO_FATAL_FAILURE(StartScreenAndRavik(&window));

  // The stored panes 0, 1 and 3 of the 2 × 2 grid show live pictures; pane 2 stays empty.
  const QRect view = ViewRect(window);
  QImage screen;
  const bool live = WaitUntil([&] {
    screen = GrabRootWindow();
    return ShowsColourBars(screen, Cell(view, 2, 0)) && ShowsColourBars(screen, Cell(view, 2, 1)) &&
           ShowsColourBars(screen, Cell(view, 2, 3));
  }, 180s, 250ms);
  if (!live) screen.save(QString::fromStdString((root_ / "four-panes.png").string()));
  ASSERT_TRUE(live) << "screenshot kept in " << root_ << Diagnostics();
  EXPECT_FALSE(ShowsColourBars(screen, Cell(view, 2, 2)));

  // The panel's 16-pane button: the worker lays the grid out again and the
  // cameras keep their panes, now in the first row of a 4 × 4 grid.
  ClickFunctionButton(window, home::kPane16Button);
  const bool sixteen = WaitUntil([&] {
    screen = GrabRootWindow();
    return ShowsColourBars(screen, Cell(view, 4, 0)) && ShowsColourBars(screen, Cell(view, 4, 1)) &&
           ShowsColourBars(screen, Cell(view, 4, 3)) && !ShowsColourBars(screen, Cell(view, 4, 2));
  }, 120s, 250ms);
  // Kept either way: the picture a person looks at when the check is in doubt.
  screen.save(QString::fromStdString((root_ / "sixteen-panes.png").string()));
  ASSERT_TRUE(sixteen) << "screenshot kept in " << root_ << Diagnostics();

  // The camera list's menu on the first camera (shown in pane 0, so
  // connected): "Camera Settings" opens the settings window over the frame.
  const int panelTop = window.top() + 18;
  const QPoint entry(window.left() + 60, panelTop + 35 / 2);
  // The menu is a window of its own: one more of ravik's windows is shown.
  const auto shownWindows = [&] {
    const std::string ids = XdoTool("search --onlyvisible --pid " + std::to_string(ravik_->Pid()));
    return std::count(ids.begin(), ids.end(), '\n');
  };
  const auto before = shownWindows();
  XdoTool("mousemove " + std::to_string(entry.x()) + " " + std::to_string(entry.y()) + " click 3");
  ASSERT_TRUE(WaitUntil([&] { return shownWindows() > before; }, 60s, 250ms)) << "no menu" << Diagnostics();
  XdoTool("mousemove " + std::to_string(entry.x() + 30) + " " + std::to_string(entry.y() + 12) + " click 1");
  std::string settingsWindow;
  const bool opened = WaitUntil([&] {
    settingsWindow = XdoTool("search --onlyvisible --name '^Camera Settings$'");
    return !settingsWindow.empty();
  }, 60s, 250ms);
  screen = GrabRootWindow();
  screen.save(QString::fromStdString((root_ / "camera-settings.png").string()));
  ASSERT_TRUE(opened) << "screenshot kept in " << root_ << Diagnostics();
  XdoTool("key --window " + settingsWindow.substr(0, settingsWindow.find('\n')) + " Escape");
  EXPECT_TRUE(WaitUntil([&] { return XdoTool("search --onlyvisible --name '^Camera Settings$'").empty(); },
                        30s, 250ms));

  // An orderly end: the program stores the layout and every shown camera's pane.
  ravik_->Signal(SIGTERM);
  EXPECT_EQ(ravik_->Wait(120), 0) << Diagnostics();
  ravik_.reset();

  CCameraDB db((dataFolder_ / CCameraDB::kFileName).string());
  EXPECT_EQ(db.GetVideoWndMode(), 16);
  for (const WorldCamera& c : kCameras) EXPECT_EQ(db.GetVideoWndIndex(c.uid), c.storedPane) << c.name;
}

// A camera on the local network the way a user adds one: the panel's "Add
// Camera…", the values typed into the dialog, Enter to test, Enter to save;
// a double click opens it in the free pane beside the cloud's cameras, and
// the panel's capture and record buttons make a picture and an MP4 of it.
TEST_F(EndToEndTest, AddsALocalCameraThatPlaysBesideTheCloudsRecordsAndSnapshots) {
  const std::string streams = (root_ / "rtsp").string();
  fs::create_directories(streams);
  const std::string main = RtspTestServer::MakeStream(streams, "h264", 640, 360, 3);
  ASSERT_FALSE(main.empty()) << "ffmpeg could not encode the test stream";
  RtspTestServer rtsp;
  ASSERT_TRUE(rtsp.Start({{"/main", main}}, "admin", "lan-Secret5", streams)) << rtsp.Error();

  QRect window;
  ASSERT_NO_FATAL_FAILURE(StartScreenAndRavik(&window));
  const QRect view = ViewRect(window);
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(GrabRootWindow(), Cell(view, 2, 0)); }, 180s, 250ms))
      << "the cloud's cameras show nothing" << Diagnostics();

  ClickFunctionButton(window, home::kAddCameraButton);
  std::string dialog;
  ASSERT_TRUE(WaitUntil([&] {
    dialog = XdoTool("search --onlyvisible --name '^Camera on the local network$'");
    return !dialog.empty();
  }, 60s, 250ms)) << "no Add Camera dialog" << Diagnostics();
  dialog = dialog.substr(0, dialog.find('\n'));
  // The name field has the focus; Tab walks the fields in order.
  const std::string typing = "type --window " + dialog + " --delay 20 ";
  const std::string key = "key --window " + dialog + " ";
  XdoTool(typing + "'Lan cam'");
  XdoTool(key + "Tab");
  XdoTool(typing + "'" + rtsp.Url("/main") + "'");
  XdoTool(key + "Tab Tab");
  XdoTool(typing + "admin");
  XdoTool(key + "Tab");
  XdoTool(typing + "lan-Secret5");
  // Enter tests; once the test succeeded Save has the focus and Enter saves.
  // A press that came before the test ended only tests again.
  XdoTool(key + "Return");
  const fs::path store = dataFolder_ / CCameraDB::kFileName;
  const auto saved = [&] {
    CCameraDB db(store.string());
    return db.LoadLocalCameras(kUser).size() == 1;
  };
  bool done = false;
  for (int attempt = 0; attempt < 6 && !done; ++attempt) {
    done = WaitUntil(saved, 10s, 250ms);
    if (!done) XdoTool(key + "Return");
  }
  GrabRootWindow().save(QString::fromStdString((root_ / "local-camera-dialog.png").string()));
  ASSERT_TRUE(done) << "the camera was not saved; screenshot kept in " << root_ << Diagnostics();
  EXPECT_TRUE(WaitUntil([&] { return XdoTool("search --onlyvisible --name '^Camera on the local network$'").empty(); },
                        30s, 250ms));

  // The fifth row of the list (after the cloud's four): a double click opens
  // it in the free pane of the 2 × 2 grid.
  const int panelTop = window.top() + 18;
  const QPoint row(window.left() + 60, panelTop + 4 * 35 + 35 / 2);
  XdoTool("mousemove " + std::to_string(row.x()) + " " + std::to_string(row.y()) + " click --repeat 2 --delay 80 1");
  QImage screen;
  const bool playing = WaitUntil([&] {
    screen = GrabRootWindow();
    return ShowsAPicture(screen, Cell(view, 2, 2)) && ShowsColourBars(screen, Cell(view, 2, 0));
  }, 60s, 250ms);
  screen.save(QString::fromStdString((root_ / "local-camera-pane.png").string()));
  ASSERT_TRUE(playing) << "screenshot kept in " << root_ << Diagnostics();

  ClickFunctionButton(window, home::kCaptureButton);
  ClickFunctionButton(window, home::kRecordStartButton);
  std::this_thread::sleep_for(6s);  // the recording's length: more than 25 pictures
  ClickFunctionButton(window, home::kRecordStopButton);
  const fs::path home = std::getenv("HOME");
  std::vector<fs::path> pictures, videos;
  EXPECT_TRUE(WaitUntil([&] {
    pictures = FilesStartingWith(home / "Pictures", "Lan cam_");
    videos = FilesStartingWith(home / "Videos", "Lan cam_");
    return !pictures.empty() && !videos.empty();
  }, 30s, 250ms)) << "no snapshot or recording of the local camera" << Diagnostics();
  for (const fs::path& picture : pictures) EXPECT_FALSE(QImage(QString::fromStdString(picture.string())).isNull()) << picture;
  for (const fs::path& video : videos) {
    // Read back by libavformat's own reader: every frame of the file decodes.
    const std::string answer =
        CommandOutput("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                      "stream=codec_name,nb_read_frames -of csv=p=0 '" + video.string() + "' 2>&1");
    EXPECT_EQ(answer.rfind("h264,", 0), 0u) << video << ": " << answer;
    EXPECT_GT(std::atoi(answer.c_str() + 5), 25) << video << ": " << answer;
  }

  ravik_->Signal(SIGTERM);
  EXPECT_EQ(ravik_->Wait(120), 0) << Diagnostics();
  ravik_.reset();
  CCameraDB db(store.string());
  const auto local = db.LoadLocalCameras(kUser);
  ASSERT_EQ(local.size(), 1u);
  EXPECT_EQ(db.GetVideoWndIndex(local[0].uid), 2) << "the local camera's pane was not kept";
}

// The update the way a user meets it: a newer version is on offer, so the
// question comes up after start; OK downloads and verifies the package, the
// configured install command receives it, and Ravik closes.
TEST_F(EndToEndTest, InstallsAnOfferedUpdateAndCloses) {
  const XvfbServer x;
  ASSERT_TRUE(x.Running()) << x.Error();
  ::setenv("DISPLAY", x.Display().c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(StartSim());
  ASSERT_NO_FATAL_FAILURE(SeedStore());
  Json::Value offer;
  offer["newVersion"] = "127.0.0.1";
  offer["installName"] = "ravik_127.0.0.1_amd64";
  offer["installerSize"] = 300000;
  const Json::Value served = Control("/control/cloud/app", offer);
  ASSERT_TRUE(served["sha256"].isString()) << served;

  // The install command records the file it was given and keeps a copy.
  const fs::path script = root_ / "install.sh";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" << (root_ / "installed-path").string()
                        << "\"\ncp \"$1\" \"" << (root_ / "installed.deb").string() << "\"\n";
  fs::permissions(script, fs::perms::owner_all);
  StartRavik({"RAVIK_INSTALL_COMMAND=" + script.string() + " <file>"});

  std::string question;
  ASSERT_TRUE(WaitUntil([&] {
    question = XdoTool("search --onlyvisible --name '^Update hints$'");
    return !question.empty();
  }, 120s, 250ms)) << "no update question" << Diagnostics();
  XdoTool("key --window " + question.substr(0, question.find('\n')) + " Return");

  EXPECT_EQ(ravik_->Wait(120), 0) << "Ravik did not close after the install" << Diagnostics();
  ravik_.reset();
  std::string path = ReadFile(root_ / "installed-path");
  while (!path.empty() && path.back() == '\n') path.pop_back();
  EXPECT_EQ(path, (dataFolder_ / "Install" / "ravik_127.0.0.1_amd64.deb").string());
  const std::string bytes = ReadFile(root_ / "installed.deb");
  EXPECT_EQ(QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString(),
            served["sha256"].asString());
}

// An ONVIF camera the way a user adds one: in the Add Camera dialog the
// simulator's discovery address typed and searched, the found camera
// chosen, its user and password given, "Use this camera", Test and Save; it
// plays in the free pane beside the cloud's cameras, and holding the
// panel's move pad turns it with one ContinuousMove and one Stop however
// long the hold.  The search also probes by multicast, so the test runs in
// a network namespace of its own (as root).
TEST_F(EndToEndTest, FindsAnOnvifCameraPlaysItBesideTheCloudsAndMovesItWithThePad) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private network namespace";
  const std::string network = netns_test::EnterPrivateNetwork();
  ASSERT_TRUE(network.empty()) << network;
  std::ofstream(root_ / "world.json") << WorldWithOnvifCameraJson();

  QRect window;
  ASSERT_NO_FATAL_FAILURE(StartScreenAndRavik(&window));
  const Json::Value onvif = ControlGet("/control/onvif/cameras");
  ASSERT_EQ(onvif["cameras"].size(), 1u) << onvif;
  const Json::Value camera = onvif["cameras"][0];
  const int discoveryPort = onvif["discoveryPort"].asInt();
  ASSERT_GT(discoveryPort, 0) << onvif;
  const QRect view = ViewRect(window);
  ASSERT_TRUE(WaitUntil([&] { return ShowsColourBars(GrabRootWindow(), Cell(view, 2, 0)); }, 180s, 250ms))
      << "the cloud's cameras show nothing" << Diagnostics();

  ClickFunctionButton(window, home::kAddCameraButton);
  std::string dialog;
  ASSERT_TRUE(WaitUntil([&] {
    dialog = XdoTool("search --onlyvisible --name '^Camera on the local network$'");
    return !dialog.empty();
  }, 60s, 250ms)) << "no Add Camera dialog" << Diagnostics();
  dialog = dialog.substr(0, dialog.find('\n'));
  const std::string typing = "type --window " + dialog + " --delay 20 ";
  const std::string key = "key --window " + dialog + " ";
  const auto keepScreen = [&](const char* name) {
    GrabRootWindow().save(QString::fromStdString((root_ / name).string()));
  };

  // The search row is above the name, which has the focus: Shift+Tab twice
  // passes the Search button to the address.  Enter there searches; the
  // simulator tells when it answered the probe, and the dialog selects the
  // first camera found that was not added yet.
  XdoTool(key + "shift+Tab shift+Tab");
  XdoTool(typing + "'127.0.0.1:" + std::to_string(discoveryPort) + "'");
  XdoTool(key + "Return");
  const bool answered =
      WaitUntil([&] { return ControlGet("/control/onvif/cameras")["probesAnswered"].asInt() >= 1; }, 30s, 100ms);
  keepScreen("onvif-search.png");
  ASSERT_TRUE(answered) << "the typed address was never probed; screenshot kept in " << root_ << Diagnostics();

  // Backwards from the address the focus wraps round to the last fields:
  // Test (Save is off until a test), the password, the user, the two stream
  // fields, the name and "Use this camera".
  XdoTool(key + "shift+Tab shift+Tab");
  XdoTool(typing + kOnvifPassword);
  XdoTool(key + "shift+Tab");
  XdoTool(typing + "admin");
  XdoTool(key + "shift+Tab shift+Tab shift+Tab shift+Tab space");

  // Once read, Test has the focus and Enter tests; once the test succeeded
  // Save has it and Enter saves.  A press that came early reads or tests
  // again (on the list, had the camera come after the keys, it chooses).
  const fs::path store = dataFolder_ / CCameraDB::kFileName;
  const auto saved = [&] {
    CCameraDB db(store.string());
    return db.LoadLocalCameras(kUser).size() == 1;
  };
  bool done = false;
  for (int attempt = 0; attempt < 8 && !done; ++attempt) {
    done = WaitUntil(saved, 10s, 250ms);
    if (!done) XdoTool(key + "Return");
  }
  keepScreen("onvif-dialog.png");
  ASSERT_TRUE(done) << "the camera was not saved; screenshot kept in " << root_ << Diagnostics();
  {
    CCameraDB db(store.string());
    const auto local = db.LoadLocalCameras(kUser);
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].name, kOnvifName);
    EXPECT_EQ(local[0].mainUrl, camera["mainStream"].asString());
    EXPECT_EQ(local[0].secondUrl, camera["subStream"].asString());
    EXPECT_EQ(local[0].deviceUrl, camera["deviceUrl"].asString());
    EXPECT_EQ(local[0].user, "admin");
  }
  EXPECT_TRUE(WaitUntil([&] { return XdoTool("search --onlyvisible --name '^Camera on the local network$'").empty(); },
                        30s, 250ms));

  // The fifth row of the list (after the cloud's four): a double click opens
  // it in the free pane of the 2 × 2 grid.
  const int panelTop = window.top() + 18;
  const QPoint row(window.left() + 60, panelTop + 4 * 35 + 35 / 2);
  XdoTool("mousemove " + std::to_string(row.x()) + " " + std::to_string(row.y()) + " click --repeat 2 --delay 80 1");
  QImage screen;
  const bool playing = WaitUntil([&] {
    screen = GrabRootWindow();
    return ShowsAPicture(screen, Cell(view, 2, 2)) && ShowsColourBars(screen, Cell(view, 2, 0));
  }, 60s, 250ms);
  screen.save(QString::fromStdString((root_ / "onvif-pane.png").string()));
  ASSERT_TRUE(playing) << "screenshot kept in " << root_ << Diagnostics();

  // The pad moves the selected pane's camera: a click selects the pane, the
  // second tab shows the pad, and its up arrow sits right above the middle.
  const QPoint pane = Cell(view, 2, 2).center();
  XdoTool("mousemove " + std::to_string(pane.x()) + " " + std::to_string(pane.y()) + " click 1");
  const QPoint deviceTab(window.left() + 240 / 2, window.bottom() - home::kTabBarHeight / 2);
  XdoTool("mousemove " + std::to_string(deviceTab.x()) + " " + std::to_string(deviceTab.y()) + " click 1");
  const std::string requests = "/control/onvif/" + std::string(kOnvifName) + "/requests";
  Control(requests + "/clear", Json::Value(Json::objectValue));
  const QPoint up = PagesRect(window).center() - QPoint(0, 68);
  XdoTool("mousemove " + std::to_string(up.x()) + " " + std::to_string(up.y()) + " mousedown 1");
  std::this_thread::sleep_for(1500ms);  // the hold itself
  XdoTool("mouseup 1");
  const auto count = [&](const char* operation) {
    return ControlGet(requests)["operations"][operation].asInt();
  };
  const bool stopped = WaitUntil([&] { return count("Stop") >= 1; }, 30s, 250ms);
  keepScreen("onvif-moved.png");
  ASSERT_TRUE(stopped) << "no Stop after the hold; screenshot kept in " << root_ << Diagnostics();
  EXPECT_EQ(count("ContinuousMove"), 1);
  EXPECT_EQ(count("Stop"), 1);
  const Json::Value ptz = ControlGet("/control/onvif/" + std::string(kOnvifName) + "/ptz");
  EXPECT_FALSE(ptz["moving"].asBool()) << ptz;
  // How far depends on the pad's speed and on how much of the hold the
  // request took; that it turned at all is what the hold shows.
  EXPECT_GT(std::abs(ptz["tilt"].asDouble()) + std::abs(ptz["pan"].asDouble()), 0.0) << ptz;

  ravik_->Signal(SIGTERM);
  EXPECT_EQ(ravik_->Wait(120), 0) << Diagnostics();
  ravik_.reset();
}

}  // namespace
