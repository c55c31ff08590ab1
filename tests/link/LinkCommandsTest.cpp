// IOCtrl through the link to the simulated camera's command side: a settings
// request comes back as the 460-byte record, and a stream-quality request
// switches the video, starting the new size on a key frame.
#include <gtest/gtest.h>

#include "camera/IoCtrlRequests.h"
#include "camera/IoCtrlTypes.h"
#include "LinkSessionFixture.h"

namespace {

TEST(LinkCommands, SettingsAnswerAndQualitySwitchTravelThroughTheLink) {
  LinkClient client;
  ASSERT_TRUE(ConnectWhenFree(client, "CAM-SMALL", "shed-pass"));
  ASSERT_TRUE(client.Send(LinkMsgType::StartVideo));
  std::string why;
  auto frameOfHeight = [&](int height) {
    return [&, height](const LinkMessage& m) {
      LinkVideoFrameView v;
      if (m.Type() != LinkMsgType::VideoFrame || !ParseVideoFrame(m, &v, &why)) return false;
      if (v.height != height) return false;
      EXPECT_TRUE(v.keyFrame) << "the first frame of a new size must be a key frame";
      return true;
    };
  };
  ASSERT_TRUE(ReadUntil(client, 10000, frameOfHeight(180)));

  IoCtrlRequest get = BuildGetSettingsReq();
  ASSERT_TRUE(client.SendIoCtrl(get.type, get.payload.data(), get.payload.size()));
  ASSERT_TRUE(ReadUntil(client, 10000, [&](const LinkMessage& m) {
    LinkIoCtrlView io;
    if (m.Type() != LinkMsgType::IoCtrl || !ParseIoCtrl(m, &io, &why)) return false;
    EXPECT_EQ(io.type, answerTypeOf(get.type));
    EXPECT_EQ(io.size, 460u);
    return true;
  }));

  IoCtrlRequest sd = BuildSetStreamQualityReq(kQualitySD);
  ASSERT_TRUE(client.SendIoCtrl(sd.type, sd.payload.data(), sd.payload.size()));
  ASSERT_TRUE(ReadUntil(client, 10000, frameOfHeight(90)));
  EXPECT_EQ(Control("GET", "/control/camera/CAM-SMALL")["quality"].asString(), "SD");

  IoCtrlRequest hd = BuildSetStreamQualityReq(kQualityHD);
  ASSERT_TRUE(client.SendIoCtrl(hd.type, hd.payload.data(), hd.payload.size()));
  ASSERT_TRUE(ReadUntil(client, 10000, frameOfHeight(180)));
}

// A Wi-Fi change is answered first, then the camera leaves and comes back
// after its rejoin time (3 s), as a camera that changes networks would.
TEST(LinkCommands, WifiChangeAnswersThenDropsTheLinkUntilTheCameraRejoins) {
  LinkClient client;
  ASSERT_TRUE(ConnectWhenFree(client, "CAM-SMALL", "shed-pass"));
  std::string error, why;
  std::optional<IoCtrlRequest> wifi = BuildSetWifiReq("OtherNet", "password123", &error);
  ASSERT_TRUE(wifi) << error;
  ASSERT_TRUE(client.SendIoCtrl(wifi->type, wifi->payload.data(), wifi->payload.size()));
  ASSERT_TRUE(ReadUntil(client, 10000, [&](const LinkMessage& m) {
    LinkIoCtrlView io;
    return m.Type() == LinkMsgType::IoCtrl && ParseIoCtrl(m, &io, &why) &&
           io.type == answerTypeOf(wifi->type);
  }));
  LinkMessage m;
  LinkClient::ReadResult r;
  int64_t started = LinkNowMs();
  while ((r = client.Read(&m, 200)) != LinkClient::ReadResult::Closed && LinkNowMs() - started < 10000) {
  }
  ASSERT_EQ(r, LinkClient::ReadResult::Closed);
  {
    LinkClient early;
    EXPECT_EQ(early.Connect(Server(), "CAM-SMALL", "shed-pass"), LinkConnectResult::Offline);
  }
  LinkClient back;
  EXPECT_TRUE(ConnectWhenFree(back, "CAM-SMALL", "shed-pass"));
  EXPECT_EQ(Control("GET", "/control/camera/CAM-SMALL/settings")["connectedSsid"].asString(), "OtherNet");
}

}  // namespace
