#pragma once
// CCameraList: every camera of the signed-in account, in list order.  The
// application owns the one list and hands it down (Services::cameras); tests
// build their own.  It owns the CMyCamera objects; everyone else holds plain
// pointers that stay valid until the camera is removed (account switch, list
// refresh, exit), which happens only after its pane has let it go.
//
// Threads: any thread.  One recursive mutex guards the list; the walks below
// call back under it, so a callback may look cameras up again but must not
// wait for another thread that takes the list.  The poll calls the video
// library under the lock, so library callbacks must never take it.
//
// At exit the application clears the list before releasing the video
// library: each camera's destructor still talks to it.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/CMyCamera.h"

class CCameraDB;
class CommandChannel;
struct DeviceEntry;

class CCameraList {
 public:
  CMyCamera& Append(std::unique_ptr<CMyCamera> camera);
  // Removes and destroys the camera (its destructor closes what is open).
  bool Remove(const CMyCamera* camera);
  void Clear();
  size_t Size() const;

  // Visits the cameras in list order until visit returns false.
  void ForEach(const std::function<bool(CMyCamera&)>& visit);
  // The first camera whose uid equals uid exactly; null for none or "".
  CMyCamera* FindByUid(const std::string& uid) const;
  // Runs use(camera) under the list lock when identity still names a camera
  // of the list; false when it does not (removed meanwhile), so a stored
  // identity is never followed to a freed object.
  bool WithCamera(int64_t identity, const std::function<void(CMyCamera&)>& use);
  // The camera identity names, or null when it left the list.  The pointer
  // stays valid only while nobody removes cameras: on the grid worker (which
  // removes them itself) or under another walk of the list.
  CMyCamera* FindByIdentity(int64_t identity) const;
  // What stands for a camera across threads (worker messages, pending
  // commands): its serial, never its address.  0 for none.
  static int64_t IdentityOf(const CMyCamera* camera) { return camera ? camera->serial : 0; }

 private:
  mutable std::recursive_mutex mutex_;  // guards cameras_
  std::vector<std::unique_ptr<CMyCamera>> cameras_;
};

// Turns accepted device-list entries into cameras appended to list, and
// writes each one's deviceInfo row (password as the new one, the default
// camera password as the old one, userName the signed-in account, isLocal 0).
// db may be null (no row is written).  Each camera sends through commands.
void AddCamerasFromDeviceEntries(const std::vector<DeviceEntry>& entries, CCameraList& list,
                                 CCameraDB* db, const std::string& loginUserName,
                                 CommandChannel* commands);
// The deviceInfo row of one entry, as above; false when the write failed.
bool SaveDeviceEntry(CCameraDB& db, const DeviceEntry& entry, const std::string& loginUserName);

// The password cameras leave the factory with.
constexpr char kDefaultCameraPassword[] = "52063714";
