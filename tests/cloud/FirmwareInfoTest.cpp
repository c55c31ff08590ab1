// The firmware refresh against the simulator's update documents.
#include <gtest/gtest.h>

#include "CloudSim.h"
#include "cloud/CloudTools.h"
#include "cloud/FirmwareInfo.h"
#include "strings/StringTable.h"

namespace {

TEST(FirmwareVersionText, Packing) {
  struct Case {
    const char* text;
    bool packs;
    int packed;
  } cases[] = {
      {"1.2.3_20180101", true, 66051},
      {"0.0.0_x", true, 0},
      {"2.10.255_", true, (2 * 256 + 10) * 256 + 255},
      {"1.2_x", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3_a_b", false, 0},
      {"1.2.3.4_x", false, 0},
      {"", false, 0},
  };
  // packed starts at -7 to show that a refused text leaves it untouched.
  for (const Case& c : cases) {
    int packed = -7;
    EXPECT_EQ(PackFirmwareVersionText(c.text, packed), c.packs) << c.text;
    // Three dot-separated numbers before one underscore pack as (a*256+b)*256+c, so 1.2.3 gives
    // 66051. A text with no underscore, two underscores, or two or four numbers is refused.
    EXPECT_EQ(packed, c.packs ? c.packed : -7) << c.text;
  }
}

class FirmwareInfoTest : public CloudSimTest {
 protected:
  void SetUp() override {
    CloudSimTest::SetUp();
    // A new CloudTools per test, so firmware values cached in one test never reach the next.
    cloud = std::make_unique<CloudTools>();
  }
  void TearDown() override {
    cloud.reset();
    // Restores English after the Chinese test, whatever the test did.
    SetUiLanguage(UiLanguage::English);
    CloudSimTest::TearDown();
  }
  static void SetDocument(const char* path, const char* text) {
    Json::Value doc;
    doc["path"] = path;
    doc["text"] = text;
    // The simulator serves this text at path from now on; an empty control reply fails the test.
    ASSERT_FALSE(Sim().Control("/control/cloud/document", doc).empty());
  }
  std::unique_ptr<CloudTools> cloud;
};

TEST_F(FirmwareInfoTest, KeepsTheLastGoodValues) {
  SetDocument(kKestroVersionPath, "1.2.3_20180101");
  SetDocument(kKestroNotesEnPath, "kestro english");
  SetDocument(kPallunNotesEnPath, "pallun english");
  cloud->RefreshFirmware();
  FirmwareInfo info = cloud->Firmware();
  EXPECT_EQ(info.latestFirmwareVersion, 66051);
  EXPECT_EQ(info.kestroNotes, "kestro english");
  EXPECT_EQ(info.pallunNotes, "pallun english");

  // Version texts of the wrong shape and failed fetches leave everything as it was.
  for (const char* text : {"1.2_x", "1.2.3", "1.2.3_a_b"}) {
    SetDocument(kKestroVersionPath, text);
    cloud->RefreshFirmware();
    EXPECT_EQ(cloud->Firmware().latestFirmwareVersion, 66051) << text;
  }
  Json::Value fault;
  // A path of * puts the 503 on every request, so the notes fetches fail too and their earlier
  // texts must survive.
  fault["path"] = "*";
  fault["kind"] = "status";
  fault["status"] = 503;
  Sim().Control("/control/cloud/fault", fault);
  cloud->RefreshFirmware();
  info = cloud->Firmware();
  EXPECT_EQ(info.kestroNotes, "kestro english");
  EXPECT_EQ(info.pallunNotes, "pallun english");
}

TEST_F(FirmwareInfoTest, ChineseInterfaceReadsTheChineseNotes) {
  SetDocument(kKestroNotesZhPath, "kestro zh");
  SetDocument(kPallunNotesZhPath, "pallun zh");
  SetUiLanguage(UiLanguage::Chinese);
  cloud->RefreshFirmware();
  EXPECT_EQ(cloud->Firmware().kestroNotes, "kestro zh");
  EXPECT_EQ(cloud->Firmware().pallunNotes, "pallun zh");
}

TEST_F(FirmwareInfoTest, BackgroundRefreshEndsBeforeTheToolsGo) {
  SetDocument(kKestroVersionPath, "3.0.1_bg");
  Json::Value slow;
  slow["path"] = kKestroVersionPath;
  slow["kind"] = "delay";
  slow["delayMs"] = 1000;
  Sim().Control("/control/cloud/fault", slow);
  // The 1000 ms delay keeps the background refresh busy until WaitFirmwareRefresh returns; 3.0.1
  // then reads as (3*256+0)*256+1 = 196609.
  cloud->StartFirmwareRefresh();
  cloud->WaitFirmwareRefresh();
  EXPECT_EQ(cloud->Firmware().latestFirmwareVersion, (3 * 256 + 0) * 256 + 1);
  // Released while a refresh holds a tool: the release waits for it (a tool
  // pulled away under it shows up in the sanitizer run).
  cloud->StartFirmwareRefresh();
  cloud.reset();
}

TEST_F(FirmwareInfoTest, MissingToolsAreSkipped) {
  SetDocument(kKestroVersionPath, "9.9.9_x");
  // With both tools removed, RefreshFirmware must not fail and must not store 9.9.9.
  cloud->firmwareVersionTool.reset();
  cloud->firmwareNotesTool.reset();
  cloud->RefreshFirmware();
  EXPECT_NE(cloud->Firmware().latestFirmwareVersion, (9 * 256 + 9) * 256 + 9);
}

}  // namespace
