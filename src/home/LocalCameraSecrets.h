#pragma once
// The passwords of cameras on the local network in the desktop's secret
// store, where one runs: their Camera.db rows then hold none (an empty
// pwdNew), and the listed cameras get them back from the store.  Without a
// store they stay in Camera.db, scrambled like the cloud cameras'.
//
// Threads: user-interface thread (the store's calls run its event loop).
#include <string>

#include "store/StoreRecords.h"

class CCameraList;
class SecretStore;

// The store's key for a local camera's password.
std::string LocalCameraSecretKey(const std::string& uid);

// Before the camera's rows are written: its password goes into the store
// and the record's copy is emptied (an empty password removes an earlier
// one).  Without a store, or when it refuses, the record keeps the password.
void MovePasswordToSecretStore(SecretStore* secrets, LocalCameraRecord& record);

// Listed local cameras whose rows held no password and that no pane shows
// get theirs from the store (CMyCamera::SetStoredSecret).
void RestoreLocalCameraPasswords(SecretStore* secrets, CCameraList& list);

// A removed camera's password leaves the store.
void ForgetLocalCameraPassword(SecretStore* secrets, const std::string& uid);
