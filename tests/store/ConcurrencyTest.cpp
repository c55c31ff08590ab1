// The one connection used from several threads at once, as the user-interface
// thread, the grid worker and request threads do.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "store/CameraDB.h"
#include "store/StoreTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(CameraDBConcurrencyTest, MixedOperationsFromSeveralThreadsLoseNothing) {
    // Three writer threads and one sweeper thread share one CCameraDB.
    TempFolder folder;
    const std::string file = folder.file("Camera.db");
    CCameraDB db(file);

    constexpr int kWriters = 3;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    std::atomic<int> failures{0};
    std::atomic<bool> escaped{false};

    // Per writer: uid -> the pane index it set last.
    std::vector<std::map<std::string, int>> written(kWriters);
    std::atomic<int> pendingAdded{0};
    std::mutex handedMutex;
    std::multiset<std::string> handed;  // guarded by handedMutex

    // Every result is checked and each mismatch counted. Any exception is recorded rather than
    // left to escape the thread, where it would call std::terminate.
    auto writer = [&](int id) {
        try {
            // The loop runs until the deadline and for at least 20 rounds. Each round uses a new
            // uid, so writers never touch the same device row.
            for (int i = 0; Clock::now() < deadline || i < 20; ++i) {
                const std::string uid = "W" + std::to_string(id) + "-" + std::to_string(i);
                // The name carries quotes and is looked up again below, so quoting is exercised
                // under contention.
                if (!db.SaveDeviceInfo(uid, "cam '" + uid + "'", "pw", "52063714", "user", 1, 1, 0)) ++failures;
                if (!db.SetVideoWndIndex(uid, i % 16)) ++failures;
                if (db.GetVideoWndIndex(uid) != i % 16) ++failures;
                if (db.GetUidByName("cam '" + uid + "'") != uid) ++failures;
                // written is per writer, so each thread fills only its own map and needs no lock.
                written[id][uid] = i % 16;

                // Already due: the sweeper thread or the final sweep takes it.
                const std::string pending = "P" + uid;
                // Time 0 and timeout 0 make the entry due at any now >= 0, so a sweep with now = 1
                // takes it.
                if (db.AddIOSendInfo(pending, 0x330, 0, 0, i)) ++pendingAdded;
                else ++failures;

                // Each writer always saves the same userName, so its row is updated in place and
                // the end count is one row per writer.
                if (!db.SaveUserInfo("user" + std::to_string(id), "pw", "", 1, 1)) ++failures;
                if (!db.SaveAppSetting(1, 5, 0, "/p", "/v")) ++failures;
                if (db.GetAutoHideToolTime() != 5) ++failures;
            }
        } catch (...) {
            escaped = true;
        }
    };
    // collect runs on the sweeper thread and in the final sweep, so inserts into handed take the
    // mutex.
    auto collect = [&](void*, const std::string& uid, int, int64_t) {
        std::lock_guard<std::mutex> lock(handedMutex);
        handed.insert(uid);
    };
    std::atomic<bool> writersDone{false};
    auto sweeper = [&] {
        try {
            while (!writersDone) db.SweepIOSendInfo(1, nullptr, collect);
        } catch (...) {
            escaped = true;
        }
    };

    std::vector<std::thread> threads;
    for (int id = 0; id < kWriters; ++id) threads.emplace_back(writer, id);
    std::thread sweepThread(sweeper);
    for (std::thread& t : threads) t.join();
    writersDone = true;
    sweepThread.join();
    // This last sweep runs after the sweeper thread has stopped and collects entries added after
    // its final pass.
    db.SweepIOSendInfo(1, nullptr, collect);

    EXPECT_FALSE(escaped);
    EXPECT_EQ(failures.load(), 0);

    size_t total = 0;
    const auto rows = ReadRows(file, "SELECT uid, videoWndIndex FROM deviceInfo");
    std::map<std::string, std::string> stored;
    // Every uid a writer recorded must exist with the pane it set last. The row count must equal
    // the recorded total, so no stray rows appear.
    for (const auto& row : rows) stored[row[0]] = row[1];
    for (const auto& perWriter : written) {
        total += perWriter.size();
        for (const auto& [uid, pane] : perWriter) {
            ASSERT_TRUE(stored.count(uid)) << uid;
            EXPECT_EQ(stored[uid], std::to_string(pane)) << uid;
        }
    }
    EXPECT_EQ(rows.size(), total);

    // Every pending entry was handed over exactly once.
    EXPECT_EQ(handed.size(), static_cast<size_t>(pendingAdded.load()));
    // A set built from the multiset is the same size only if no uid was handed over twice.
    EXPECT_EQ(std::set<std::string>(handed.begin(), handed.end()).size(), handed.size());
    EXPECT_EQ(ReadOne(file, "SELECT count(*) FROM IOSendInfo"), "0");
    EXPECT_EQ(ReadOne(file, "SELECT count(*) FROM userInfo"), std::to_string(kWriters));
    EXPECT_EQ(ReadOne(file, "PRAGMA integrity_check"), "ok");
}

}  // namespace
