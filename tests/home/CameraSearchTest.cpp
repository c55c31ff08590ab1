// The Add Camera dialog's search: cameras found at a typed address (a UDP
// responder on loopback answers the probe; multicast never runs here),
// already added ones marked, a chosen camera read with its credentials
// (the loopback ONVIF camera of the onvif tests) into the dialog's fields
// and stored with its device service address; the wrong password said as
// such; answers held back until the dialog closed or another camera was
// chosen dropped; and the dialog's shape in every language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTest>
#include <QTcpServer>
#include <QTreeWidget>
#include <QUdpSocket>
#include <atomic>
#include <condition_variable>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "FakeOnvifCamera.h"
#include "HomeFixture.h"
#include "camera/CMyCamera.h"
#include "camera/LocalCameras.h"
#include "home/AddedCameras.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CDlgLocalCamera.h"
#include "home/CameraSearchPanel.h"
#include "onvif/DeviceProbe.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "support/RtspTestServer.h"
#include "support/WindowLanguageChecks.h"
#include "videolib/VelmorVideoSDK.h"

namespace {

using namespace std::chrono_literals;
using onvif_test::FakeCameraOptions;
using onvif_test::FakeOnvifCamera;

// One set of credentials for the fake ONVIF camera and the RTSP server alike.
const std::string kUser = "viewer";
const std::string kPassword = "lan-Pass9";

// Options for a FakeOnvifCamera with the shared credentials. delay holds back each answer and is
// zero by default.
FakeCameraOptions Camera(std::chrono::milliseconds delay = 0ms) {
  FakeCameraOptions options;
  options.username = kUser;
  options.password = kPassword;
  options.answerDelay = delay;
  return options;
}

// Answers every Probe with one ProbeMatch per device service address.
class ProbeResponder {
 public:
  // Binds an ephemeral port on loopback. A failed bind is reported, but the object is still built.
  explicit ProbeResponder(std::vector<std::string> deviceUrls) : deviceUrls_(std::move(deviceUrls)) {
    EXPECT_TRUE(socket_.bind(QHostAddress::LocalHost, 0));
    // For each datagram, takes its MessageID and sends one ProbeMatch per device address back to
    // the sender. A datagram without a MessageID gets no answer.
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
      while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram probe = socket_.receiveDatagram(65536);
        std::smatch id;
        const std::string text = probe.data().toStdString();
        // Captures the text between "MessageID>" and the next "<", so a namespace prefix on the
        // element does not matter.
        if (!std::regex_search(text, id, std::regex(R"(MessageID>([^<]*)<)"))) continue;
        for (size_t i = 0; i < deviceUrls_.size(); ++i)
          socket_.writeDatagram(QByteArray::fromStdString(Match(id[1].str(), i)), probe.senderAddress(),
                                probe.senderPort());
      }
    });
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(socket_.localPort()); }

 private:
  // Builds the ProbeMatch for device i. RelatesTo echoes the probe's id, the endpoint uuid ends in
  // i, the scopes give maker Loop Cam and hardware UDP-(i+7), and XAddrs is deviceUrls_[i]. Device
  // 0 is therefore listed with model UDP-7.
  std::string Match(const std::string& relatesTo, size_t i) const {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope" xmlns:w="http://schemas.xmlsoap.org/ws/2004/08/addressing"
 xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" xmlns:dn="http://www.onvif.org/ver10/network/wsdl">
<e:Header><w:RelatesTo>)" +
           relatesTo + R"(</w:RelatesTo></e:Header><e:Body><d:ProbeMatches><d:ProbeMatch>
<w:EndpointReference><w:Address>urn:uuid:00000000-0000-0000-0000-00000000000)" +
           std::to_string(i) +
           "</w:Address></w:EndpointReference><d:Types>dn:NetworkVideoTransmitter</d:Types>"
           "<d:Scopes>onvif://www.onvif.org/mfr/Loop%20Cam onvif://www.onvif.org/hardware/UDP-" +
           std::to_string(i + 7) + "</d:Scopes><d:XAddrs>" + deviceUrls_[i] +
           "</d:XAddrs></d:ProbeMatch></d:ProbeMatches></e:Body></e:Envelope>";
  }

  std::vector<std::string> deviceUrls_;
  QUdpSocket socket_;
};

