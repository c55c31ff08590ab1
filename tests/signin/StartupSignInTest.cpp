// Start-up's sign-in: the remembered account signs in without a window, and
// every way that cannot work falls back to the login dialog.
#include <QTest>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>
#include <mutex>

#include "SignInTestSupport.h"
#include "camera/CameraList.h"
#include "controls/CEditEx.h"
#include "cloud/CameraServerTool.h"
#include "cloud/CloudSettings.h"
#include "signin/CDlgSysLogin.h"
#include "signin/RememberedAccount.h"
#include "signin/SignInServices.h"
#include "signin/StartupSignIn.h"
#include "util/Log.h"

namespace {

class StartupSignInTest : public SignInTest {};

TEST_F(StartupSignInTest, RememberedAccountSignsInWithoutTheDialog) {
  ASSERT_TRUE(db_->SaveUserInfo(kOwnerUser, kOwnerPassword, "", 1, 1));
  LogCapture log;
  DialogUser user({PressClose});
  ASSERT_TRUE(SignInAtStartup(TestServices()));
  EXPECT_EQ(user.DialogsSeen(), 0);
  EXPECT_EQ(state_.loginState, LoginSignedIn);
  EXPECT_EQ(state_.loginUserName.Get(), kOwnerUser);
  EXPECT_EQ(account_.Password(), kOwnerPassword);
  // Every camera with a device type, listed model or not; the typeless one is skipped.
  EXPECT_EQ(cameras_.Size(), 2u);
  EXPECT_NE(cameras_.FindByUid("RVKS-000001-AAA"), nullptr);
  EXPECT_NE(cameras_.FindByUid("RVKS-000002-BBB"), nullptr);
  EXPECT_EQ(cameras_.FindByUid("RVKS-000003-CCC"), nullptr);
  EXPECT_EQ(db_->GetUidByName("Attic"), "RVKS-000002-BBB");
  EXPECT_EQ(db_->GetUidByName("Nowhere"), "");
  EXPECT_TRUE(log.Contains(std::string("User:") + kOwnerUser + " StateCode:0"));
  EXPECT_EQ(SignInRequestCount(), 1);
}

struct FallbackCase {
  const char* name;
  const char* storedPassword;
  int savePwdFlag;
  int autoLogin;
  bool cloudDown;
  int expectedRequests;
};

TEST_F(StartupSignInTest, EveryImpossibleAutomaticSignInFallsBackToTheDialog) {
  const FallbackCase cases[] = {
      {"wrong stored password", "wrong-pass1", 1, 1, false, 1},
      {"simulator down", kOwnerPassword, 1, 1, true, 0},
      {"automatic sign-in off", kOwnerPassword, 1, 0, false, 0},
      {"password not remembered", kOwnerPassword, 0, 1, false, 0},
      {"no stored password", "", 1, 1, false, 0},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.name);
    state_.loginState = LoginUndecided;  // as a fresh process starts; 0 would mean "quit"
    Sim().Control("/control/cloud/requests/clear");
    ASSERT_TRUE(db_->ClearUserInfo());
    ASSERT_TRUE(db_->SaveUserInfo(kOwnerUser, c.storedPassword, "", c.savePwdFlag, c.autoLogin));
    if (c.cloudDown) PointCloudAtNothing();
    LogCapture log;
    DialogUser user({PressClose});
    EXPECT_FALSE(SignInAtStartup(TestServices()));
    EXPECT_EQ(user.DialogsSeen(), 1);
    EXPECT_EQ(state_.loginState, LoginLeave);
    EXPECT_EQ(cameras_.Size(), 0u);
    EXPECT_EQ(SignInRequestCount(), c.expectedRequests);
    for (const std::string& line : log.Lines()) {
      if (*c.storedPassword) {
        EXPECT_EQ(line.find(c.storedPassword), std::string::npos) << line;
      }
    }
    PointCloudAtSim();
  }
}

TEST_F(StartupSignInTest, EscapeLeavesLikeTheCloseButton) {
  DialogUser user({[](CDlgSysLogin& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }});
  EXPECT_FALSE(SignInAtStartup(TestServices()));
  EXPECT_EQ(user.DialogsSeen(), 1);
  EXPECT_EQ(state_.loginState, LoginLeave);
}

