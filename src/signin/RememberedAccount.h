#pragma once
// The remembered account: the userInfo row of Camera.db, with the password
// either in the desktop's secret store (the row then holds none) or, where no
// store runs, scrambled in the row as earlier releases kept it.
//
// Threads: user-interface thread (the secret store answers there); the
// userInfo row itself may be written from any thread.
#include <string>

class CCameraDB;
class SecretStore;

struct RememberedAccount {
  // Without a row: both flags 1 and empty texts.
  std::string userName;
  std::string password;
  int savePwdFlag = 1;
  int autoLogin = 1;
};

// The row's own password when it holds one (a scrambled password from an
// earlier release keeps working); otherwise, when savePwdFlag is set, the
// secret store's entry for the account.
RememberedAccount ReadRememberedAccount(CCameraDB& db, SecretStore* secrets);

// Stores the account after a successful sign-in.  With savePwdFlag 0 no
// password is kept anywhere: nothing would ever read it back.  Otherwise
// the password goes to secrets when given and it accepts the entry, else it
// is scrambled into the row and one log line says so.
void SaveRememberedAccount(CCameraDB& db, SecretStore* secrets, const std::string& userName,
                           const std::string& password, int savePwdFlag, int autoLogin);
// Its secret-store half, for a caller that writes the row on another thread:
// returns the password the row must hold ("" when the store keeps it or
// nothing is kept).
std::string KeepPasswordSecret(SecretStore* secrets, const std::string& userName,
                               const std::string& password, int savePwdFlag);

// Drops the secret-store entry of an account that is no longer remembered.
void ForgetRememberedPassword(SecretStore* secrets, const std::string& userName);
