#include "signin/StartupSignIn.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <memory>

#include "cloud/CameraServerTool.h"
#include "cloud/SignedInAccount.h"
#include "signin/CDlgSysLogin.h"
#include "signin/RememberedAccount.h"
#include "signin/SignInOutcome.h"
#include "state/ProcessState.h"
#include "store/CameraDB.h"
#include "util/Log.h"

namespace {

constexpr int kAutoLoginPollMs = 100;

// Shared by the waiting call and the completion routine, which outlives a
// wait that a quit request ended.
struct AutoLoginWait {
  std::atomic<int> result{AutoLoginRunning};
  std::atomic<bool> abandoned{false};
};

bool QuitRequested(const ProcessState& state) { return state.loginState == LoginLeave; }

}  // namespace

AutoLoginResult RunAutomaticSignIn(const Services& services, const std::string& userName,
                                   const std::string& password) {
  ProcessState& state = *services.state;
  if (!services.accountTool || QuitRequested(state)) return AutoLoginFailed;
  auto wait = std::make_shared<AutoLoginWait>();
  state.loginUserName.Set(userName);
  services.accountTool->SignIn(nullptr, userName, password,
                               [wait, services](int code, const std::string&, const Json::Value& reply, void*) {
                                 if (wait->abandoned) return;
                                 const std::string user = services.state->loginUserName.Get();
                                 WriteLog("User:%s StateCode:%d", user.c_str(), code);
                                 if (code == 0) ApplyAutomaticSignIn(services, reply, user);
                                 // Written last: the waiting thread reads the list once it sees 0.
                                 wait->result = code == 0 ? AutoLoginSucceeded : AutoLoginFailed;
                               });
  // Events run meanwhile so that a quit signal is seen; the request's own
  // time limit bounds the wait otherwise.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (wait->result != AutoLoginRunning || QuitRequested(state)) loop.quit();
  });
  poll.start(kAutoLoginPollMs);
  if (wait->result == AutoLoginRunning && !QuitRequested(state)) loop.exec();
  if (wait->result == AutoLoginRunning) {
    wait->abandoned = true;
    WriteLog("Automatic sign-in abandoned: the process is quitting");
    return AutoLoginFailed;
  }
  const auto result = static_cast<AutoLoginResult>(wait->result.load());
  if (result == AutoLoginSucceeded && services.account) services.account->SetPassword(password);
  return result;
}

bool RunLoginDialogLoop(const Services& services) {
  for (;;) {
    {
      CDlgSysLogin dialog(services, nullptr);
      dialog.exec();
    }
    const int state = services.state->loginState;
    if (state == LoginSignedIn) return true;
    if (state == LoginLeave) return false;
  }
}

bool SignInAtStartup(const Services& services) {
  RememberedAccount account;
  if (CCameraDB* db = services.database) account = ReadRememberedAccount(*db, services.secrets);
  const bool automatic = account.savePwdFlag != 0 && account.autoLogin != 0 &&
                         !account.userName.empty() && !account.password.empty();
  if (automatic && RunAutomaticSignIn(services, account.userName, account.password) == AutoLoginSucceeded) {
    services.state->loginState = LoginSignedIn;
    return true;
  }
  if (QuitRequested(*services.state)) return false;
  return RunLoginDialogLoop(services);
}

int RunLoginDialog(const Services& services, QWidget* owner) {
  int state;
  {
    CDlgSysLogin dialog(services, owner);
    dialog.exec();
    state = services.state->loginState;
  }
  // Leaving forgets the password (the worker empties the row's copy), so the
  // next opening cannot fill it in again from the secret store: both the
  // stored account's entry and the one of the account in use go.
  if (state == LoginLeave) {
    std::string storedName;
    if (CCameraDB* db = services.database) db->ReadUserInfo(&storedName, nullptr, nullptr, nullptr);
    const std::string current = services.state->loginUserName.Get();
    ForgetRememberedPassword(services.secrets, storedName);
    if (current != storedName) ForgetRememberedPassword(services.secrets, current);
  }
  return state;
}
