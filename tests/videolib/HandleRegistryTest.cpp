// Handles of the library: a released handle answers every call as a null one
// does and is never handed out again, and a release waits for the calls in
// progress on its object.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "videolib/HandleRegistry.h"
#include "videolib/VelmorVideoSDK.h"

namespace {

TEST(LibraryHandles, ReleasedHandlesAnswerAsNullAndAreNeverReused) {
  VELMOR_HANDLE camera = apiCreateCameraObj("Hall", "RVKT-000001-AAA", "pw");
  VELMOR_PICTURE picture = apiCreateVideoPictureObj();
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(picture, nullptr);
  VELMOR_HANDLE staleCamera = camera;
  VELMOR_PICTURE stalePicture = picture;
  VelmorDeviceInfo live{};
  EXPECT_EQ(apiCameraGetDeviceInfo(camera, &live), 1);
  apiReleaseCameraObj(&camera);
  apiReleaseVideoPictureObj(&picture);
  EXPECT_EQ(camera, nullptr);
  EXPECT_EQ(picture, nullptr);

  std::vector<uint8_t> pixels(64 * 64 * 3 / 2, 128);
  std::vector<uint32_t> surfacePixels(64 * 64);
  VelmorSurface surface{reinterpret_cast<uint8_t*>(surfacePixels.data()), 64 * 4, 64, 64};
  VelmorRect rect{0, 0, 64, 64};
  VelmorDeviceInfo info{};
  VelmorCameraStats stats{};
  char text[64];
  CRecvDataUnit unit{};
  CRecvDataUnit* unitPtr = &unit;
  struct Case {
    const char* call;
    std::function<int64_t()> run;
    int64_t nullAnswer;
  };
  const Case cases[] = {
      {"connect", [&] { return apiCameraConnect(staleCamera); }, 0},
      {"start", [&] { return apiCameraStart(staleCamera, 0); }, 0},
      {"show", [&] { return apiCameraStartShow(staleCamera, 0); }, 0},
      {"stop", [&] { apiCameraStopAndDisconnect(staleCamera); return 0; }, 0},
      {"state", [&] { return apiCameraGetConnectionStateOfChannel(staleCamera, 0); },
       CONNECTION_STATE_NONE},
      {"ioctrl", [&] { return apiCameraSendIOCtrlData(staleCamera, 0, 0x841, pixels.data(), 4); }, 0},
      {"rename", [&] { apiCameraSetConInfo(staleCamera, "x", "", ""); return 0; }, 0},
      {"snapshot", [&] { return apiCameraSnapshot(staleCamera, 0, "/tmp"); }, 0},
      {"record", [&] { return apiCameraStartRecordingForMP4(staleCamera, "/tmp", 64, 64); },
       RECORD_FAILED},
      {"stop recording", [&] { apiCameraStopRecording(staleCamera); return 0; }, 0},
      {"listen", [&] { return apiCameraStartSoundFromDevice(staleCamera, 0); }, 0},
      {"talk", [&] { return apiCameraStartSoundToDevice(staleCamera, 0); }, 0},
      {"decoded queue", [&] { apiCameraSetDecodedQueue(staleCamera, 1); return apiCameraGetDecodedQueue(staleCamera); }, 0},
      {"decoded count", [&] { return apiGetDecVideoDataCount(staleCamera); }, 0},
      {"decoded take", [&] { return int64_t(apiGetDecVideoData(staleCamera) != nullptr); }, 0},
      {"decoded give back", [&] { apiRemoveDecVideoData(staleCamera, &unitPtr); return int64_t(unitPtr != nullptr); }, 0},
      {"device info", [&] { return apiCameraGetDeviceInfo(staleCamera, &info); }, 0},
      {"stats", [&] { return apiCameraGetStats(staleCamera, &stats); }, 0},
      {"recording path", [&] { return apiCameraGetRecordingPath(staleCamera, text, sizeof text); }, 0},
      {"register", [&] { apiRegCB_OnRecvVideoPicture(staleCamera, nullptr, nullptr); apiRegCB_OnConnectStatus(staleCamera, 1); return 0; }, 0},
      {"push", [&] { return apiVideoPicturePushData(stalePicture, pixels.data(), 64, 64); }, 0},
      {"paint", [&] { return apiVideoPictureShow(stalePicture, &surface, &rect); }, 0},
      {"paint pixels", [&] { return apiVideoPictureShow(stalePicture, &surface, &rect, pixels.data(), 64, 64); }, 0},
      {"has new", [&] { return apiVideoPictureHasNew(stalePicture); }, 0},
      {"skip count", [&] { return apiVideoPictureGetSkipCount(stalePicture); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.nullAnswer) << c.call;
  apiReleaseCameraObj(&staleCamera);  // a second release is harmless too
  EXPECT_EQ(staleCamera, nullptr);

  std::set<void*> seen{camera, picture, staleCamera, stalePicture};
  for (int i = 0; i < 50; ++i) {
    VELMOR_HANDLE h = apiCreateCameraObj("Hall", "RVKT-000001-AAA", "pw");
    VELMOR_PICTURE p = apiCreateVideoPictureObj();
    EXPECT_TRUE(seen.insert(h).second) << "camera handle handed out twice";
    EXPECT_TRUE(seen.insert(p).second) << "picture handle handed out twice";
    EXPECT_EQ(apiVideoPicturePushData(h, pixels.data(), 64, 64), 0) << "a camera is no picture";
    EXPECT_EQ(apiVideoPicturePushData(p, pixels.data(), 64, 64), 1);
    apiReleaseCameraObj(&h);
    apiReleaseVideoPictureObj(&p);
  }
}

struct Counted {
  explicit Counted(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
  ~Counted() { --alive_; }
  std::atomic<int>& alive_;
};

TEST(LibraryHandles, ReleaseWaitsForTheCallInProgressAndRefusesItsOwnCaller) {
  videolib::HandleRegistry<Counted> registry;
  std::atomic<int> alive{0};
  void* h = registry.NewHandle();
  registry.Add(h, std::make_unique<Counted>(alive));

  std::promise<void> callMayEnd;
  std::promise<void> callStarted;
  std::thread call([&] {
    auto use = registry.Find(h);
    ASSERT_TRUE(use);
    // The caller that is inside a call cannot release the object under itself.
    EXPECT_EQ(registry.Remove(h), nullptr);
    callStarted.set_value();
    callMayEnd.get_future().wait();
    EXPECT_EQ(alive, 1) << "destroyed while the call ran";
  });
  callStarted.get_future().wait();
  auto released = std::async(std::launch::async, [&] { return registry.Remove(h); });
  // Once the release has begun, new calls find nothing...
  while (registry.Find(h)) std::this_thread::yield();
  // ...but the release itself still waits for the call that runs.
  EXPECT_EQ(released.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  callMayEnd.set_value();
  call.join();
  std::unique_ptr<Counted> object = released.get();
  ASSERT_NE(object, nullptr);
  object.reset();
  EXPECT_EQ(alive, 0);
}

}  // namespace