// The text cursor's rectangle as the line edit reports it to input methods.
QRect CursorRect(QLineEdit* edit) { return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect(); }

// A camera whose answers are held back until the test releases them: it
// takes each request, counts it, waits, and only then asks the loopback
// camera behind it and passes its answer on.
class HeldCamera {
 public:
  // Forwards each POST, with its body and only its Authorization header, to the same path on the
  // camera behind. The camera's login therefore works through it.
  explicit HeldCamera(const FakeOnvifCamera& behind) : behind_(behind.BaseUrl()) {
    server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
      {
        // Counts the request first, so the test can see it arrived while it is still held. The
        // server thread blocks here until Release.
        std::unique_lock lock(mutex_);
        ++received_;
        released_.wait(lock, [this] { return release_; });
      }
      httplib::Client client(behind_);
      httplib::Headers headers;
      if (request.has_header("Authorization")) headers.emplace("Authorization", request.get_header_value("Authorization"));
      const httplib::Result answer = client.Post(request.path, headers, request.body, "application/soap+xml");
      // When the camera behind gives no answer, the response is left as it is and answered_ is not
      // counted.
      if (!answer) return;
      response.status = answer->status;
      response.set_content(answer->body, "application/soap+xml; charset=utf-8");
      ++answered_;
    });
    // Binds before the listening thread starts, so DeviceUrl has its port at once. The constructor
    // returns only once the server runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    WaitUntil([this] { return server_.is_running(); });
  }
  // Releases held requests first. A handler still waiting would keep the server from shutting
  // down, and join would not return.
  ~HeldCamera() {
    Release();
    server_.stop();
    thread_.join();
  }
  std::string DeviceUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/onvif/device_service"; }
  int received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // Atomic, so the test thread reads it without the mutex.
  int answered() const { return answered_; }
  // Sets the flag under the mutex before notifying, so a handler checking the predicate cannot
  // miss the wake-up. Once released, every later request passes straight through.
  void Release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

 private:
  std::string behind_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;  // guarded by mutex_
  int received_ = 0;      // guarded by mutex_
  std::atomic<int> answered_{0};
};

// Text of one result cell, or a placeholder naming the row when it is missing, so a failed
// comparison shows which row was absent.
std::string Cell(QTreeWidget* list, int row, int column) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  return item ? item->text(column).toStdString() : "(no row " + std::to_string(row) + ")";
}

