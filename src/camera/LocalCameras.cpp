#include "camera/LocalCameras.h"

#include <memory>
#include <random>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "store/CameraDB.h"

namespace {
// The model row without a quality choice (the pane's kModelWithoutQuality):
// a local camera without a second stream has nothing to switch to.
constexpr int kModelRowWithoutQuality = 18;
}  // namespace

std::string NewLocalCameraUid() {
  static const char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string uid = "lan-";
  for (int i = 0; i < 16; ++i) uid += kHex[random() % 16];
  return uid;
}

size_t AddLocalCameras(const std::vector<LocalCameraRecord>& records, CCameraList& list,
                       CommandChannel* commands) {
  for (const LocalCameraRecord& r : records) {
    auto camera = std::make_unique<CMyCamera>(r.name, r.uid, r.password);
    camera->local = LocalCameraUrls{r.mainUrl, r.secondUrl, r.user, r.deviceUrl};
    camera->commands = commands;
    camera->ownerFlag = 0;  // no share mark
    if (r.secondUrl.empty()) camera->modelIndex = kModelRowWithoutQuality;
    list.Append(std::move(camera));
  }
  return records.size();
}

size_t AddStoredLocalCameras(CCameraDB* db, const std::string& userName, CCameraList& list,
                             CommandChannel* commands) {
  if (!db || userName.empty()) return 0;
  return AddLocalCameras(db->LoadLocalCameras(userName), list, commands);
}
