// Reads while a write waits for the disk: the camera tree looks names up on
// the user-interface thread while a worker's write may sit in a flush for
// seconds.  The read must come back at once, with what was committed before.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "StalledDisk.h"
#include "store/CameraDB.h"
#include "store/StoreTestSupport.h"
#include "support/WaitUntil.h"

namespace {

struct ReadCase {
  const char* name;
  std::function<std::string(CCameraDB&)> read;
  const char* committed;  // what the read gives before the stalled write lands
};

TEST(CameraDBReadsDuringWritesTest, ReadsReturnTheCommittedValuesWhileAWriteWaitsForTheDisk) {
  const std::vector<ReadCase> reads = {
      {"uid by name", [](CCameraDB& db) { return db.GetUidByName("Porch"); }, "UID-1"},
      {"pane index", [](CCameraDB& db) { return std::to_string(db.GetVideoWndIndex("UID-1")); }, "3"},
      {"layout", [](CCameraDB& db) { return std::to_string(db.GetVideoWndMode()); }, "9"},
      {"option", [](CCameraDB& db) { return std::to_string(db.GetOption("autoQuality", -1)); }, "1"},
      {"account",
       [](CCameraDB& db) {
         std::string user;
         db.ReadUserInfo(&user, nullptr, nullptr, nullptr);
         return user;
       },
       "anna"},
  };

  TempFolder folder;
  StalledDisk disk;
  CCameraDB db(folder.file("Camera.db"));
  ASSERT_TRUE(db.SaveDeviceInfo("UID-1", "Porch", "pw", "", "anna", 0, 0, 0));
  ASSERT_TRUE(db.SetVideoWndIndex("UID-1", 3));
  ASSERT_TRUE(db.SaveAppSetting(1, 5, 0, "/p", "/v"));
  ASSERT_TRUE(db.SetVideoWndMode(9));
  ASSERT_TRUE(db.SetOption("autoQuality", 1));
  ASSERT_TRUE(db.SaveUserInfo("anna", "pw", "", 1, 1));

  disk.Stall();
  std::thread writer([&] { db.SetDeviceName("UID-1", "Garden"); });
  const bool writeStalled = WaitUntil([&] { return disk.WaitingFlushes() > 0; });

  std::atomic<int> done{0};
  std::vector<std::string> seen(reads.size());
  std::thread reader([&] {
    for (size_t i = 0; i < reads.size(); ++i) {
      seen[i] = reads[i].read(db);
      ++done;
    }
  });
  const bool readsReturned = WaitUntil([&] { return done.load() == static_cast<int>(reads.size()); }, 20s);
  disk.Resume();
  writer.join();
  reader.join();

  ASSERT_TRUE(writeStalled) << "the write never reached the disk";
  EXPECT_TRUE(readsReturned) << "a read waited for the write: " << done.load() << " of " << reads.size()
                             << " returned while it was stalled";
  for (size_t i = 0; i < reads.size(); ++i) EXPECT_EQ(seen[i], reads[i].committed) << reads[i].name;
  EXPECT_EQ(db.GetUidByName("Garden"), "UID-1") << "the write lands once the disk answers";
}

// Between runs the file is what earlier releases wrote and read: a rollback
// journal, nothing left beside it, everything written in the main file.
TEST(CameraDBReadsDuringWritesTest, AClosedFileIsBackInItsRollbackJournal) {
  TempFolder folder;
  const std::string file = folder.file("Camera.db");
  {
    CCameraDB db(file);
    ASSERT_TRUE(db.SaveDeviceInfo("UID-1", "Porch", "pw", "", "anna", 0, 0, 0));
    db.Close();
  }
  EXPECT_EQ(ReadOne(file, "PRAGMA journal_mode"), "delete");
  EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
  EXPECT_EQ(ReadOne(file, "SELECT name FROM deviceInfo WHERE uid = 'UID-1'"), "Porch");
  {
    CCameraDB again(file);  // and opens as before
    EXPECT_EQ(again.GetUidByName("Porch"), "UID-1");
  }
  EXPECT_EQ(ReadOne(file, "PRAGMA journal_mode"), "delete");
}

}  // namespace
