#pragma once
// The handles the library gives out for its objects.  A handle is a serial
// number, never an address and never given out twice, so a handle kept after
// its object was released names nothing: every entry point resolves it here
// and answers with an error instead of following it.  Each resolution is a
// counted use of the object; releasing an object takes its handle out at once
// (new resolutions fail) and then waits until the uses in progress are over,
// so an object is never destroyed under a call.
//
// Threads: any thread.  The registry's lock is held only to look up, count
// and take out; never while an object's own code runs.  A thread must not
// release an object it is using (a callback releasing its own camera): that
// release is refused and logged rather than waiting for itself for ever.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace videolib {

// Shared by every registry, so a camera handle never resolves as a picture.
inline std::atomic<uintptr_t> gNextLibraryHandle{0x1000};

template <typename T>
class HandleRegistry {
  struct Entry {
    std::unique_ptr<T> object;
    int uses = 0;  // guarded by the registry's lock
  };

 public:
  // One counted use of a live object; empty when the handle names none.
  class Use {
   public:
    Use() = default;
    Use(Use&& other) noexcept
        : registry_(other.registry_), entry_(std::move(other.entry_)) { other.registry_ = nullptr; }
    Use& operator=(Use&&) = delete;
    Use(const Use&) = delete;
    ~Use() {
      if (registry_ && entry_) registry_->Leave(entry_);
    }
    explicit operator bool() const { return entry_ != nullptr; }
    T* operator->() const { return entry_->object.get(); }
    T& operator*() const { return *entry_->object; }

   private:
    friend class HandleRegistry;
    Use(HandleRegistry* registry, std::shared_ptr<Entry> entry)
        : registry_(registry), entry_(std::move(entry)) {}
    HandleRegistry* registry_ = nullptr;
    std::shared_ptr<Entry> entry_;
  };

  // A handle no object had before; the object gets it before it is added.
  static void* NewHandle() { return reinterpret_cast<void*>(gNextLibraryHandle.fetch_add(1)); }

  void Add(void* handle, std::unique_ptr<T> object) {
    auto entry = std::make_shared<Entry>();
    entry->object = std::move(object);
    std::lock_guard<std::mutex> guard(lock_);
    entries_[handle] = std::move(entry);
  }

  Use Find(void* handle) {
    if (!handle) return {};
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(handle);
    if (it == entries_.end()) return {};
    ++it->second->uses;
    HeldHere().push_back(it->second.get());
    return Use(this, it->second);
  }

  // Takes the object out and hands it over once no call uses it any more;
  // null for an unknown handle or one this thread is using itself.
  std::unique_ptr<T> Remove(void* handle) {
    std::unique_lock<std::mutex> guard(lock_);
    auto it = entries_.find(handle);
    if (it == entries_.end()) return nullptr;
    if (UsedHere(it->second.get())) return nullptr;
    std::shared_ptr<Entry> entry = std::move(it->second);
    entries_.erase(it);
    idle_.wait(guard, [&] { return entry->uses == 0; });
    return std::move(entry->object);
  }

  // Everything still registered, each once its calls are over.
  std::vector<std::unique_ptr<T>> RemoveAll() {
    std::unique_lock<std::mutex> guard(lock_);
    std::map<void*, std::shared_ptr<Entry>> all;
    all.swap(entries_);
    std::vector<std::unique_ptr<T>> objects;
    for (auto& [handle, entry] : all) {
      if (UsedHere(entry.get())) continue;  // kept alive by the caller's own use
      idle_.wait(guard, [&] { return entry->uses == 0; });
      objects.push_back(std::move(entry->object));
    }
    return objects;
  }

 private:
  static std::vector<const Entry*>& HeldHere() {
    thread_local std::vector<const Entry*> held;
    return held;
  }
  static bool UsedHere(const Entry* entry) {
    const auto& held = HeldHere();
    return std::find(held.begin(), held.end(), entry) != held.end();
  }

  void Leave(const std::shared_ptr<Entry>& entry) {
    std::lock_guard<std::mutex> guard(lock_);
    auto& held = HeldHere();
    auto it = std::find(held.rbegin(), held.rend(), entry.get());
    if (it != held.rend()) held.erase(std::next(it).base());
    if (--entry->uses == 0) idle_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable idle_;
  std::map<void*, std::shared_ptr<Entry>> entries_;  // guarded by lock_
};

}  // namespace videolib
