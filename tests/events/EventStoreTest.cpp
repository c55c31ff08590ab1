// The events database on a real file: storms, limits, filters, a restart,
// a full disk and a file that is no database.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "events/EventStore.h"
#include "store/StoreTestSupport.h"

namespace {

using events::CameraEvent;
using events::EventKind;
using events::EventSource;
using events::EventStore;

// Makes a zero-length alarm from the cloud-camera source. startMs equals endMs, so any length an
// event gains comes from merging.
CameraEvent Alarm(const std::string& uid, int64_t startMs, std::string thumbnail = "") {
  CameraEvent event;
  event.cameraUid = uid;
  event.startMs = event.endMs = startMs;
  event.kind = EventKind::kAlarm;
  event.source = EventSource::kCloudCamera;
  event.thumbnail = std::move(thumbnail);
  return event;
}

// Milliseconds in a day. Day offsets are added to kMonday, so day boundaries fall on UTC
// midnights.
constexpr int64_t kDay = 24 * 3600 * 1000;
constexpr int64_t kMonday = 1'765'152'000'000;  // a Monday at midnight UTC

TEST(EventStore, AStormIsOneEventGrowingLongerPerCamera) {
  TempFolder folder;
  auto store = EventStore::Open(folder.file(EventStore::kFileName));
  ASSERT_NE(store, nullptr);
  // 10 000 alarms in a minute from one camera, a few from another.
  for (int i = 0; i < 10'000; ++i) {
    // One alarm every 6 ms. Only the first starts an event and every later one merges, so CAM-A
    // ends with one event of length 9 999 × 6 = 59 994 ms.
    const auto recorded = store->Record(Alarm("CAM-A", kMonday + i * 6));
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->merged, i > 0);
  }
  // Record's optional result is used as a bool. CAM-B's first alarm is its own event, which makes
  // two events.
  ASSERT_TRUE(store->Record(Alarm("CAM-B", kMonday + 100)));
  EXPECT_EQ(store->Count(), 2);
  const auto listed = store->List({"CAM-A"});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].startMs, kMonday);
  EXPECT_EQ(listed[0].LengthMs(), 9'999 * 6);
  // Motion is another kind: its own event even during the storm.
  CameraEvent motion = Alarm("CAM-A", kMonday + 30'000);
  motion.kind = EventKind::kMotion;
  // Motion at +30 s falls inside the storm but is another kind, so it becomes a third event.
  EXPECT_FALSE(store->Record(motion)->merged);
  // After a quiet gap, a new event.
  EXPECT_FALSE(store->Record(Alarm("CAM-A", kMonday + 10 * 60'000))->merged);
  EXPECT_EQ(store->Count(), 4);
}

TEST(EventStore, RowLimitDropsTheOldestAndHandsBackTheirThumbnails) {
  TempFolder folder;
  // With mergeGapMs 1000 and alarms a minute apart, every alarm is its own row. maxRows 100 then
  // forces 150 or more drops over 250 inserts.
  auto store = EventStore::Open(folder.file(EventStore::kFileName), nullptr, {.mergeGapMs = 1000, .maxRows = 100});
  ASSERT_NE(store, nullptr);
  std::vector<std::string> dropped;
  for (int i = 0; i < 250; ++i) {
    const auto recorded = store->Record(Alarm("CAM-A", kMonday + i * 60'000, "t" + std::to_string(i) + ".jpg"));
    ASSERT_TRUE(recorded.has_value());
    // Collects the thumbnails of the rows the limit removed. Every recorded thumbnail ends up
    // either reported here or still listed.
    dropped.insert(dropped.end(), recorded->droppedThumbnails.begin(), recorded->droppedThumbnails.end());
    ASSERT_LE(store->Count(), 100);
  }
  const auto kept = store->List({}, 1000);
  EXPECT_EQ(static_cast<int64_t>(kept.size()), store->Count());
  EXPECT_EQ(dropped.size() + kept.size(), 250u);
  EXPECT_EQ(dropped.front(), "t0.jpg");
  EXPECT_EQ(kept.front().thumbnail, "t249.jpg") << "newest first";
  // If d rows were dropped, the oldest kept alarm is number d, at kMonday + d minutes. For
  // example, 150 dropped leaves kept.back() at minute 150.
  EXPECT_EQ(kept.back().startMs, kMonday + static_cast<int64_t>(dropped.size()) * 60'000) << "the oldest went";
}

TEST(EventStore, ListsFiltersAndKeepsDaysAcrossARestart) {
  TempFolder folder;
  const std::string file = folder.file(EventStore::kFileName);
  {
    auto store = EventStore::Open(file);
    ASSERT_NE(store, nullptr);
    for (int day = 0; day < 5; ++day)
      for (const char* uid : {"CAM-A", "CAM-B"}) ASSERT_TRUE(store->Record(Alarm(uid, kMonday + day * kDay + 3600'000, uid + std::string(".jpg"))));
  }
  auto store = EventStore::Open(file);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->Count(), 10);
  struct Case {
    const char* what;
    events::EventFilter filter;
    size_t limit;
    size_t expected;
  };
  // Filter fields are the camera uid (empty means every camera), then a start and an end. The
  // day-2 window holds both cameras' alarms at 01:00 on day 2, and none from day 3, which fall at
  // 01:00 after the end.
  const Case cases[] = {
      {"everything", {}, 100, 10},
      {"one camera", {"CAM-B"}, 100, 5},
      {"one day", {"", kMonday + 2 * kDay, kMonday + 3 * kDay}, 100, 2},
      {"one camera, one day", {"CAM-A", kMonday + 2 * kDay, kMonday + 3 * kDay}, 100, 1},
      {"an unknown camera", {"CAM-X"}, 100, 0},
      {"a limit", {}, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto listed = store->List(c.filter, c.limit);
    EXPECT_EQ(listed.size(), c.expected);
    // Whatever the filter, results come newest first.
    for (size_t i = 1; i < listed.size(); ++i) EXPECT_GE(listed[i - 1].startMs, listed[i].startMs);
  }
  // Kept for two days: the three older days go, with their thumbnails.
  const auto removed = store->RemoveOlderThan(kMonday + 3 * kDay);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->size(), 6u);
  EXPECT_EQ(store->Count(), 4);
}

// A full disk, made by a file size limit: the write that does not fit fails
// and says so, and every event stored before it stays readable.
TEST(EventStore, AFullDiskFailsTheWriteAndKeepsWhatWasStored) {
  TempFolder folder;
  const std::string file = folder.file(EventStore::kFileName);
  auto store = EventStore::Open(file);
  ASSERT_NE(store, nullptr);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(store->Record(Alarm("CAM-A", kMonday + i * 60'000)));

  // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with an error instead of ending the test
  // process.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limited = previous;
  // Leaves 4 KiB of room beyond the file's present size.
  limited.rlim_cur = std::filesystem::file_size(file) + 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  int failures = 0;
  // Each uid is over 400 bytes, so the 4 KiB fills after a few records. The loop stops at the
  // first failed Record. Running all 2000 without a failure means the limit never took effect.
  for (int i = 0; i < 2000 && failures == 0; ++i) {
    const std::string longUid = "CAM-" + std::to_string(i) + std::string(400, 'x');
    if (!store->Record(Alarm(longUid, kMonday + kDay + i))) ++failures;
  }
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(failures, 1) << "the disk never filled";

  // Closing and reopening checks what is on disk, not state cached in the open store.
  store.reset();
  auto reopened = EventStore::Open(file);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->List({"CAM-A"}).size(), 20u);
  EXPECT_TRUE(reopened->Record(Alarm("CAM-A", kMonday + 2 * kDay)).has_value()) << "room again, writes again";
}

TEST(EventStore, AFileThatIsNoDatabaseIsRefusedAndLeftAlone) {
  TempFolder folder;
  const std::string file = folder.file(EventStore::kFileName);
  const std::string text = "not a database, somebody's notes\n";
  // 2048 '#' bytes followed by a line of text. Open must fail with an error message and write
  // nothing, so the content read back is byte for byte the same.
  std::ofstream(file) << std::string(2048, '#') << text;
  std::string error;
  EXPECT_EQ(EventStore::Open(file, &error), nullptr);
  EXPECT_FALSE(error.empty());
  std::ifstream in(file);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, std::string(2048, '#') + text);
}

}  // namespace
