// The camera list refresh: the account's list is fetched again from the real
// cloud simulator and merged with the cameras already listed.
#include <QSignalSpy>

#include "HomeFixture.h"
#include "strings/TextIds.h"
#include "support/DatabaseWriteLock.h"
#include "support/RavikSimProcess.h"
#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "cloud/CloudTools.h"
#include "cloud/CloudSettings.h"
#include "controls/CPictureEx.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinTab.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CTreeCtrlCamera.h"
#include "home/HomeIds.h"
#include "liveview/WorkerMessages.h"
#include "strings/StringTable.h"

using namespace home;

namespace {

const char kUser[] = "refresh@ravik.test";
const char kPassword[] = "refresh-pass1";

Json::Value Camera(const char* uid, const char* name, int type, int isShare) {
  Json::Value c;
  c["uid"] = uid;
  c["deviceName"] = name;
  c["devicePass"] = "pw1234";
  c["deviceType"] = type;
  c["isShare"] = isShare;
  return c;
}

Json::Value Account(std::initializer_list<Json::Value> cameras) {
  Json::Value account;
  account["user"] = kUser;
  account["password"] = kPassword;
  account["cameras"] = Json::Value(Json::arrayValue);
  for (const Json::Value& c : cameras) account["cameras"].append(c);
  return account;
}

// One simulator for the program, ended by the environment after the last test.
class SimEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Json::Value world;
    world["accounts"].append(Account({Camera("RVKT-R-001", "Porch", 8, 0)}));
    sim_ = std::make_unique<SimProcess>(world);
  }
  void TearDown() override { sim_.reset(); }
  static SimProcess& Sim() { return *sim_; }

 private:
  static std::unique_ptr<SimProcess> sim_;
};
std::unique_ptr<SimProcess> SimEnvironment::sim_;
const auto* const kSim = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

SimProcess& Sim() { return SimEnvironment::Sim(); }

class ListRefreshTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    ASSERT_TRUE(Sim().Running()) << Sim().Error();
    Sim().Control("/control/cloud/clear");
    CloudSettings settings = GetCloudSettings();
    settings.accountHost = "localhost";
    settings.accountPort = Sim().CloudPort();
    settings.caFile = Sim().CaFile();
    SetCloudSettings(settings);
    cloud_ = std::make_unique<CloudTools>();
    state_.loginUserName.Set(kUser);
    account_.SetPassword(kPassword);
    panel_ = std::make_unique<CDlgHomeDeviceManage>(nullptr, TestServices(), Recorder());
    panel_->resize(240, 700);
    panel_->show();
  }
  void TearDown() override {
    panel_.reset();
    cloud_.reset();
    HomeTest::TearDown();
  }
  void SetAccountCameras(std::initializer_list<Json::Value> cameras) {
    Json::Value body = Account(cameras);
    body.removeMember("password");
    ASSERT_NE(Sim().Control("/control/cloud/cameras", body), "");
  }
  // Clicks refresh and waits for the reply to be merged; the reply code.
  int Refresh() {
    QSignalSpy finished(panel_.get(), &CDlgHomeDeviceManage::refreshFinished);
    panel_->TabBar()->SetSelectedIndex(1);  // the move pad's page
    panel_->Button(kRefreshButton)->click();
    EXPECT_TRUE(panel_->RefreshAnimation() && panel_->RefreshAnimation()->isVisible());
    EXPECT_TRUE(panel_->RefreshAnimation()->IsPlaying());
    if (!WaitUntilWithEvents([&] { return finished.count() > 0; }, 120s)) return -100;
    EXPECT_FALSE(panel_->RefreshAnimation()->isVisible());
    return finished.takeFirst().at(0).toInt();
  }
  const CameraItemRecord* Item(int row) { return panel_->Tree()->Record(panel_->Tree()->topLevelItem(row)); }

  std::unique_ptr<CDlgHomeDeviceManage> panel_;
};

