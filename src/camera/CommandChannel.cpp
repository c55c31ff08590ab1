#include "camera/CommandChannel.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/CameraPane.h"
#include "camera/IoCtrlAnswers.h"
#include "camera/IoCtrlTypes.h"
#include "camera/VideoLibraryApi.h"
#include "store/CameraDB.h"
#include "strings/Hud.h"
#include "strings/TextIds.h"
#include "util/Log.h"
#include "util/LogLimit.h"

namespace {

int64_t UtcAsLocalSeconds() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  utc.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&utc));
}

// The answer thread learns the Wi-Fi list under its own message number.
unsigned int MessageFor(uint32_t answerType) {
  return answerType == ListWifiApResp ? kWifiListMessage : answerType;
}

bool IsCatalogueAnswer(uint32_t type) {
  size_t count = 0;
  const IoCtrlRequestInfo* rows = IoCtrlCatalogue(&count);
  for (size_t i = 0; i < count; ++i)
    if (answerTypeOf(rows[i].type) == type) return true;
  return false;
}

void OnExpired(const std::string& uid, uint32_t type, int64_t pObj) {
  int index = -1;
  // A camera removed since the request went out has no pane to tell.
  if (!cameraList.WithCamera(pObj, [&](CMyCamera& c) { index = c.videoWndIndex; })) {
    WriteLog("pending command 0x%x of %s expired after its camera left", type, uid.c_str());
    return;
  }
  bool inside = WithPane(index, [&](ICameraPane& pane) {
    if (pane.PostToSettingsWindow(ThreadMessage{MessageFor(uint32_t(type)), 1, 0, {}})) return;
    if (uint32_t(type) == GetSettingsResp)
      ShowHudError(TextId::kSettingsListFailed);  // 3 seconds
  });
  if (!inside) CloseHud();
}

// Limited: a camera may send these at any rate.
void LogUnsolicited(const std::string& uid, unsigned int type, int size) {
  WriteLogLimited(uid + "\nunsolicited answer",
                  "answer 0x%x of %d bytes from %s that no request waits for; dropped", type, size,
                  uid.c_str());
}

}  // namespace

int64_t CommandChannel::RealClock() { return UtcAsLocalSeconds(); }

CommandChannel::CommandChannel(CCameraDB* db, Clock clock)
    : db_(db), clock_(clock ? std::move(clock) : Clock(RealClock)) {}

bool CommandChannel::Await(const std::string& uid, uint32_t answerType, Awaited awaited) {
  std::lock_guard<std::mutex> lock(awaitedMutex_);
  awaited.order = nextOrder_++;
  return awaited_.try_emplace({uid, answerType}, awaited).second;
}

bool CommandChannel::IsAwaited(const std::string& uid, uint32_t answerType) const {
  std::lock_guard<std::mutex> lock(awaitedMutex_);
  return awaited_.count({uid, answerType}) != 0;
}

bool CommandChannel::Claim(const std::string& uid, uint32_t answerType) {
  std::lock_guard<std::mutex> lock(awaitedMutex_);
  return awaited_.erase({uid, answerType}) != 0;
}

// answerType 0: every wait of the camera.
void CommandChannel::ForgetAwaited(const std::string& uid, uint32_t answerType) {
  std::lock_guard<std::mutex> lock(awaitedMutex_);
  if (answerType != 0) {
    awaited_.erase({uid, answerType});
    return;
  }
  awaited_.erase(awaited_.lower_bound({uid, 0}), awaited_.upper_bound({uid, UINT32_MAX}));
}

std::vector<CommandChannel::Expired> CommandChannel::TakeExpired(int64_t now) {
  std::vector<std::pair<uint64_t, Expired>> taken;
  {
    std::lock_guard<std::mutex> lock(awaitedMutex_);
    for (auto it = awaited_.begin(); it != awaited_.end();) {
      if (it->second.deadline > now) {
        ++it;
        continue;
      }
      taken.push_back({it->second.order, {it->first.first, it->first.second, it->second.camera}});
      it = awaited_.erase(it);
    }
  }
  std::sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Expired> expired;
  for (auto& [order, e] : taken) expired.push_back(std::move(e));
  return expired;
}

void CommandChannel::Write(std::function<void(CCameraDB&)> change) {
  if (!db_) return;
  writer_.Run([db = db_, change = std::move(change)] { change(*db); });
}