class CameraSearchTest : public HomeTest {
 protected:
  // Makes two test streams, 640×360 and 320×180, for one RTSP server that uses the shared
  // credentials. If either stream cannot be made, the server is not started.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    const std::string dir = dir_->path().toStdString();
    const std::string main = RtspTestServer::MakeStream(dir, "h264", 640, 360, 2);
    const std::string second = RtspTestServer::MakeStream(dir, "h264", 320, 180, 2);
    rtsp_ = std::make_unique<RtspTestServer>();
    if (!main.empty() && !second.empty())
      rtsp_->Start({{"/main", main}, {"/second", second}}, kUser, kPassword, dir);
    apiInitVelmorVideoSDK();
  }
  static void TearDownTestSuite() {
    rtsp_.reset();
    dir_.reset();
  }
  // Destroys the panel, and with it the dialog it owns, before the base fixture's teardown.
  void TearDown() override {
    panel_.reset();
    HomeTest::TearDown();
  }
  // Opens Add Camera through the device panel, which owns the dialog. The returned reference stays
  // valid until panel_ is reset.
  CDlgLocalCamera& OpenAddDialog() {
    panel_ = std::make_unique<CDlgHomeDeviceManage>(nullptr, TestServices(), Recorder());
    panel_->AddLocalCamera();
    auto* dialog = panel_->findChild<CDlgLocalCamera*>();
    EXPECT_NE(dialog, nullptr);
    Loopback(*dialog);
    return *dialog;
  }
  // The tests' network is loopback: only the typed address is searched.
  static void Loopback(CDlgLocalCamera& dialog) {
    // Turns off the local network search and sets the search window to 400 ms, so each search ends
    // soon.
    dialog.SearchPanel()->SetLocalNetworkSearch(false);
    dialog.SearchPanel()->SetSearchWindow(400ms);
  }
  // Types the address and clicks Search. Right after the click, the panel must be searching or
  // already show a status. Returns whether the search finished within 10 s.
  static bool Search(CDlgLocalCamera& dialog, const std::string& address) {
    CameraSearchPanel* search = dialog.SearchPanel();
    search->AddressEdit()->setText(QString::fromStdString(address));
    search->SearchButton()->click();
    EXPECT_TRUE(search->Searching() || !search->Status()->text().isEmpty());
    return WaitUntilWithEvents([&] { return !search->Searching(); }, 10s);
  }
  // Fills the shared user and the given password, picks a result row and clicks Use. Returns
  // whether reading the camera finished within 15 s.
  static bool Use(CDlgLocalCamera& dialog, int row, const std::string& password) {
    dialog.UserEdit()->setText(QString::fromStdString(kUser));
    dialog.PasswordEdit()->setText(QString::fromStdString(password));
    QTreeWidget* list = dialog.SearchPanel()->Results();
    list->setCurrentItem(list->topLevelItem(row));
    dialog.SearchPanel()->UseButton()->click();
    return WaitUntilWithEvents([&] { return !dialog.Reading(); }, 15s);
  }

  // Shared by the whole suite: made in SetUpTestSuite and released in TearDownTestSuite.
  static std::unique_ptr<QTemporaryDir> dir_;
  static std::unique_ptr<RtspTestServer> rtsp_;
  std::unique_ptr<CDlgHomeDeviceManage> panel_;
};

std::unique_ptr<QTemporaryDir> CameraSearchTest::dir_;
std::unique_ptr<RtspTestServer> CameraSearchTest::rtsp_;

// A found camera counts as added when the host of its device URL equals the host of an added
// device URL or of any stored stream URL. Scheme case and port do not matter, and hosts must match
// whole, not by prefix.
TEST(AlreadyAddedCameras, ByTheHostOfTheDeviceOrOfAStream) {
  // Added device URLs first, then added stream URLs, including an IPv6 host in brackets.
  const AddedCameras added{{"http://192.168.1.20/onvif/device_service"},
                           {"rtsp://admin:pw@192.168.1.30:554/Streaming/Channels/101", "rtsp://[fe80::7]/live"}};
  const struct {
    std::string found;
    bool marked;
  } cases[] = {
      {"http://192.168.1.20/onvif/device_service", true},
      {"http://192.168.1.20:8080/onvif/device", true},   // same camera, another form of its address
      {"HTTP://192.168.1.20/onvif/device_service", true},
      {"http://192.168.1.30:80/onvif/device_service", true},  // added by typing its stream address
      {"http://[fe80::7]:8899/onvif/device_service", true},
      {"http://192.168.1.2/onvif/device_service", false},  // a prefix of another's host is not it
      {"http://192.168.1.200/onvif/device_service", false},
      {"", false},
      {"not an address", false},
  };
  for (const auto& c : cases) {
    onvif::DiscoveredCamera found;
    found.deviceServiceUrl = c.found;
    EXPECT_EQ(IsAlreadyAdded(found, added), c.marked) << c.found;
  }
  onvif::DiscoveredCamera any;
  any.deviceServiceUrl = "http://192.168.1.20/onvif/device_service";
  // With nothing added, no camera is marked.
  EXPECT_FALSE(IsAlreadyAdded(any, AddedCameras{}));
}

