#include "videolib/LinkTrust.h"

#include <atomic>
#include <mutex>

#include "link/LinkPinStore.h"

namespace videolib {

namespace {
std::mutex gLock;
std::shared_ptr<LinkPinStore> gStore;  // guarded by gLock; made on first use
std::atomic<bool> gPlain{false};
}  // namespace

void SetCameraPinFile(const std::string& path) {
  std::shared_ptr<LinkPinStore> old;
  {
    std::lock_guard<std::mutex> guard(gLock);
    old = std::move(gStore);
    gStore = std::make_shared<LinkPinStore>(path);
  }
  // `old` flushes when its last user lets go, possibly here: the caller is
  // start-up or a test, never a path the user waits on.
}

std::shared_ptr<LinkPinStore> CameraPinStore() {
  std::lock_guard<std::mutex> guard(gLock);
  if (!gStore) gStore = std::make_shared<LinkPinStore>(std::string());
  return gStore;
}

void SetPlainLinkForTests(bool plain) { gPlain = plain; }
bool PlainLinkForTests() { return gPlain.load(); }

}  // namespace videolib