void CommandChannel::SendCommand(CMyCamera& camera, uint32_t type, const uint8_t* payload,
                                 int size, int timeoutSeconds) {
  VELMOR_HANDLE h = camera.cameraHandle.load();
  if (camera.connected == 0 || !h) {
    ShowHudError(TextId::kCameraOffline);
    return;
  }
  const int64_t now = Now();
  const int64_t identity = CCameraList::IdentityOf(&camera);
  // A second request of the same kind keeps the first entry's time, in
  // memory as in the table.
  if (Await(camera.uid, answerTypeOf(type), {now + timeoutSeconds, identity})) {
    Write([uid = camera.uid, answer = int(answerTypeOf(type)), now, timeoutSeconds,
           identity](CCameraDB& db) { db.AddIOSendInfo(uid, answer, now, timeoutSeconds, identity); });
  }
  CameraApi().sendIOCtrlData(h, 0, type, payload, size);
}

bool IsAcceptableAnswer(uint32_t type, const uint8_t* payload, size_t size) {
  if (!payload || size == 0 || !IsCatalogueAnswer(type)) return false;
  switch (type) {
    case GetSettingsResp: return size >= CameraSettings::kSize;
    case ListWifiApResp: return DecodeWifiApList(payload, size).has_value();
    case SetWifiResp:
    case SetAlarmPeriodsResp:
    case UpgradeStepResp: return size >= 4;
    case UpgradeFromServerResp: return size > kUpgradeFromServerResultOffset;
    default: return true;  // arrival only, or a result byte at offset 0
  }
}

void OnRecvIOCtrl(VELMOR_HANDLE h, unsigned int type, const uint8_t* payload, int size,
                  void* user) {
  auto* pane = static_cast<ICameraPane*>(user);
  if (!h || !pane || !payload || size <= 0) return;
  CMyCamera* camera = pane->Camera();
  if (!camera || camera->cameraHandle.load() != h) return;
  if (CommandChannel* channel = camera->commands)
    channel->OnAnswer(*pane, *camera, type, payload, size);
  else
    LogUnsolicited(camera->uid, type, size);
}

void CommandChannel::OnAnswer(ICameraPane& pane, CMyCamera& camera, unsigned int type,
                              const uint8_t* payload, int size) {
  if (!IsAwaited(camera.uid, type)) {
    LogUnsolicited(camera.uid, type, size);  // unknown types land here too
    return;
  }
  if (!IsAcceptableAnswer(type, payload, size_t(size))) {
    // Treated as if it never came: the pending entry stays and times out.
    WriteLogLimited(camera.uid + "\nanswer layout",
                    "answer 0x%x of %d bytes from %s does not fit its layout; ignored", type, size,
                    camera.uid.c_str());
    return;
  }
  // The sweep may have expired it meanwhile: then it timed out, and the
  // answer is too late.
  if (!Claim(camera.uid, type)) return;
  Write([uid = camera.uid, type](CCameraDB& db) { db.DeleteIOSendInfo(uid, int(type)); });
  if (type == GetSettingsResp) {
    // Stored before anything is posted, so a page handling the answer reads it.
    camera.StoreSettings(*CameraSettings::FromPayload(payload, size_t(size)));
  }
  ThreadMessage m{MessageFor(type), 0, 0, std::vector<uint8_t>(payload, payload + size)};
  bool posted = pane.PostToSettingsWindow(std::move(m));
  if (posted && type == ListWifiApResp) return;
  if (type == GetSettingsResp) {
    CloseHud();
    pane.SettingsArrived();
  }
}

void CommandChannel::SweepPendingCommands(int64_t now) {
  const std::vector<Expired> expired = TakeExpired(now);
  if (expired.empty()) return;
  Write([now](CCameraDB& db) { db.SweepIOSendInfo(now, nullptr, nullptr); });
  for (const Expired& e : expired) OnExpired(e.uid, e.answerType, e.camera);
}

void CommandChannel::DropPendingCommands(const std::string& uid, uint32_t answerType) {
  ForgetAwaited(uid, answerType);
  Write([uid, answerType](CCameraDB& db) { db.DeleteIOSendInfo(uid, int(answerType)); });
}

void CommandChannel::ClearPendingCommands() {
  {
    std::lock_guard<std::mutex> lock(awaitedMutex_);
    awaited_.clear();
  }
  Write([](CCameraDB& db) { db.ClearIOSendInfo(); });
}