TEST(AlreadyAddedCameras, TheDeviceAddressIsKeptOnlyWithAStreamOfItsHost) {
  struct Case {
    const char* device;
    const char* main;
    bool kept;
  };
  // The device address comes back only when its host equals the main stream's host, ignoring case.
  // Otherwise, or when either is empty, the result is an empty string.
  const Case cases[] = {
      {"http://192.168.1.10/onvif/device_service", "rtsp://192.168.1.10:554/Streaming/Channels/101", true},
      {"http://CAM.local:8080/onvif/device_service", "rtsp://cam.local/main", true},
      {"http://192.168.1.10/onvif/device_service", "rtsp://192.168.1.11/main", false},
      {"http://192.168.1.10/onvif/device_service", "", false},
      {"", "rtsp://192.168.1.10/main", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    EXPECT_EQ(DeviceUrlForStream(c.device, c.main), c.kept ? std::string(c.device) : std::string());
  }
}

TEST(CameraTexts, AreShownUpToABoundAndNeverCutInsideACharacter) {
  const std::string emoji = "\xF0\x9F\x93\xB7";  // one character, two UTF-16 units
  std::string emojis;
  for (int i = 0; i < 200; ++i) emojis += emoji;
  // Texts are cut to kMaxCameraTextShown UTF-16 units. With only emojis the bound falls between
  // pairs. A leading "x" shifts every pair by one, so the pair crossing the bound is left out
  // whole and the result is one unit shorter.
  const struct {
    std::string text;
    int shown;
  } cases[] = {
      {"LB-1", 4},
      {std::string(1 << 20, 'x'), kMaxCameraTextShown},
      {"x" + emojis, kMaxCameraTextShown - 1},  // the pair across the bound is left out whole
      {emojis, kMaxCameraTextShown},
  };
  for (const auto& c : cases) {
    const QString shown = CameraText(c.text);
    EXPECT_EQ(shown.size(), c.shown) << c.text.substr(0, 16);
    // The last unit is never a lone high surrogate.
    EXPECT_FALSE(shown.back().isHighSurrogate());
  }
}

// Each probe error maps to its own user text. A fault shows the camera's reason after a fixed
// prefix, or the bad-answer text when the reason is empty.
TEST(ReadingMessages, EachFailureSaysWhatToDo) {
  const struct {
    onvif::CallError error;
    std::string reason;  // the camera's own words, with a fault
    std::string text;
  } cases[] = {
      {onvif::CallError::kWrongPassword, "", LoadText(TextId::kCameraSearchWrongPassword)},
      {onvif::CallError::kUnreachable, "", LoadText(TextId::kLocalCameraUnreachable)},
      {onvif::CallError::kTimedOut, "", LoadText(TextId::kLocalCameraTimedOut)},
      {onvif::CallError::kFault, "Too many users: try later", "The camera refused the request: Too many users: try later"},
      {onvif::CallError::kFault, "Expired", "The camera refused the request: Expired"},
      {onvif::CallError::kFault, "", LoadText(TextId::kCameraSearchBadAnswer)},
      {onvif::CallError::kBadAnswer, "", LoadText(TextId::kCameraSearchBadAnswer)},
      {onvif::CallError::kHttpStatus, "", LoadText(TextId::kCameraSearchBadAnswer)},
  };
  for (const auto& c : cases) {
    onvif::DeviceProbeResult result;
    result.error = c.error;
    result.fault.reason = c.reason;
    // The log line is never shown: its wording may change freely.
    result.failure = "profiles: camera fault: something else";
    EXPECT_EQ(DeviceProbeMessage(result), c.text) << c.reason;
  }
}

TEST_F(CameraSearchTest, AFoundCameraFillsTheDialogAndIsStoredWithItsDeviceAddress) {
  FakeOnvifCamera camera(Camera());
  ProbeResponder responder({camera.DeviceUrl()});
  CDlgLocalCamera& dialog = OpenAddDialog();
  CameraSearchPanel* search = dialog.SearchPanel();
  // The result list stays hidden until a search is made.
  EXPECT_FALSE(search->Results()->isVisible());  // no list before a search
  EXPECT_EQ(dialog.focusWidget(), dialog.NameEdit());  // typed entry starts at the name
  search->AddressEdit()->setText(QString::fromStdString(responder.Address()));
  QTest::keyClick(search->AddressEdit(), Qt::Key_Return);  // Enter searches, and tests nothing
  EXPECT_TRUE(search->Searching());
  // No message is shown while the search runs.
  EXPECT_TRUE(dialog.Message()->text().isEmpty()) << dialog.Message()->text().toStdString();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !search->Searching(); }, 10s));
  ASSERT_EQ(search->Results()->topLevelItemCount(), 1);
  QTreeWidget* list = search->Results();
  EXPECT_EQ(Cell(list, 0, CameraSearchPanel::kModel), "UDP-7");
  EXPECT_EQ(Cell(list, 0, CameraSearchPanel::kMaker), "Loop Cam");
  EXPECT_EQ(Cell(list, 0, CameraSearchPanel::kAddress), camera.BaseUrl().substr(7));
  EXPECT_EQ(Cell(list, 0, CameraSearchPanel::kFirmware), "");  // unknown before its password
  EXPECT_EQ(Cell(list, 0, CameraSearchPanel::kState), "");

  // Reading with the right password fills the name and stream fields. It also replaces the row's
  // model and maker with the camera's own answers and adds its firmware.
  ASSERT_TRUE(Use(dialog, 0, kPassword));
  EXPECT_EQ(dialog.NameEdit()->text().toStdString(), "LB-1");
  EXPECT_EQ(dialog.MainUrlEdit()->text().toStdString(), "rtsp://127.0.0.1:8554/main");  // 1920×1080
  EXPECT_EQ(dialog.SecondUrlEdit()->text().toStdString(), "rtsp://127.0.0.1:8554/sub");  // 640×360
  EXPECT_EQ(Cell(list, 0, CameraSearchPanel::kFirmware), "1.2.3");
  EXPECT_EQ(Cell(list, 0, CameraSearchPanel::kModel), "LB-1");
  EXPECT_EQ(Cell(list, 0, CameraSearchPanel::kMaker), "Loopback");
  // Save stays disabled until a stream test has passed.
  EXPECT_FALSE(dialog.SaveButton()->isEnabled());  // not before a test

  // The user may still change the streams; the device address stays the camera's.
  dialog.MainUrlEdit()->setText(QString::fromStdString(rtsp_->Url("/main")));
  // The streams are pointed at the suite's RTSP server, so the test below can show a picture.
  dialog.SecondUrlEdit()->setText(QString::fromStdString(rtsp_->Url("/second")));
  // setText does not emit textEdited, so it is emitted by hand, as a user's typing would emit it.
  emit dialog.MainUrlEdit()->textEdited(dialog.MainUrlEdit()->text());
  dialog.TestButton()->click();
  // The stream test may take up to 30 s. Afterwards the picture area is shown and Save is enabled.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return !dialog.Testing(); }, 30s));
  EXPECT_TRUE(dialog.PictureArea()->isVisible());
  ASSERT_TRUE(dialog.SaveButton()->isEnabled()) << dialog.Message()->text().toStdString();
  dialog.SaveButton()->click();

  // The saved record keeps the name read from the camera, the camera's device address and the
  // second stream the user chose.
  const auto stored = db_->LoadLocalCameras("home@ravik.test");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "LB-1");
  EXPECT_EQ(stored[0].deviceUrl, camera.DeviceUrl());
  EXPECT_EQ(stored[0].secondUrl, rtsp_->Url("/second"));
  // The panel's list holds the same camera with the same device address.
  CMyCamera* listed = panel_->FindListedCamera(stored[0].uid);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->local->deviceUrl, camera.DeviceUrl());
}

