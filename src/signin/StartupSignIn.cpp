#include "signin/StartupSignIn.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "cloud/CameraServerTool.h"
#include "signin/CDlgSysLogin.h"
#include "signin/RememberedAccount.h"
#include "signin/SignInOutcome.h"
#include "signin/SignInServices.h"
#include "store/CameraDB.h"
#include "util/AppState.h"
#include "util/Log.h"

namespace {

constexpr auto kAutoLoginPoll = std::chrono::milliseconds(100);

}  // namespace

AutoLoginResult RunAutomaticSignIn(const std::string& userName, const std::string& password) {
  ProcessState& state = AppState();
  if (!accountTool) return AutoLoginFailed;
  // Shared with the completion routine, which may in principle outlive this call.
  auto result = std::make_shared<std::atomic<int>>(AutoLoginRunning);
  state.loginUserName.Set(userName);
  state.loginPassword.Set(password);
  accountTool->SignIn(nullptr, userName, password,
                      [result](int code, const std::string&, const Json::Value& reply, void*) {
                        const std::string user = AppState().loginUserName.Get();
                        WriteLog("User:%s StateCode:%d", user.c_str(), code);
                        if (code == 0) ApplyAutomaticSignIn(SignInDatabase(), reply, user);
                        // Written last: the waiting thread reads the list once it sees 0.
                        *result = code == 0 ? AutoLoginSucceeded : AutoLoginFailed;
                      });
  while (*result == AutoLoginRunning) std::this_thread::sleep_for(kAutoLoginPoll);
  return static_cast<AutoLoginResult>(result->load());
}

bool RunLoginDialogLoop() {
  for (;;) {
    {
      CDlgSysLogin dialog(nullptr);
      dialog.exec();
    }
    const int state = AppState().loginState;
    if (state == LoginSignedIn) return true;
    if (state == LoginLeave) return false;
  }
}

bool SignInAtStartup() {
  RememberedAccount account;
  if (CCameraDB* db = SignInDatabase()) account = ReadRememberedAccount(*db, SignInSecretStore());
  const bool automatic = account.savePwdFlag != 0 && account.autoLogin != 0 &&
                         !account.userName.empty() && !account.password.empty();
  if (automatic && RunAutomaticSignIn(account.userName, account.password) == AutoLoginSucceeded) {
    AppState().loginState = LoginSignedIn;
    return true;
  }
  return RunLoginDialogLoop();
}

int RunLoginDialog(QWidget* owner) {
  CDlgSysLogin dialog(owner);
  dialog.exec();
  return AppState().loginState;
}
