#include "videolib/ReleasedRecordings.h"

#include <mutex>
#include <vector>

namespace videolib {

namespace {

struct Kept {
  std::mutex lock;
  std::vector<std::unique_ptr<RecordingFinisher>> finishers;  // guarded by lock
};

// Never destroyed: a finisher thread may still run while the process ends
// without the library's release, and must find this alive.
Kept& Keeper() {
  static Kept* kept = new Kept;
  return *kept;
}

}  // namespace

void KeepFinishing(std::unique_ptr<RecordingFinisher> finisher) {
  if (!finisher) return;
  finisher->FinishInBackground();
  if (finisher->Idle()) return;  // nothing being written: its thread, if any, is ending
  std::vector<std::unique_ptr<RecordingFinisher>> ended;
  {
    Kept& kept = Keeper();
    std::lock_guard<std::mutex> guard(kept.lock);
    // Those whose files are complete go now (their threads have ended), so
    // the list holds only what is still being written.
    for (auto it = kept.finishers.begin(); it != kept.finishers.end();) {
      if ((*it)->Idle()) {
        ended.push_back(std::move(*it));
        it = kept.finishers.erase(it);
      } else {
        ++it;
      }
    }
    kept.finishers.push_back(std::move(finisher));
  }
  // Joins threads that have nothing left to do, outside the lock.
  ended.clear();
}

void WaitForReleasedRecordings() {
  std::vector<std::unique_ptr<RecordingFinisher>> all;
  {
    Kept& kept = Keeper();
    std::lock_guard<std::mutex> guard(kept.lock);
    all.swap(kept.finishers);
  }
  for (auto& finisher : all) finisher->Shutdown();
}

}  // namespace videolib
