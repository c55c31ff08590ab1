// A camera's pinned identity through the library: pinned at the first
// sign-in into the pin file, a camera showing another key afterwards ends the
// attempt in its own state with one log line, and forgetting the pin lets
// the next sign-in pin the new key (also after a restart of the library's
// store).  A camera that does not prove it knows the password is never
// pinned nor shown.
#include <fstream>
#include <mutex>
#include <sstream>

#include "SimCameraFixture.h"
#include "util/Log.h"

namespace videolib_test {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(SimCamera, AChangedIdentityEndsTheAttemptUntilTheUserForgetsIt) {
  const std::string pinFile = (TempDir("pins") / "CameraPins.txt").string();
  apiSetCameraPinFile(pinFile.c_str());
  std::mutex lock;
  int identityLines = 0;
  SetLogSink([&](const std::string& line) {
    std::lock_guard<std::mutex> guard(lock);
    if (line.find("camera identity changed") != std::string::npos) ++identityLines;
  });
  const std::string route = std::string("/control/camera/") + kUid2;
  std::string body;
  auto simKey = [&] {
    sim_->Control("GET", route, &body);
    const size_t at = body.find("\"keySha256\":\"");
    return at == std::string::npos ? std::string() : body.substr(at + 13, 64);
  };
  int state = 0;
  {
    CamSession cam("Yard", kUid2, kPass2);
    ASSERT_TRUE(cam.Open(kConnectMs, &state)) << CamSession::StateName(state);
  }
  apiSetCameraPinFile(pinFile.c_str());  // the store is replaced: the old one writes its pins first
  const std::string firstKey = simKey();
  EXPECT_NE(ReadAll(pinFile).find(std::string(kUid2) + " " + firstKey), std::string::npos);

  ASSERT_EQ(sim_->Control("POST", route + "/identity"), 200);
  const std::string newKey = simKey();
  ASSERT_NE(newKey, firstKey);
  {
    CamSession cam("Yard", kUid2, kPass2);
    EXPECT_FALSE(cam.Open(kConnectMs, &state));
    EXPECT_EQ(state, CONNECTION_STATE_IDENTITY_CHANGED);
    {
      std::lock_guard<std::mutex> guard(lock);
      EXPECT_EQ(identityLines, 1);
    }
    EXPECT_EQ(apiCameraForgetIdentity(kUid2), 0);
    EXPECT_EQ(apiCameraForgetIdentity(""), -1);
    EXPECT_TRUE(cam.Open(kConnectMs, &state)) << CamSession::StateName(state);
  }
  apiSetCameraPinFile(pinFile.c_str());
  const std::string pins = ReadAll(pinFile);
  EXPECT_NE(pins.find(std::string(kUid2) + " " + newKey), std::string::npos) << pins;
  EXPECT_EQ(pins.find(firstKey), std::string::npos) << pins;

  // The store made above reads the file anew: the new key is the pinned one now.
  {
    CamSession cam("Yard", kUid2, kPass2);
    EXPECT_TRUE(cam.Open(kConnectMs, &state)) << CamSession::StateName(state);
  }
  SetLogSink(nullptr);
  apiSetCameraPinFile("");  // the other tests pin in memory again
}

TEST_F(SimCamera, ACameraThatDoesNotProveThePasswordIsNeitherPinnedNorShown) {
  const std::string pinFile = (TempDir("pins-proof") / "CameraPins.txt").string();
  const std::string route = std::string("/control/camera/") + kUid2;
  struct Case {
    const char* signIn;
    const char* logMentions;
  };
  for (const Case& c : {Case{"impostor", "did not prove"}, Case{"version2", "older link version"}}) {
    SCOPED_TRACE(c.signIn);
    apiSetCameraPinFile(pinFile.c_str());
    std::mutex lock;
    int reasonLines = 0;
    SetLogSink([&](const std::string& line) {
      std::lock_guard<std::mutex> guard(lock);
      if (line.find(kUid2) != std::string::npos && line.find(c.logMentions) != std::string::npos)
        ++reasonLines;
    });
    ASSERT_EQ(sim_->Control("POST", route + "/signin?as=" + c.signIn), 200);
    int state = 0;
    {
      CamSession cam("Yard", kUid2, kPass2);  // the right password: only the camera fails
      EXPECT_FALSE(cam.Open(kConnectMs, &state));
      EXPECT_EQ(state, CONNECTION_STATE_WRONG_PASSWORD) << CamSession::StateName(state);
      EXPECT_EQ(cam.Pictures(), 0);
    }
    SetLogSink(nullptr);
    EXPECT_EQ(reasonLines, 1);
    apiSetCameraPinFile("");  // the store writes whatever it holds before it goes
    EXPECT_EQ(ReadAll(pinFile).find(kUid2), std::string::npos) << ReadAll(pinFile);
  }
  ASSERT_EQ(sim_->Control("POST", route + "/signin?as=honest"), 200);
}

}  // namespace
}  // namespace videolib_test