// A quit request (what SIGTERM turns into) ends the wait for a server that
// holds the automatic sign-in, with no dialog after it; the late reply
// changes nothing.
TEST_F(StartupSignInTest, AQuitRequestEndsTheAutomaticSignInWait) {
  ASSERT_TRUE(db_->SaveUserInfo(kOwnerUser, kOwnerPassword, "", 1, 1));
  Json::Value stall;
  stall["path"] = "/cameraServer2/v2/userLogin.api";
  stall["kind"] = "stall";
  Sim().Control("/control/cloud/fault", stall);
  CloudSettings settings = GetCloudSettings();
  settings.stallTimeoutSeconds = 600;
  SetCloudSettings(settings);
  DialogUser user({PressClose});
  // The quit comes once the server holds the request (however long a loaded
  // machine takes to send it).
  QElapsedTimer waited;
  waited.start();
  QTimer quit;
  quit.setInterval(20);
  QObject::connect(&quit, &QTimer::timeout, [&] {
    if (SignInRequestCount() == 0 && waited.elapsed() < 60000) return;
    if (SignInRequestCount() == 0) ADD_FAILURE() << "the request never reached the server";
    quit.stop();
    state_.loginState = LoginLeave;
  });
  quit.start();
  EXPECT_FALSE(SignInAtStartup(TestServices()));
  EXPECT_EQ(user.DialogsSeen(), 0);
  EXPECT_EQ(state_.loginState, LoginLeave);
  Sim().Control("/control/cloud/clear");  // the held reply may come now
  cloud_.reset();
  EXPECT_EQ(cameras_.Size(), 0u);
}

// Leaving at an account switch forgets the remembered password: the next
// dialog cannot fill it in again from the secret store.
TEST_F(StartupSignInTest, LeavingAtAccountSwitchForgetsTheRememberedPassword) {
  auto owned = std::make_unique<MemorySecretStore>();
  MemorySecretStore* secrets = owned.get();
  secrets->entries[kOwnerUser] = kOwnerPassword;
  secrets_ = std::move(owned);
  ASSERT_TRUE(db_->SaveUserInfo(kOwnerUser, "", "", 1, 0));
  ASSERT_EQ(ReadRememberedAccount(*db_, secrets).password, kOwnerPassword);
  state_.loginUserName.Set(kOwnerUser);

  QWidget mainWindow;
  DialogUser user({PressClose});
  EXPECT_EQ(RunLoginDialog(TestServices(), &mainWindow), LoginLeave);
  EXPECT_EQ(user.DialogsSeen(), 1);
  EXPECT_TRUE(secrets->entries.empty());
  // What the worker then stores for leaving: the row keeps no password either.
  ASSERT_TRUE(db_->SaveUserInfo(kOwnerUser, "", "", 1, 0));
  CDlgSysLogin next(TestServices(), nullptr);
  EXPECT_EQ(next.AccountEdit()->GetText().toStdString(), kOwnerUser);
  EXPECT_EQ(next.PasswordEdit()->GetText(), QString());
}

TEST_F(StartupSignInTest, RefusedSignInLeavesNoPasswordInTheLog) {
  LogCapture log;
  DialogUser user({[this](CDlgSysLogin& dialog) {
                     dialog.AccountEdit()->SetText(QString::fromLatin1(kOwnerUser));
                     dialog.PasswordEdit()->SetText(QStringLiteral("Wr0ng-Secret"));
                     QTest::keyClick(&dialog, Qt::Key_Return);
                     WaitUntilWithEvents([this] { return state_.loginState != LoginRequesting; }, 120s);
                     WaitUntilWithEvents([&] { return !dialog.IsSigningInShown(); }, 120s);
                     PressClose(dialog);
                   }});
  EXPECT_FALSE(SignInAtStartup(TestServices()));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(log.Contains(std::string("User:") + kOwnerUser + " StateCode:204"));
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("Wr0ng-Secret"), std::string::npos) << line;
}

}  // namespace