TEST_F(ListRefreshTest, MergesTheAccountsListIntoTheCamerasAlreadyListed) {
  CMyCamera& porch = AddCamera("Porch", "RVKT-R-001");
  CMyCamera& shed = AddCamera("Shed", "RVKT-R-002");
  CMyCamera& gate = AddCamera("Gate", "RVKT-R-003");
  shed.inPane = 1;
  panel_->RefillTree(false);
  panel_->Tree()->SetAll(1);
  TakePosted();

  // The cloud renamed Porch, dropped Shed and Gate and added Garden (shared).
  SetAccountCameras({Camera("RVKT-R-001", "Porch renamed", 8, 0), Camera("RVKT-R-004", "Garden", 61, 1)});
  ASSERT_EQ(Refresh(), 0);
  EXPECT_EQ(HudStrings(), std::vector<std::string>{LoadText(TextId::kRefreshListDone)});

  // Porch is untouched (new names wait for the next sign-in); the cameras
  // that left go through the worker, which closes their panes first.
  EXPECT_EQ(porch.DeviceName(), "Porch");
  EXPECT_EQ(TakePosted(), (std::vector<Posted>{{WM_GRID_OPEN_CLOSE, ActionRemove, Param(shed)},
                                               {WM_GRID_OPEN_CLOSE, ActionRemove, Param(gate)}}));
  EXPECT_EQ(panel_->FindListedCamera("RVKT-R-002"), nullptr);
  EXPECT_EQ(panel_->FindListedCamera("RVKT-R-003"), nullptr);

  CMyCamera* garden = panel_->FindListedCamera("RVKT-R-004");
  ASSERT_NE(garden, nullptr);
  EXPECT_EQ(garden->ownerFlag, 0);
  EXPECT_EQ(db_->GetUidByName("Garden"), "RVKT-R-004");
  EXPECT_EQ(db_->GetUidByName("Porch renamed"), "");

  ASSERT_EQ(panel_->Tree()->topLevelItemCount(), 4);
  struct Row {
    const char* name;
    bool open, share;
  } rows[] = {{"Porch", true, true}, {"Shed", true, true}, {"Gate", true, true}, {"Garden", false, false}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Item(i)->name, rows[i].name);
    EXPECT_EQ(Item(i)->open, rows[i].open) << rows[i].name;
    EXPECT_EQ(Item(i)->shareMark, rows[i].share) << rows[i].name;
  }

  // A second refresh neither posts the leaving cameras again nor brings
  // them back while the worker still has them.
  ASSERT_EQ(Refresh(), 0);
  EXPECT_TRUE(TakePosted().empty());
  EXPECT_EQ(panel_->Tree()->topLevelItemCount(), 4);
}

TEST_F(ListRefreshTest, TheSameCamerasChangeNothing) {
  SetAccountCameras({Camera("RVKT-R-001", "Porch", 8, 0), Camera("RVKT-R-002", "Shed", 8, 0)});
  CMyCamera& porch = AddCamera("Porch", "RVKT-R-001");
  AddCamera("Shed", "RVKT-R-002");
  porch.inPane = 1;
  porch.videoWndIndex = 2;
  panel_->RefillTree(false);
  panel_->Tree()->SetAll(1);
  TakePosted();

  ASSERT_EQ(Refresh(), 0);
  EXPECT_TRUE(TakePosted().empty());
  EXPECT_EQ(cameras_.Size(), 2u);
  EXPECT_EQ(panel_->FindListedCamera("RVKT-R-001"), &porch);
  EXPECT_EQ(porch.videoWndIndex, 2);
  EXPECT_EQ(panel_->Tree()->topLevelItemCount(), 2);
  EXPECT_TRUE(Item(0)->open);
  EXPECT_TRUE(Item(1)->open);
}

TEST_F(ListRefreshTest, AFailedRequestChangesNothing) {
  AddCamera("Porch", "RVKT-R-001");
  panel_->RefillTree(false);
  TakePosted();
  Json::Value forced;
  forced["endpoint"] = "userLogin.api";
  forced["ret"] = 204;
  ASSERT_NE(Sim().Control("/control/cloud/reply-code", forced), "");
  SetAccountCameras({Camera("RVKT-R-009", "Other", 8, 0)});

  EXPECT_EQ(Refresh(), 204);
  EXPECT_TRUE(TakePosted().empty());
  EXPECT_TRUE(HudStrings().empty());
  EXPECT_EQ(cameras_.Size(), 1u);
  EXPECT_EQ(panel_->Tree()->topLevelItemCount(), 1);
}

