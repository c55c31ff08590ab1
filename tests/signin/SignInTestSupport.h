#pragma once
// Shared by the sign-in tests: one QApplication on the offscreen platform,
// one ravik-sim for the whole program, a fresh Camera.db per test and a
// recorder for the messages the dialog shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/RavikSimProcess.h"
#include "cloud/CloudTools.h"
#include "signin/SecretStore.h"
#include "store/CameraDB.h"
#include "util/Services.h"
#include "util/SignedInAccount.h"
#include "support/QtWaitUntil.h"

// Stands in for the desktop's Secret Service, which no test machine runs.
class MemorySecretStore : public SecretStore {
 public:
  bool Write(const std::string& account, const std::string& password) override {
    if (refuse) return false;
    entries[account] = password;
    return true;
  }
  std::optional<std::string> Read(const std::string& account) override {
    auto found = entries.find(account);
    if (found == entries.end()) return std::nullopt;
    return found->second;
  }
  bool Remove(const std::string& account) override { return entries.erase(account) > 0; }

  std::map<std::string, std::string> entries;
  bool refuse = false;
};

// Accounts of the test world.
extern const char kOwnerUser[];      // three cameras: listed model, unlisted model, type 0
extern const char kOwnerPassword[];
extern const char kEmptyUser[];      // no cameras
extern const char kEmptyPassword[];
extern const char kPhoneUser[];
extern const char kPhonePassword[];

SimProcess& Sim();
// Cloud settings aimed at the simulator (or at a port nobody serves).
void PointCloudAtSim();
void PointCloudAtNothing();

// userLogin.api requests the simulator has seen since the last clear.
int SignInRequestCount();

class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The record the application would hand the sign-in code: this test's
  // database, secret store (none unless a test sets one) and account.
  Services TestServices();

  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<CloudTools> cloud_;
  std::unique_ptr<CCameraDB> db_;
  std::unique_ptr<SecretStore> secrets_;
  SignedInAccount account_;
  std::vector<std::string> messages_;  // shown by the dialog, in order
};
