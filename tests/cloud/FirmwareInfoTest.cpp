// RefreshFirmwareInfo against the simulator's update documents.
#include <gtest/gtest.h>

#include "CloudSim.h"
#include "cloud/CameraServerTool.h"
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
  for (const Case& c : cases) {
    int packed = -7;
    EXPECT_EQ(PackFirmwareVersionText(c.text, packed), c.packs) << c.text;
    EXPECT_EQ(packed, c.packs ? c.packed : -7) << c.text;
  }
}

class FirmwareInfoTest : public CloudSimTest {
 protected:
  void SetUp() override {
    CloudSimTest::SetUp();
    CreateCloudTools();
  }
  void TearDown() override {
    DestroyCloudTools();
    SetUiLanguage(UiLanguage::English);
    CloudSimTest::TearDown();
  }
  static void SetDocument(const char* path, const char* text) {
    Json::Value doc;
    doc["path"] = path;
    doc["text"] = text;
    ASSERT_FALSE(Sim().Control("/control/cloud/document", doc).empty());
  }
};

TEST_F(FirmwareInfoTest, KeepsTheLastGoodValues) {
  SetDocument(kKestroVersionPath, "1.2.3_20180101");
  SetDocument(kKestroNotesEnPath, "kestro english");
  SetDocument(kPallunNotesEnPath, "pallun english");
  RefreshFirmwareInfo();
  FirmwareInfo info = GetFirmwareInfo();
  EXPECT_EQ(info.latestFirmwareVersion, 66051);
  EXPECT_EQ(info.kestroNotes, "kestro english");
  EXPECT_EQ(info.pallunNotes, "pallun english");

  // Version texts of the wrong shape and failed fetches leave everything as it was.
  for (const char* text : {"1.2_x", "1.2.3", "1.2.3_a_b"}) {
    SetDocument(kKestroVersionPath, text);
    RefreshFirmwareInfo();
    EXPECT_EQ(GetFirmwareInfo().latestFirmwareVersion, 66051) << text;
  }
  Json::Value fault;
  fault["path"] = "*";
  fault["kind"] = "status";
  fault["status"] = 503;
  Sim().Control("/control/cloud/fault", fault);
  RefreshFirmwareInfo();
  info = GetFirmwareInfo();
  EXPECT_EQ(info.kestroNotes, "kestro english");
  EXPECT_EQ(info.pallunNotes, "pallun english");
}

TEST_F(FirmwareInfoTest, ChineseInterfaceReadsTheChineseNotes) {
  SetDocument(kKestroNotesZhPath, "kestro zh");
  SetDocument(kPallunNotesZhPath, "pallun zh");
  SetUiLanguage(UiLanguage::Chinese);
  RefreshFirmwareInfo();
  EXPECT_EQ(GetFirmwareInfo().kestroNotes, "kestro zh");
  EXPECT_EQ(GetFirmwareInfo().pallunNotes, "pallun zh");
}

TEST_F(FirmwareInfoTest, BackgroundRefreshEndsBeforeTheToolsGo) {
  SetDocument(kKestroVersionPath, "3.0.1_bg");
  Json::Value slow;
  slow["path"] = kKestroVersionPath;
  slow["kind"] = "delay";
  slow["delayMs"] = 1000;
  Sim().Control("/control/cloud/fault", slow);
  StartFirmwareRefresh();
  DestroyCloudTools();  // waits for the refresh instead of pulling its tool away
  EXPECT_EQ(GetFirmwareInfo().latestFirmwareVersion, (3 * 256 + 0) * 256 + 1);
}

TEST_F(FirmwareInfoTest, MissingToolsAreSkipped) {
  SetDocument(kKestroVersionPath, "9.9.9_x");
  DestroyCloudTools();
  RefreshFirmwareInfo();
  EXPECT_NE(GetFirmwareInfo().latestFirmwareVersion, (9 * 256 + 9) * 256 + 9);
}

}  // namespace
