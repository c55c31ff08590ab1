/*
 * Implements the home tests' fixture: SetUp gives each test a new temporary folder holding its own
 * Camera.db, a signed-in state and account, and a HUD hook that records every request. Recorder
 * gives windows a poster that records messages instead of delivering them; TakePosted, HudTexts
 * and HudStrings read those records under the same mutex the hook and poster lock. TearDown
 * empties the camera list, removes the hook and closes the database.
 */
#include "HomeFixture.h"

#include <QThread>
#include <chrono>
#include <thread>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "cloud/CloudTools.h"
#include "controls/UiMetrics.h"
#include "support/QtTestEnvironment.h"

namespace {

// Kept in a constant only so the registration runs during static initialisation, before any test
// starts.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment("home_test"));

}  // namespace

// Lets gtest print a Posted in failure messages; std::dec after the message puts the stream back
// before the two parameters.
void PrintTo(const Posted& posted, std::ostream* out) {
  *out << "{0x" << std::hex << posted.message << std::dec << ", " << posted.wParam << ", " << posted.lParam << "}";
}

// Without cloud tools the account tool is null, so only tests that made cloud_ hand one to the
// windows.
Services HomeTest::TestServices() {
  return {.state = &state_,
          .cameras = &cameras_,
          .database = db_.get(),
          .accountTool = cloud_ ? cloud_->accountTool.get() : nullptr,
          .cloud = cloud_.get(),
          .account = &account_};
}

void HomeTest::SetUp() {
  folder_ = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(folder_->isValid());
  db_ = std::make_unique<CCameraDB>(folder_->filePath(QStringLiteral("Camera.db")).toStdString());
  state_.loginUserName.Set("home@ravik.test");
  account_.SetPassword("home-pass1");
  state_.loginState = LoginSignedIn;
  // Text id and text are pushed together, so hud_ and hudTexts_ always have the same length.
  SetHudService([this](const HudRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    hud_.push_back(request.textId);
    hudTexts_.push_back(request.text);
  });
}

void HomeTest::TearDown() {
  cameras_.Clear();
  // The hook captures this, so it is removed before the fixture goes away.
  SetHudService({});
  db_.reset();
}

CMyCamera& HomeTest::AddCamera(const std::string& name, const std::string& uid, int owner) {
  // The list entry and its deviceInfo row get the same uid, name and password.
  CMyCamera& camera = cameras_.Append(std::make_unique<CMyCamera>(name, uid, "pw1234"));
  camera.SetTypeCode("091");
  camera.ownerFlag = owner;
  db_->SaveDeviceInfo(uid, name, "pw1234", "52063714", "home@ravik.test", 91, owner, 0);
  return camera;
}

WorkerPoster HomeTest::Recorder() {
  // Answers true for every message, as if a worker had taken it.
  return [this](unsigned int message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back({message, static_cast<intptr_t>(wParam), lParam});
    return true;
  };
}

std::vector<Posted> HomeTest::TakePosted() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Posted> taken;
  // The swap empties the record: each call returns only what was posted since the previous call.
  taken.swap(posted_);
  return taken;
}

std::vector<int> HomeTest::HudTexts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return hud_;
}

std::vector<std::string> HomeTest::HudStrings() {
  std::lock_guard<std::mutex> lock(mutex_);
  return hudTexts_;
}