// A reply that arrives after Sign Out belongs to the account that left: the
// list, the tree and deviceInfo stay as Sign Out left them.  A second click
// while a refresh runs neither waits nor sends another request.
TEST_F(ListRefreshTest, AReplyAfterSignOutChangesNothing) {
  SetAccountCameras({Camera("RVKT-R-001", "Porch", 8, 0), Camera("RVKT-R-005", "Cellar", 8, 0)});
  Json::Value delay;
  delay["path"] = "/cameraServer2/v2/userLogin.api";
  delay["kind"] = "delay";
  delay["delayMs"] = 1500;
  delay["count"] = 1;
  Sim().Control("/control/cloud/fault", delay);
  Sim().Control("/control/cloud/requests/clear");
  QSignalSpy finished(panel_.get(), &CDlgHomeDeviceManage::refreshFinished);

  panel_->TabBar()->SetSelectedIndex(1);
  panel_->Button(kRefreshButton)->click();
  panel_->Button(kRefreshButton)->click();
  ASSERT_TRUE(cloud_->accountTool->SignInRunning());
  panel_->SignOut();
  // What the worker does for Sign Out before the login dialog opens.
  cameras_.Clear();
  db_->ClearDeviceInfo();
  account_.Forget();
  state_.loginState = LoginUndecided;

  ASSERT_TRUE(WaitUntilWithEvents([this] { return !cloud_->accountTool->SignInRunning(); }, 120s));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(finished.count(), 0);
  EXPECT_EQ(cameras_.Size(), 0u);
  EXPECT_EQ(panel_->Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(db_->GetUidByName("Cellar"), "");
  EXPECT_EQ(db_->GetUidByName("Porch"), "");
  EXPECT_EQ(Sim().ControlGet("/control/cloud/requests").size(), 1u);

  // Signed in again, a refresh works as before.
  account_.SetPassword(kPassword);
  state_.loginState = LoginSignedIn;
  ASSERT_EQ(Refresh(), 0);
  EXPECT_EQ(cameras_.Size(), 2u);
}

// A commit may wait for the disk (here another program holds Camera.db's
// write lock): the merge still shows the new camera at once, and its row
// follows on the request thread as soon as the lock is gone.  Written on the
// user-interface thread, the row would hold this thread until the lock's
// time-out and then fail.
TEST_F(ListRefreshTest, NewCamerasAreStoredOffTheUserInterfaceThread) {
  AddCamera("Porch", "RVKT-R-001");
  panel_->RefillTree(false);
  TakePosted();
  SetAccountCameras({Camera("RVKT-R-001", "Porch", 8, 0), Camera("RVKT-R-006", "Attic", 8, 0)});
  QSignalSpy finished(panel_.get(), &CDlgHomeDeviceManage::refreshFinished);
  DatabaseWriteLock lock(db_->FilePath());

  panel_->TabBar()->SetSelectedIndex(1);
  panel_->Button(kRefreshButton)->click();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return panel_->Tree()->topLevelItemCount() == 2; }, 120s));
  EXPECT_NE(panel_->FindListedCamera("RVKT-R-006"), nullptr);
  EXPECT_EQ(HudStrings(), std::vector<std::string>{LoadText(TextId::kRefreshListDone)});
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(finished.count(), 0) << "the refresh ends once its rows are stored";
  EXPECT_EQ(lock.Count("deviceInfo", "uid", "RVKT-R-006"), 0);

  lock.Release();
  ASSERT_TRUE(WaitUntilWithEvents([&] { return finished.count() > 0; }, 120s));
  EXPECT_EQ(finished.takeFirst().at(0).toInt(), 0);
  EXPECT_EQ(db_->GetUidByName("Attic"), "RVKT-R-006");
  EXPECT_EQ(lock.FailedOperations(), 0);
}

TEST_F(ListRefreshTest, WithoutAWorkerALeavingCameraIsDeletedAtOnce) {
  auto noWorker = [](unsigned int, uintptr_t, intptr_t) { return false; };
  panel_ = std::make_unique<CDlgHomeDeviceManage>(nullptr, TestServices(), noWorker);
  AddCamera("Porch", "RVKT-R-001");
  AddCamera("Shed", "RVKT-R-002");
  db_->AddIOSendInfo("RVKT-R-002", 0x301, 100, 10, 1);
  panel_->RefillTree(false);
  DeviceEntry porch;
  porch.uid = "RVKT-R-001";
  porch.deviceName = "Porch";
  porch.devicePass = "pw1234";
  panel_->FinishRefresh(0, {porch}, panel_->AccountEpoch());
  EXPECT_EQ(cameras_.Size(), 1u);
  EXPECT_EQ(cameras_.FindByUid("RVKT-R-002"), nullptr);
  EXPECT_EQ(panel_->Tree()->topLevelItemCount(), 2);
}

}  // namespace