TEST_F(CameraSearchTest, ACameraAlreadyListedIsMarkedAndNothingFoundIsSaidPlainly) {
  FakeOnvifCamera camera(Camera());
  ProbeResponder responder({camera.DeviceUrl()});
  const LocalCameraRecord record{"lan-0123456789abcdef", "Garage", kPassword, "home@ravik.test",
                                 "rtsp://127.0.0.1:8554/main", "", kUser, ""};
  ASSERT_TRUE(db_->SaveLocalCamera(record));
  AddStoredLocalCameras(db_.get(), "home@ravik.test", cameras_, nullptr);
  CDlgLocalCamera& dialog = OpenAddDialog();
  ASSERT_TRUE(Search(dialog, responder.Address()));
  EXPECT_EQ(Cell(dialog.SearchPanel()->Results(), 0, CameraSearchPanel::kState),
            LoadText(TextId::kCameraSearchAlreadyAdded));

  const QString foundCount = dialog.SearchPanel()->Status()->text();
  // The status reports how many cameras were found, so it must contain "1".
  EXPECT_TRUE(foundCount.contains(QLatin1String("1"))) << foundCount.toStdString();
  ProbeResponder silent({});
  const struct {
    std::string typed;
    // A responder that never answers, a port past 65535 and a URL without a host each end the
    // search with their own status text.
    int text;
  } nothing[] = {
      {silent.Address(), TextId::kCameraSearchNoneFound},
      {"127.0.0.1:99999", TextId::kCameraSearchBadAddress},
      {"http://", TextId::kCameraSearchBadAddress},
  };
  for (const auto& c : nothing) {
    ASSERT_TRUE(Search(dialog, c.typed));
    EXPECT_EQ(dialog.SearchPanel()->Status()->text().toStdString(), LoadText(c.text)) << c.typed;
  }
  // Each search clears the list, so the single earlier result is gone.
  EXPECT_EQ(dialog.SearchPanel()->Results()->topLevelItemCount(), 0) << "the silent search lists nothing";
}

