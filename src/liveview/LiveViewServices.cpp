/*
 * Holds the installed Camera.db pointer in an atomic, so any thread may set it, read it or store a
 * pane index through it.
 */
#include "liveview/LiveViewServices.h"

#include <atomic>

#include "store/CameraDB.h"

namespace {
std::atomic<CCameraDB*> database{nullptr};
}  // namespace

void SetLiveViewDatabase(CCameraDB* db) { database = db; }
CCameraDB* LiveViewDatabase() { return database; }

void StoreVideoWndIndex(const std::string& uid, int index) {
  if (CCameraDB* db = database.load()) db->SetVideoWndIndex(uid, index);
}
