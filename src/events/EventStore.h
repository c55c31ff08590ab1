#pragma once
// The events database: a file of Ravik's own (Events.db) beside Camera.db,
// never inside it.  Newest first, filtered by camera and by a span of time,
// kept for a number of days.
//
// A camera that fires again while its last event of the same kind is still
// fresh extends that event instead of adding a row, so a storm of alarms is
// one event growing longer, and a hard limit on the rows drops the oldest:
// whatever a camera sends, the file stays bounded.
//
// Threads: one owner thread (never the user-interface thread: every call
// touches the disk).  Every failure is logged once here and returned as a
// plain result; what was stored before stays readable.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "events/CameraEvent.h"
#include "store/CppSQLite3DB.h"

namespace events {

struct EventFilter {
  std::string cameraUid;  // "" for every camera
  int64_t fromMs = 0;     // events that started in [fromMs, toMs)
  int64_t toMs = INT64_MAX;
};

struct EventStoreLimits {
  int64_t mergeGapMs = 10'000;  // a new alarm this soon after an event's end extends it
  int64_t maxRows = 100'000;
};

class EventStore {
 public:
  static constexpr const char* kFileName = "Events.db";
  static constexpr size_t kMaxListed = 1000;

  // Opens (or creates) the file; nullptr, with the reason in `error`, when it
  // cannot be used.
  static std::unique_ptr<EventStore> Open(const std::string& filePath, std::string* error = nullptr,
                                          EventStoreLimits limits = {});
  ~EventStore();

  struct Recorded {
    int64_t id = 0;  // the row that holds the event
    bool merged = false;  // an existing event was extended
    std::vector<std::string> droppedThumbnails;  // of rows dropped to stay within the limit
  };
  // Stores `event` (its id ignored), or extends the camera's fresh event of
  // the same kind; nullopt when the write failed.
  std::optional<Recorded> Record(const CameraEvent& event);
  // Ends an event; an end before its start is taken as its start.
  bool Finish(int64_t id, int64_t endMs);
  bool SetThumbnail(int64_t id, const std::string& thumbnail);

  // At most `limit` (capped at kMaxListed) events, newest first.
  std::vector<CameraEvent> List(const EventFilter& filter, size_t limit = kMaxListed);
  // Removes the events that started before `beforeMs`; returns their
  // thumbnails, for the owner to delete.  nullopt when the write failed.
  std::optional<std::vector<std::string>> RemoveOlderThan(int64_t beforeMs);
  int64_t Count();

 private:
  explicit EventStore(EventStoreLimits limits) : limits_(limits) {}
  void CreateSchema();
  // Drops the oldest rows beyond the limit; their thumbnails go to `removed`.
  void KeepWithinLimit(std::vector<std::string>& removed);

  CppSQLite3DB db_;
  EventStoreLimits limits_;
  std::string filePath_;
  int64_t rows_ = 0;
};
}  // namespace events