TEST_F(CameraSearchTest, ATypedDeviceAddressIsUsedAsItIsAndAWrongPasswordIsSaidAsSuch) {
  FakeOnvifCamera camera(Camera());
  CDlgLocalCamera& dialog = OpenAddDialog();
  // A full device service URL typed in is listed as one result without a probe.
  ASSERT_TRUE(Search(dialog, camera.DeviceUrl()));
  ASSERT_EQ(dialog.SearchPanel()->Results()->topLevelItemCount(), 1);
  // With the wrong password, the stream field and the record's device address stay empty.
  ASSERT_TRUE(Use(dialog, 0, "not-it"));
  EXPECT_EQ(dialog.Message()->text().toStdString(), LoadText(TextId::kCameraSearchWrongPassword));
  EXPECT_TRUE(dialog.MainUrlEdit()->text().isEmpty());
  EXPECT_TRUE(dialog.Record().deviceUrl.empty());

  QTcpServer closed;  // a port nobody listens on once closed
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const std::string nobody = "http://127.0.0.1:" + std::to_string(closed.serverPort()) + "/onvif/device_service";
  // Closing frees the port, so connections to it are refused. The typed URL is still listed, but
  // reading it fails as unreachable.
  closed.close();
  ASSERT_TRUE(Search(dialog, nobody));
  ASSERT_TRUE(Use(dialog, 0, kPassword));
  EXPECT_EQ(dialog.Message()->text().toStdString(), LoadText(TextId::kLocalCameraUnreachable));
}

