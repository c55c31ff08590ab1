// The library under callers that race on one camera, as the client's poll,
// buttons, drawing and pane changes do: a handle kept after its release, and
// stops and connects of the same object from several threads.  Run under
// AddressSanitizer (the sanitizer build) these show any use of a freed object.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "SimCameraFixture.h"

using namespace videolib_test;

namespace {

// Links the simulator's camera holds right now; -1 when it cannot tell.
int Links(const videolib_test::SimProcess* sim, const char* uid) {
  std::string body;
  if (sim->Control("GET", std::string("/control/camera/") + uid, &body) != 200) return -1;
  const size_t at = body.find("\"links\"");
  if (at == std::string::npos) return -1;
  const size_t colon = body.find(':', at);
  return colon == std::string::npos ? -1 : std::atoi(body.c_str() + colon + 1);
}

// Runs each step in a loop on its own thread until `seconds` have passed.
void RaceFor(double seconds, const std::vector<std::function<void()>>& steps) {
  std::atomic<bool> go{false};
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(int64_t(seconds * 1000));
  std::vector<std::thread> threads;
  for (const auto& step : steps)
    threads.emplace_back([&, step] {
      while (!go) std::this_thread::yield();
      while (std::chrono::steady_clock::now() < end) step();
    });
  go = true;
  for (auto& t : threads) t.join();
}

// What a pane keeps: the handle it was given (others read it and may keep a
// stale copy) and its picture object.
struct RacingPane {
  std::atomic<VELMOR_HANDLE> handle{nullptr};
  VELMOR_PICTURE picture = apiCreateVideoPictureObj();
  std::atomic<int64_t> pictures{0};
  ~RacingPane() { apiReleaseVideoPictureObj(&picture); }

  static void OnPicture(VELMOR_HANDLE h, const uint8_t* pixels, int width, int height, void* user) {
    auto* pane = static_cast<RacingPane*>(user);
    int64_t captureUs = 0;
    apiCameraGetPictureTiming(h, &captureUs, nullptr);
    VelmorDeviceInfo info{};
    apiCameraGetDeviceInfo(h, &info);
    apiVideoPicturePushData(pane->picture, pixels, width, height);
    ++pane->pictures;
  }
  void Attach() {
    VELMOR_HANDLE h = apiCreateCameraObj("Hall", kUid, kPass);
    apiRegCB_OnRecvVideoPicture(h, &RacingPane::OnPicture, this);
    apiCameraConnect(h);
    apiCameraStart(h, 0);
    apiCameraStartShow(h, 0);
    handle = h;
  }
  void Detach() {
    VELMOR_HANDLE h = handle.exchange(nullptr);
    apiRegCB_OnRecvVideoPicture(h, nullptr, nullptr);
    apiCameraStopRecording(h);
    apiCameraStopAndDisconnect(h);
    apiReleaseCameraObj(&h);
  }
};

TEST_F(SimCamera, PollButtonsAndDetachOnOneCameraNeverReachAReleasedObject) {
  const auto folder = TempDir("races");
  RacingPane pane;
  pane.Attach();
  ASSERT_TRUE(PollUntil([&] { return pane.pictures > 0; }, kConnectMs));

  std::atomic<int> detaches{0};
  RaceFor(4.0, {
      // The one-second poll, sped up: reads the handle once, then asks and acts.
      [&] {
        VELMOR_HANDLE h = pane.handle;
        if (apiCameraGetConnectionStateOfChannel(h, 0) != CONNECTION_STATE_CONNECTED) {
          apiCameraStopAndDisconnect(h);
          apiCameraConnect(h);
          apiCameraStart(h, 0);
          apiCameraStartShow(h, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // paces the poll
      },
      // Capture and record buttons, and the drawing thread's decoded queue.
      [&] {
        VELMOR_HANDLE h = pane.handle;
        apiCameraSnapshot(h, 0, folder.c_str());
        if (apiCameraStartRecordingForMP4(h, folder.c_str(), 1280, 720) == RECORD_STARTED)
          std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a short recording
        apiCameraStopRecording(h);
        apiCameraSetDecodedQueue(h, 1);
        if (CRecvDataUnit* unit = apiGetDecVideoData(h)) apiRemoveDecVideoData(h, &unit);
        std::vector<uint32_t> pixels(160 * 90);
        VelmorSurface surface{reinterpret_cast<uint8_t*>(pixels.data()), 160 * 4, 160, 90};
        VelmorRect rect{0, 0, 160, 90};
        apiVideoPictureShow(pane.picture, &surface, &rect);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // paces the clicks
      },
      // The worker detaching the camera and attaching it again.
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));  // some streaming between moves
        pane.Detach();
        pane.Attach();
        ++detaches;
      },
  });
  EXPECT_GT(detaches.load(), 3);
  // What is left still works: the last object streams.
  const int64_t before = pane.pictures;
  EXPECT_TRUE(PollUntil([&] { return pane.pictures > before + 10; }, kConnectMs));
  pane.Detach();
}

TEST_F(SimCamera, StopConnectStopFromThreeThreadsLeaveOneAttemptThatStreams) {
  CamSession cam("Yard", kUid2, kPass2);
  const VELMOR_HANDLE h = cam.Handle();
  RaceFor(3.0, {
      [&] { apiCameraStopAndDisconnect(h); },
      [&] {
        apiCameraConnect(h);
        apiCameraStart(h, 0);
        apiCameraStartShow(h, 0);
      },
      [&] { apiCameraStopAndDisconnect(h); },
  });
  // Whatever order they ended in, one more connect gives one link and pictures.
  apiCameraConnect(h);
  apiCameraStart(h, 0);
  apiCameraStartShow(h, 0);
  const int64_t before = cam.Pictures();
  ASSERT_TRUE(cam.WaitPictures(before + 25, kConnectMs));
  EXPECT_EQ(apiCameraGetConnectionStateOfChannel(h, 0), CONNECTION_STATE_CONNECTED);
  EXPECT_TRUE(PollUntil([&] { return Links(sim_, kUid2) == 1; }, kConnectMs))
      << "links held: " << Links(sim_, kUid2);
  // A stop still ends it: no attempt was lost to the race.
  apiCameraStopAndDisconnect(h);
  EXPECT_EQ(apiCameraGetConnectionStateOfChannel(h, 0), CONNECTION_STATE_NONE);
  EXPECT_TRUE(PollUntil([&] { return Links(sim_, kUid2) == 0; }, kConnectMs));
}

}  // namespace
