#pragma once
// Shared by the sign-in tests: one QApplication on the offscreen platform,
// one ravik-sim for the whole program, a fresh Camera.db, process state and
// camera list per test, a
// recorder for the messages the dialog shows, a capture of the log lines and
// a stand-in user for the dialogs start-up shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/CameraList.h"
#include "camera/Services.h"
#include "cloud/CloudTools.h"
#include "cloud/SignedInAccount.h"
#include "platform/SecretStore.h"
#include "signin/CDlgSysLogin.h"
#include "state/ProcessState.h"
#include "store/CameraDB.h"
#include "support/QtWaitUntil.h"
#include "support/RavikSimProcess.h"
#include "util/Log.h"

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
  // state, camera list, database, secret store (none unless a test sets one)
  // and account.
  Services TestServices();

  ProcessState state_;
  CCameraList cameras_;
  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<CloudTools> cloud_;
  std::unique_ptr<CCameraDB> db_;
  std::unique_ptr<SecretStore> secrets_;
  SignedInAccount account_;
  std::vector<std::string> messages_;  // shown by the dialog, in order
};

// Collects every log line written while it lives.
class LogCapture {
 public:
  LogCapture() {
    SetLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogCapture() { SetLogSink(nullptr); }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool Contains(const std::string& text) {
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Plays the user in front of whatever login dialog start-up shows: each
// dialog that appears is handed to the next step (the last step repeats).
class DialogUser {
 public:
  using Step = std::function<void(CDlgSysLogin&)>;
  explicit DialogUser(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(50);
  }
  int DialogsSeen() const { return seen_; }

 private:
  void Poll() {
    auto* dialog = qobject_cast<CDlgSysLogin*>(QApplication::activeModalWidget());
    if (!dialog || dialog == handled_ || !dialog->isVisible()) return;
    handled_ = dialog;
    const Step& step = steps_[std::min<size_t>(seen_, steps_.size() - 1)];
    ++seen_;
    step(*dialog);
  }

  std::vector<Step> steps_;
  QTimer timer_;
  // A QPointer: the loop's next dialog may be built at the address of the last.
  QPointer<CDlgSysLogin> handled_;
  int seen_ = 0;
};

inline void PressClose(CDlgSysLogin& dialog) {
  const QRect bounds = dialog.ControlList().Find(kLoginCloseId)->GetBounds();
  QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, bounds.center());
}
