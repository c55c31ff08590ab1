/*
 * Builds the shared test world: one simulator process, started by a global gtest environment and
 * holding three accounts, and the SignInTest fixture that each sign-in test derives from. Before
 * each test the fixture clears the simulator's cloud state and request log, aims the cloud
 * settings at it, and creates fresh CloudTools, a Camera.db in a new temporary folder, and a
 * message recorder. TearDown destroys these in a fixed order so that nothing still running
 * outlives what it uses.
 */
#include "SignInTestSupport.h"

#include <QThread>
#include <chrono>

#include "camera/CameraList.h"
#include "cloud/CameraServerTool.h"
#include "cloud/CloudSettings.h"
#include "platform/SecretStore.h"
#include "signin/SignInServices.h"
#include "strings/StringTable.h"

const char kOwnerUser[] = "owner@ravik.test";
const char kOwnerPassword[] = "owner-pass1";
const char kEmptyUser[] = "empty@ravik.test";
const char kEmptyPassword[] = "empty-pass1";
const char kPhoneUser[] = "13800138000";
const char kPhonePassword[] = "phone-pass1";

namespace {

// Every camera gets the same camera password.
Json::Value Camera(const char* uid, const char* name, int type) {
  return TinySimCamera(uid, name, "cam-pass", type);
}

Json::Value Account(const char* user, const char* password) {
  Json::Value account;
  account["user"] = user;
  account["password"] = password;
  account["cameras"] = Json::Value(Json::arrayValue);
  return account;
}

// The simulator receives this as a JSON object whose "accounts" array holds user, password and
// cameras for each account.
Json::Value TestWorld() {
  Json::Value world;
  Json::Value owner = Account(kOwnerUser, kOwnerPassword);
  owner["cameras"].append(Camera("RVKS-000001-AAA", "Porch", 8));     // model 080, listed
  owner["cameras"].append(Camera("RVKS-000002-BBB", "Attic", 5));     // model "5", not listed
  owner["cameras"].append(Camera("RVKS-000003-CCC", "Nowhere", 0));   // no model at all
  world["accounts"].append(owner);
  world["accounts"].append(Account(kEmptyUser, kEmptyPassword));
  world["accounts"].append(Account(kPhoneUser, kPhonePassword));
  return world;
}

// Set only between the environment's SetUp and TearDown; Sim() dereferences it without a check.
std::unique_ptr<SimProcess> sim;

class SignInEnvironment : public ::testing::Environment {
 public:
  // argc and argv are static because QApplication keeps references to them for as long as it
  // exists.
  void SetUp() override {
    static int argc = 1;
    static char name[] = "signin_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives for the whole run
    (void)app;
    sim = std::make_unique<SimProcess>(TestWorld());
    ASSERT_TRUE(sim->Running()) << sim->Error();
  }
  void TearDown() override { sim.reset(); }
};

// Registered during static initialisation; gtest owns the environment and runs it around all
// tests.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new SignInEnvironment);

}  // namespace

SimProcess& Sim() { return *sim; }

// The account service and the second-model service both go to the one simulator port.
void PointCloudAtSim() {
  CloudSettings settings = GetCloudSettings();
  settings.accountHost = "localhost";
  settings.accountPort = Sim().CloudPort();
  settings.secondModelHost = "localhost";
  settings.secondModelPort = Sim().CloudPort();
  settings.caFile = Sim().CaFile();
  settings.stallTimeoutSeconds = 30;
  SetCloudSettings(settings);
}

// Hosts are left unchanged; only the ports move to an unused loopback port.
void PointCloudAtNothing() {
  CloudSettings settings = GetCloudSettings();
  settings.accountPort = UnusedLoopbackPort();
  settings.secondModelPort = settings.accountPort;
  SetCloudSettings(settings);
}

// Accepts a bare array or an object holding "requests"; each matching path adds 1, since the bool
// converts to 0 or 1.
int SignInRequestCount() {
  const Json::Value requests = Sim().ControlGet("/control/cloud/requests");
  const Json::Value& list = requests.isArray() ? requests : requests["requests"];
  int count = 0;
  for (const Json::Value& request : list) {
    count += request["path"].asString().find("userLogin.api") != std::string::npos;
  }
  return count;
}

// accountTool is null once cloud_ has been reset.
Services SignInTest::TestServices() {
  return {.state = &state_,
          .cameras = &cameras_,
          .database = db_.get(),
          .accountTool = cloud_ ? cloud_->accountTool.get() : nullptr,
          .cloud = cloud_.get(),
          .secrets = secrets_.get(),
          .account = &account_};
}

void SignInTest::SetUp() {
  SetUiLanguage(UiLanguage::English);
  ASSERT_TRUE(Sim().Running());
  Sim().Control("/control/cloud/clear");
  Sim().Control("/control/cloud/requests/clear");
  PointCloudAtSim();
  cloud_ = std::make_unique<CloudTools>();
  folder_ = std::make_unique<QTemporaryDir>();
  db_ = std::make_unique<CCameraDB>(folder_->filePath("Camera.db").toStdString());
  // The presenter captures this, so TearDown must clear it before the fixture goes away.
  SetSignInMessagePresenter([this](QWidget*, const std::string& text) { messages_.push_back(text); });
}

void SignInTest::TearDown() {
  // The request threads and the firmware refresh end before the store goes.
  cloud_.reset();
  SetSignInMessagePresenter(nullptr);
  secrets_.reset();
  cameras_.Clear();
  // The database is closed before its temporary folder is removed.
  db_.reset();
  folder_.reset();
}
