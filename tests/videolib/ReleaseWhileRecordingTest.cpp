// Sixteen cameras recording onto a disk that stops answering, then released
// together, as the grid does at sign-out: the releases come back while the
// disk still holds the files, and once it answers again the library's
// release leaves every file complete and readable.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CamSession.h"
#include "Mp4Probe.h"
#include "SimProcess.h"
#include "TempDir.h"
#include "support/StallSwitch.h"
#include "support/WaitUntil.h"
#include "videolib/RecordSink.h"
#include "videolib/VelmorVideoSDK.h"

namespace fs = std::filesystem;
using namespace videolib_test;

namespace {

constexpr int kCameras = 16;
constexpr int kConnectMs = 60000;

// Counts what one file was given and whether it was finished.
struct FileLedger {
  std::atomic<int> videoUnits{0};
  std::atomic<int> closedOk{0};
};

class SinkOnStalledDisk : public videolib::RecordSink {
 public:
  SinkOnStalledDisk(std::unique_ptr<videolib::RecordSink> inner, StallSwitch& disk, FileLedger& ledger)
      : inner_(std::move(inner)), disk_(disk), ledger_(ledger) {}
  bool Write(const videolib::MediaUnit& unit) override {
    disk_.WaitWhileStalled();
    const bool ok = inner_->Write(unit);
    if (ok && unit.kind == videolib::MediaUnit::Video) ++ledger_.videoUnits;
    return ok;
  }
  bool Close() override {
    disk_.WaitWhileStalled();
    const bool ok = inner_->Close();
    if (ok) ++ledger_.closedOk;
    return ok;
  }
  int ErrorCode() const override { return inner_->ErrorCode(); }

 private:
  std::unique_ptr<videolib::RecordSink> inner_;
  StallSwitch& disk_;
  FileLedger& ledger_;
};

std::string Uid(int i) { return "RVKT-" + std::to_string(100001 + i) + "-REL"; }

std::string World() {
  std::string cameras;
  for (int i = 0; i < kCameras; ++i) {
    if (i) cameras += ",";
    cameras += R"({"uid": ")" + Uid(i) + R"(", "deviceName": "Cam)" + std::to_string(i) +
               R"(", "devicePass": "pass-rel", "deviceType": 8, "isShare": 0, "videoFps": 10,)"
               R"( "hdSize": [320, 180], "sdSize": [160, 90], "hdKbps": 200, "sdKbps": 100})";
  }
  return R"({"accounts": [{"user": "rel@ravik.test", "password": "pw-123456", "cameras": [)" + cameras +
         "]}]}";
}

TEST(ReleaseWhileRecording, SixteenReleasesReturnWhileTheDiskStallsAndEveryFileEndsComplete) {
  videolib_test::SimProcess sim;
  std::string error;
  ASSERT_TRUE(sim.Start(RAVIK_SIM_PATH, World(), &error)) << error;
  apiInitVelmorVideoSDK();
  apiSetLinkServer(sim.LinkServer().c_str());

  StallSwitch disk;  // the disk under every recording: each write and close waits while stalled
  std::mutex ledgersLock;
  std::vector<std::unique_ptr<FileLedger>> ledgers;  // one per file, guarded by ledgersLock
  videolib::SetRecordSinkWrap([&](std::unique_ptr<videolib::RecordSink> sink) {
    std::lock_guard<std::mutex> guard(ledgersLock);
    ledgers.push_back(std::make_unique<FileLedger>());
    return std::make_unique<SinkOnStalledDisk>(std::move(sink), disk, *ledgers.back());
  });

  const fs::path root = TempDir("release16");
  std::vector<std::unique_ptr<CamSession>> cameras;
  for (int i = 0; i < kCameras; ++i) {
    cameras.push_back(std::make_unique<CamSession>("Cam" + std::to_string(i), Uid(i), "pass-rel"));
    int state = 0;
    ASSERT_TRUE(cameras.back()->Open(kConnectMs, &state)) << Uid(i) << " state " << state;
  }
  for (int i = 0; i < kCameras; ++i) {
    ASSERT_TRUE(cameras[i]->WaitPictures(1, kConnectMs)) << Uid(i);
    const fs::path folder = root / std::to_string(i);
    fs::create_directories(folder);
    ASSERT_EQ(apiCameraStartRecordingForMP4(cameras[i]->Handle(), folder.c_str(), 320, 180), RECORD_STARTED)
        << Uid(i);
  }
  for (int i = 0; i < kCameras; ++i) {
    const int64_t seen = cameras[i]->Pictures();
    ASSERT_TRUE(cameras[i]->WaitPictures(seen + 10, kConnectMs)) << Uid(i);
  }

  disk.Stall();
  std::atomic<bool> released{false};
  std::thread releaser([&] {
    cameras.clear();  // stop, disconnect and release each camera, as the grid does
    released = true;
  });
  const bool returnedWhileStalled = WaitUntil([&] { return released.load(); });
  disk.Resume();
  releaser.join();
  apiReleaseVelmorVideoSDK();  // what exit does: waits for the files
  videolib::SetRecordSinkWrap(nullptr);

  EXPECT_TRUE(returnedWhileStalled) << "releasing the cameras waited for the disk";
  std::lock_guard<std::mutex> guard(ledgersLock);
  // One file per camera, made in the order the recordings started.
  ASSERT_EQ(ledgers.size(), size_t(kCameras));
  for (int i = 0; i < kCameras; ++i) {
    SCOPED_TRACE(Uid(i));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(root / std::to_string(i))) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const Mp4Facts facts = ProbeMp4(files[0].string());
    ASSERT_TRUE(facts.opened);
    EXPECT_TRUE(facts.hasH264);
    EXPECT_TRUE(facts.firstVideoKey);
    EXPECT_EQ(facts.decodeErrors, 0);
    EXPECT_EQ(ledgers[i]->closedOk.load(), 1) << "the file was finished";
    // The first picture goes in when the file opens, the others through the disk.
    EXPECT_EQ(facts.videoPackets, ledgers[i]->videoUnits.load() + 1) << "every picture written is in the file";
  }
  fs::remove_all(root);
}

}  // namespace