TEST_F(CameraSearchTest, AnAnswerAfterAnotherChoiceOrAfterClosingChangesNothing) {
  FakeOnvifCamera camera(Camera());
  HeldCamera firstHeld(camera);
  HeldCamera secondHeld(camera);
  // Three results in this order: row 0 goes through firstHeld, row 1 to the camera directly, and
  // row 2 through secondHeld.
  ProbeResponder responder({firstHeld.DeviceUrl(), camera.DeviceUrl(), secondHeld.DeviceUrl()});
  // Made here, not by the panel: closing must leave it to be read afterwards.
  CDlgLocalCamera dialog(nullptr, LocalCameraRecord{});
  // Made outside the panel, so it must be set to loopback search by hand.
  Loopback(dialog);
  ASSERT_TRUE(Search(dialog, responder.Address()));
  ASSERT_EQ(dialog.SearchPanel()->Results()->topLevelItemCount(), 3);
  dialog.UserEdit()->setText(QString::fromStdString(kUser));
  dialog.PasswordEdit()->setText(QString::fromStdString(kPassword));
  QTreeWidget* list = dialog.SearchPanel()->Results();

  // The first camera holds its answer while the user chooses another.
  list->setCurrentItem(list->topLevelItem(0));
  dialog.SearchPanel()->UseButton()->click();
  // Waits until the held camera has the request, so its answer is surely pending when row 1 is
  // chosen.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return firstHeld.received() >= 1; }, 10s));
  ASSERT_TRUE(Use(dialog, 1, kPassword));
  EXPECT_EQ(dialog.Record().deviceUrl, camera.DeviceUrl());
  const QString filled = dialog.Message()->text();
  // Releasing lets the stale answer through. After it is processed, the record and the message
  // must still be row 1's.
  firstHeld.Release();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return firstHeld.answered() >= 1; }, 10s));
  QCoreApplication::processEvents();
  EXPECT_EQ(dialog.Record().deviceUrl, camera.DeviceUrl());
  EXPECT_EQ(dialog.Message()->text(), filled);

  // Closed while a camera holds its answer: the dialog stays as it was.
  dialog.MainUrlEdit()->clear();
  // The main stream field was cleared just before, so a late fill from row 2 would show.
  list->setCurrentItem(list->topLevelItem(2));
  dialog.SearchPanel()->UseButton()->click();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return secondHeld.received() >= 1; }, 10s));
  const QString reading = dialog.Message()->text();
  // reject closes the dialog and ends the read at once. The late answer must leave the stream
  // field empty and the message unchanged. The chosen device address stays row 1's.
  dialog.reject();
  EXPECT_FALSE(dialog.Reading());
  secondHeld.Release();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return secondHeld.answered() >= 1; }, 10s));
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog.MainUrlEdit()->text().isEmpty());
  EXPECT_EQ(dialog.ChosenDeviceUrl(), camera.DeviceUrl());
  EXPECT_EQ(dialog.Message()->text(), reading);
}

TEST_F(CameraSearchTest, TheDialogShowsARealCameraAddressWholeAndNoEmptyAreaInEveryLanguage) {
  window_checks::ExpectProjectFonts();
  const QString folder = QStringLiteral(RAVIK_BUILD_DIR "/screenshots/add-camera");
  QDir().mkpath(folder);
  const QString url = QStringLiteral("rtsp://192.168.1.10:554/Streaming/Channels/101");
  // A new dialog for each language, shown with no result list and no picture area.
  for (UiLanguage language : window_checks::kLanguages) {
    window_checks::ScopedLanguage scoped(language);
    CDlgLocalCamera dialog(nullptr, LocalCameraRecord{});
    dialog.show();
    QApplication::processEvents();
    const char* code = UiLanguageCode(language);
    EXPECT_FALSE(dialog.PictureArea()->isVisible()) << code;
    EXPECT_FALSE(dialog.SearchPanel()->Results()->isVisible()) << code;
    for (QLineEdit* edit : {dialog.MainUrlEdit(), dialog.SecondUrlEdit()}) {
      edit->setText(url);
      // The cursor is put at the start, then at the end without selecting. The distance between
      // the two cursor centres equals the URL's width only if the field did not scroll, so the
      // whole address fits.
      edit->setCursorPosition(0);
      const int start = CursorRect(edit).center().x();
      edit->end(false);
      const int end = CursorRect(edit).center().x();
      // Not scrolled: the last letter's end is where the first began plus the text's width.
      EXPECT_EQ(end - start, edit->fontMetrics().horizontalAdvance(url)) << code;
      // The end cursor also lies within the field's contents.
      EXPECT_LE(CursorRect(edit).right(), edit->contentsRect().right()) << code;
    }
    // With a list: a typed device address is listed at once, nothing is sent.
    Loopback(dialog);
    dialog.SearchPanel()->AddressEdit()->setText(QStringLiteral("http://192.0.2.10/onvif/device_service"));
    dialog.SearchPanel()->SearchButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.SearchPanel()->Results()->isVisible()) << code;
    window_checks::ExpectTextsFit(&dialog, "Add Camera");
    // Saves one screenshot per language, named by its language code, under the build directory.
    EXPECT_TRUE(dialog.grab().save(folder + QLatin1Char('/') + QLatin1String(code) + QStringLiteral(".png")));
    // Hebrew runs right to left, so its rows must start at the right edge.
    if (language == UiLanguage::Hebrew) window_checks::ExpectRowsStartAtTheRight(&dialog, "Add Camera");
  }
}

}  // namespace
