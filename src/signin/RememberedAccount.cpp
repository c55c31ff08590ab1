/*
 * Reads and writes the remembered account: the userInfo row plus, with a secret store, an entry
 * keyed by user name. Saving asks KeepPasswordSecret what password the row must hold, then writes
 * the row; reading consults the store only when the row's password is empty.
 */
#include "signin/RememberedAccount.h"

#include "platform/SecretStore.h"
#include "store/CameraDB.h"
#include "util/Log.h"

RememberedAccount ReadRememberedAccount(CCameraDB& db, SecretStore* secrets) {
  RememberedAccount account;
  db.ReadUserInfo(&account.userName, &account.password, &account.savePwdFlag, &account.autoLogin);
  // An empty name has no entry to look up, and with savePwdFlag 0 no entry is ever read back.
  if (account.password.empty() && account.savePwdFlag != 0 && secrets && !account.userName.empty()) {
    if (std::optional<std::string> kept = secrets->Read(account.userName)) account.password = *kept;
  }
  return account;
}

void SaveRememberedAccount(CCameraDB& db, SecretStore* secrets, const std::string& userName,
                           const std::string& password, int savePwdFlag, int autoLogin) {
  const std::string rowPassword = KeepPasswordSecret(secrets, userName, password, savePwdFlag);
  db.SaveUserInfo(userName, rowPassword, std::string(), savePwdFlag, autoLogin);
}

std::string KeepPasswordSecret(SecretStore* secrets, const std::string& userName,
                               const std::string& password, int savePwdFlag) {
  if (savePwdFlag == 0) {
    ForgetRememberedPassword(secrets, userName);
    return std::string();
  }
  // A null store or a refused write falls through to returning the password for the row to hold.
  if (secrets && secrets->Write(userName, password)) return std::string();
  WriteLog("No Secret Service is available: the remembered password is kept scrambled in Camera.db");
  return password;
}

void ForgetRememberedPassword(SecretStore* secrets, const std::string& userName) {
  if (secrets && !userName.empty()) secrets->Remove(userName);
}
