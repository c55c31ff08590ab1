/*
 * Keeps the owned cameras in a vector under one recursive mutex. Every lookup and walk takes that
 * mutex, and removal moves cameras out under it so they are destroyed after it is released. The
 * free functions build cameras from device-list entries, append them and, when a database is
 * given, write each entry's row.
 */
#include "camera/CameraList.h"

#include <algorithm>

#include "cloud/DeviceEntries.h"
#include "store/CameraDB.h"

CMyCamera& CCameraList::Append(std::unique_ptr<CMyCamera> camera) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  cameras_.push_back(std::move(camera));
  // Returns the stored object, because the caller's pointer is now empty; vector growth moves only
  // the owning pointers, so the reference stays valid until Remove or Clear.
  return *cameras_.back();
}

bool CCameraList::Remove(const CMyCamera* camera) {
  std::unique_ptr<CMyCamera> gone;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Matched by address: a pointer that is not in the list, or is null, returns false and
    // destroys nothing.
    auto it = std::find_if(cameras_.begin(), cameras_.end(),
                           [&](const auto& c) { return c.get() == camera; });
    if (it == cameras_.end()) return false;
    gone = std::move(*it);
    cameras_.erase(it);
  }
  return true;  // destroyed here, outside the lock: teardown waits on the library
}

void CCameraList::Clear() {
  std::vector<std::unique_ptr<CMyCamera>> gone;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The swap empties the list at once; the cameras die when gone leaves scope, after the unlock.
    gone.swap(cameras_);
  }
}

size_t CCameraList::Size() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return cameras_.size();
}

void CCameraList::ForEach(const std::function<bool(CMyCamera&)>& visit) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (auto& c : cameras_)
    if (!visit(*c)) break;
}

CMyCamera* CCameraList::FindByUid(const std::string& uid) const {
  // An empty uid returns before locking, so a camera without a uid is never matched.
  if (uid.empty()) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const auto& c : cameras_)
    if (c->uid == uid) return c.get();
  return nullptr;
}

bool CCameraList::WithCamera(int64_t identity, const std::function<void(CMyCamera&)>& use) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // FindByIdentity takes the same recursive mutex again; the outer lock keeps the camera in the
  // list while use runs.
  CMyCamera* camera = FindByIdentity(identity);
  if (camera) use(*camera);
  return camera != nullptr;
}

CMyCamera* CCameraList::FindByIdentity(int64_t identity) const {
  // 0 is IdentityOf(nullptr), so it never names a camera.
  if (identity == 0) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const auto& c : cameras_)
    if (c->serial == identity) return c.get();
  return nullptr;
}

void AddCamerasFromDeviceEntries(const std::vector<DeviceEntry>& entries, CCameraList& list,
                                 CCameraDB* db, const std::string& loginUserName,
                                 CommandChannel* commands) {
  for (const DeviceEntry& e : entries) {
    auto camera = std::make_unique<CMyCamera>(e.deviceName, e.uid, e.devicePass);
    camera->commands = commands;
    camera->SetTypeCode(e.modelCode);
    camera->ownerFlag = e.owner;
    camera->hiddenFlag = 0;
    list.Append(std::move(camera));
    // The row is written after the append, and a failed write is not reported to the caller.
    if (db) SaveDeviceEntry(*db, e, loginUserName);
  }
}

bool SaveDeviceEntry(CCameraDB& db, const DeviceEntry& e, const std::string& loginUserName) {
  // The final 0 is isLocal.
  return db.SaveDeviceInfo(e.uid, e.deviceName, e.devicePass, kDefaultCameraPassword, loginUserName,
                           e.deviceType, e.owner, 0);
}
