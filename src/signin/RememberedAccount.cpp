#include "signin/RememberedAccount.h"

#include "signin/SecretStore.h"
#include "store/CameraDB.h"
#include "util/Log.h"

RememberedAccount ReadRememberedAccount(CCameraDB& db, SecretStore* secrets) {
  RememberedAccount account;
  db.ReadUserInfo(&account.userName, &account.password, &account.savePwdFlag, &account.autoLogin);
  if (account.password.empty() && account.savePwdFlag != 0 && secrets && !account.userName.empty()) {
    if (std::optional<std::string> kept = secrets->Read(account.userName)) account.password = *kept;
  }
  return account;
}

void SaveRememberedAccount(CCameraDB& db, SecretStore* secrets, const std::string& userName,
                           const std::string& password, int savePwdFlag, int autoLogin) {
  std::string rowPassword;
  if (savePwdFlag == 0) {
    ForgetRememberedPassword(secrets, userName);
  } else if (!secrets || !secrets->Write(userName, password)) {
    WriteLog("No Secret Service is available: the remembered password is kept scrambled in Camera.db");
    rowPassword = password;
  }
  db.SaveUserInfo(userName, rowPassword, std::string(), savePwdFlag, autoLogin);
}

void ForgetRememberedPassword(SecretStore* secrets, const std::string& userName) {
  if (secrets && !userName.empty()) secrets->Remove(userName);
}
