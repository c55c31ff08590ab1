#include "camera/CommandChannel.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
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

// Limited: a camera may send these at any rate.
void LogUnsolicited(const std::string& uid, unsigned int type, int size) {
  WriteLogLimited(uid + "\nunsolicited answer",
                  "answer 0x%x of %d bytes from %s that no request waits for; dropped", type, size,
                  uid.c_str());
}

}  // namespace

int64_t CommandChannel::RealClock() { return UtcAsLocalSeconds(); }

CommandChannel::CommandChannel(CCameraDB* db, CCameraList& cameras, Clock clock)
    : db_(db), cameras_(cameras), clock_(clock ? std::move(clock) : Clock(RealClock)) {}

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
  if (awaited_.erase({uid, answerType}) == 0) return false;
  finished_.insert({uid, answerType});
  return true;
}

bool CommandChannel::ClaimLate(const std::string& uid, uint32_t answerType) {
  std::lock_guard<std::mutex> lock(awaitedMutex_);
  return finished_.erase({uid, answerType}) != 0;
}

// answerType 0: every wait of the camera.
void CommandChannel::ForgetAwaited(const std::string& uid, uint32_t answerType) {
  std::lock_guard<std::mutex> lock(awaitedMutex_);
  if (answerType != 0) {
    awaited_.erase({uid, answerType});
    finished_.erase({uid, answerType});
    return;
  }
  awaited_.erase(awaited_.lower_bound({uid, 0}), awaited_.upper_bound({uid, UINT32_MAX}));
  finished_.erase(finished_.lower_bound({uid, 0}), finished_.upper_bound({uid, UINT32_MAX}));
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
      finished_.insert(it->first);
      it = awaited_.erase(it);
    }
  }
  std::sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Expired> expired;
  for (auto& [order, e] : taken) expired.push_back(std::move(e));
  return expired;
}

void CommandChannel::SetAnswerPoster(const CMyCamera& camera, AnswerPoster poster) {
  std::lock_guard<std::mutex> lock(postersMutex_);
  if (poster)
    posters_[CCameraList::IdentityOf(&camera)] = std::move(poster);
  else
    posters_.erase(CCameraList::IdentityOf(&camera));
}

void CommandChannel::ClearAnswerPoster(const CMyCamera& camera) { SetAnswerPoster(camera, {}); }

bool CommandChannel::HasSettingsWindow(const CMyCamera& camera) const {
  std::lock_guard<std::mutex> lock(postersMutex_);
  return posters_.count(CCameraList::IdentityOf(&camera)) != 0;
}

bool CommandChannel::PostToSettingsWindow(int64_t camera, ThreadMessage message) {
  AnswerPoster poster;
  {
    std::lock_guard<std::mutex> lock(postersMutex_);
    auto it = posters_.find(camera);
    if (it == posters_.end()) return false;
    poster = it->second;
  }
  return poster(std::move(message));
}

void CommandChannel::OnExpired(const Expired& e) {
  int index = -1;
  // A camera removed since the request went out has nobody to tell.
  if (!cameras_.WithCamera(e.camera, [&](CMyCamera& c) { index = c.videoWndIndex; })) {
    WriteLog("pending command 0x%x of %s expired after its camera left", e.answerType, e.uid.c_str());
    return;
  }
  if (PostToSettingsWindow(e.camera, ThreadMessage{MessageFor(e.answerType), 1, 0, {}})) return;
  // The Loading notice of the "Camera Settings" command: a camera still on
  // screen says its list could not be had; one that left the grid meanwhile
  // just closes it.
  if (index < 0)
    CloseHud();
  else if (e.answerType == GetSettingsResp)
    ShowHudError(TextId::kSettingsListFailed);  // 3 seconds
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

bool CommandChannel::OnAnswer(CMyCamera& camera, unsigned int type, const uint8_t* payload,
                              int size) {
  if (!payload || size <= 0) return false;
  const bool awaited = IsAwaited(camera.uid, type);
  if (!IsAcceptableAnswer(type, payload, size_t(size))) {
    if (!awaited) {
      LogUnsolicited(camera.uid, type, size);  // unknown types land here too
      return false;
    }
    // Treated as if it never came: the pending entry stays and times out.
    WriteLogLimited(camera.uid + "\nanswer layout",
                    "answer 0x%x of %d bytes from %s does not fit its layout; ignored", type, size,
                    camera.uid.c_str());
    return false;
  }
  // Claimed only once: the sweep may have expired it meanwhile, or this is
  // the second answer to a request sent twice.
  const bool claimed = awaited && Claim(camera.uid, type);
  const int64_t identity = CCameraList::IdentityOf(&camera);
  if (!claimed) {
    // Late, but it is what the camera says: an open settings window shows it
    // (a Wi-Fi list that took longer than its wait still appears).  One per
    // finished wait, so a camera repeating it costs nothing more.
    if (!ClaimLate(camera.uid, type) || !HasSettingsWindow(camera)) {
      LogUnsolicited(camera.uid, type, size);
      return false;
    }
    if (type == GetSettingsResp) camera.StoreSettings(*CameraSettings::FromPayload(payload, size_t(size)));
    PostToSettingsWindow(identity, ThreadMessage{MessageFor(type), 0, 0,
                                                 std::vector<uint8_t>(payload, payload + size)});
    return false;
  }
  Write([uid = camera.uid, type](CCameraDB& db) { db.DeleteIOSendInfo(uid, int(type)); });
  if (type == GetSettingsResp) {
    // Stored before anything is posted, so a page handling the answer reads it.
    camera.StoreSettings(*CameraSettings::FromPayload(payload, size_t(size)));
  }
  PostToSettingsWindow(identity, ThreadMessage{MessageFor(type), 0, 0,
                                               std::vector<uint8_t>(payload, payload + size)});
  if (type != GetSettingsResp) return false;
  CloseHud();
  return true;
}

void CommandChannel::SweepPendingCommands(int64_t now) {
  const std::vector<Expired> expired = TakeExpired(now);
  if (expired.empty()) return;
  Write([now](CCameraDB& db) { db.SweepIOSendInfo(now, nullptr, nullptr); });
  for (const Expired& e : expired) OnExpired(e);
}

void CommandChannel::DropPendingCommands(const std::string& uid, uint32_t answerType) {
  ForgetAwaited(uid, answerType);
  Write([uid, answerType](CCameraDB& db) { db.DeleteIOSendInfo(uid, int(answerType)); });
}

void CommandChannel::ClearPendingCommands() {
  {
    std::lock_guard<std::mutex> lock(awaitedMutex_);
    awaited_.clear();
    finished_.clear();
  }
  Write([](CCameraDB& db) { db.ClearIOSendInfo(); });
}
