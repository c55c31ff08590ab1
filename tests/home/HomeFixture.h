#pragma once
// Shared by the home tests: one QApplication on the offscreen platform, a
// fresh Camera.db, process state and camera list per test, cameras in the
// list with their deviceInfo rows, and recorders for what the windows post
// to the worker and show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/CameraList.h"
#include "camera/Services.h"
#include "cloud/CloudTools.h"
#include "cloud/SignedInAccount.h"
#include "home/WorkerPost.h"
#include "state/ProcessState.h"
#include "store/CameraDB.h"
#include "strings/Hud.h"
#include "support/QtWaitUntil.h"

class CMyCamera;

struct Posted {
  unsigned int message;
  intptr_t wParam;
  intptr_t lParam;
  bool operator==(const Posted& other) const {
    return message == other.message && wParam == other.wParam && lParam == other.lParam;
  }
};
void PrintTo(const Posted& posted, std::ostream* out);

class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A camera of the account: in cameras_ and in deviceInfo.
  CMyCamera& AddCamera(const std::string& name, const std::string& uid, int owner = 1);
  WorkerPoster Recorder();
  std::vector<Posted> TakePosted();
  std::vector<int> HudTexts();
  std::vector<std::string> HudStrings();  // requests made with a text
  static intptr_t Param(const CMyCamera& camera) { return CCameraList::IdentityOf(&camera); }
  // What the application would hand the windows: this test's state, camera
  // list, database, the account tool (when a test created the cloud tools)
  // and account.
  Services TestServices();

  ProcessState state_;
  CCameraList cameras_;
  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<CloudTools> cloud_;  // made by the tests that talk to the cloud
  std::unique_ptr<CCameraDB> db_;
  SignedInAccount account_;

 private:
  std::mutex mutex_;  // guards posted_ and hud_
  std::vector<Posted> posted_;
  std::vector<int> hud_;
  std::vector<std::string> hudTexts_;
};
