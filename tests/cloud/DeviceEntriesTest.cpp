// The device-list entry rule, model codes and result-code texts: pure logic.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "cloud/CameraModels.h"
#include "cloud/CameraServerTool.h"
#include "cloud/DeviceEntries.h"
#include "strings/StringTable.h"

namespace {

Json::Value Parse(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
  return value;
}

TEST(ModelCode, FromDeviceType) {
  struct Case {
    int type;
    const char* code;
  } cases[] = {{5, "5"}, {0, "0"}, {8, "080"}, {9, "091"}, {12, "012"}, {61, "061"}, {123, "123"}, {691, "691"}, {1234, "1234"}};
  for (const Case& c : cases) EXPECT_EQ(ModelCodeOf(c.type), c.code) << c.type;
}

TEST(ModelCode, TableLookupIsExact) {
  EXPECT_EQ(FindModelRow("080"), 1);
  EXPECT_EQ(FindModelRow("168"), 18);
  EXPECT_EQ(FindModelRow("211"), 20);
  EXPECT_EQ(FindModelRow("5"), -1);
  EXPECT_EQ(FindModelRow("80"), -1);
  EXPECT_EQ(CameraModelAt(FindModelRow("123")).group, 12);
  EXPECT_EQ(CameraModelAt(FindModelRow("123")).kind, 9);
}

// One reply exercising every rule; the two checks differ only in which
// model numbers they take.
const char kReply[] = R"({"ret":0,"arr":[
  {"deviceName":"Owned","devicePass":"p","uid":"U1","isShare":0,"deviceType":8},
  {"deviceName":"Shared","devicePass":"p","uid":"U2","isShare":3,"deviceType":123},
  {"deviceName":"Unlisted","devicePass":"p","uid":"U3","isShare":0,"deviceType":5},
  {"deviceName":"NoType","devicePass":"p","uid":"U4","isShare":0,"deviceType":0},
  {"deviceName":"NoPass","devicePass":"","uid":"U5","isShare":0,"deviceType":8},
  {"deviceName":"NoUid","devicePass":"p","uid":"","isShare":0,"deviceType":8},
  {"deviceName":"Twelve","devicePass":"p","uid":"U7","isShare":0,"deviceType":12},
  {"deviceName":"BadTypes","devicePass":7,"uid":["x"],"isShare":"0","deviceType":"8"},
  "not an object"
]})";

std::vector<std::string> Uids(const std::vector<DeviceEntry>& entries) {
  std::vector<std::string> uids;
  for (const DeviceEntry& e : entries) uids.push_back(e.uid + ":" + e.modelCode);
  return uids;
}

TEST(DeviceEntries, AcceptanceRules) {
  Json::Value reply = Parse(kReply);
  EXPECT_EQ(Uids(AcceptedDeviceEntries(reply, EntryCheck::ListedModel)),
            (std::vector<std::string>{"U1:080", "U2:123"}));
  EXPECT_EQ(Uids(AcceptedDeviceEntries(reply, EntryCheck::NonZeroType)),
            (std::vector<std::string>{"U1:080", "U2:123", "U3:5", "U7:012"}));

  std::vector<DeviceEntry> listed = AcceptedDeviceEntries(reply, EntryCheck::ListedModel);
  EXPECT_EQ(listed[0].owner, 1);
  EXPECT_EQ(listed[0].deviceName, "Owned");
  EXPECT_EQ(listed[1].owner, 0);
  EXPECT_EQ(listed[1].isShare, 3);
  EXPECT_EQ(listed[1].deviceType, 123);
}

TEST(DeviceEntries, RepliesWithoutAList) {
  for (const char* text : {R"({"ret":0})", R"({"ret":0,"arr":{}})", R"([1,2])", R"("text")"}) {
    EXPECT_TRUE(AcceptedDeviceEntries(Parse(text), EntryCheck::NonZeroType).empty()) << text;
  }
  EXPECT_TRUE(AcceptedDeviceEntries(Json::Value(), EntryCheck::NonZeroType).empty());
}

TEST(MessageForCode, EnglishTexts) {
  SetUiLanguage(UiLanguage::English);
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, ""},
      {202, " "},
      {204, "Wrong Account or Password"},
      {501, "Phone number is not registered!"},
      {100, "System Exception"},
      {-1, "Network Anomaly"},
      {999, "Unknown error:999"},
      {-2, "Unknown error:-2"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageForCode(c.code), c.text) << c.code;
}

TEST(MessageForCode, FollowsTheInterfaceLanguage) {
  SetUiLanguage(UiLanguage::Chinese);
  EXPECT_EQ(MessageForCode(-1), "\xE7\xBD\x91\xE7\xBB\x9C\xE5\xBC\x82\xE5\xB8\xB8");  // 网络异常
  SetUiLanguage(UiLanguage::English);
}

}  // namespace

namespace {

// The demo world is what the README's demo shows: every camera in it must
// survive the login dialog's rule, with a mix of models and shared cameras.
TEST(DemoWorld, EveryDemoCameraIsAcceptedAndModelsVary) {
  std::ifstream in(RAVIK_DEMO_WORLD_FILE);
  ASSERT_TRUE(in) << RAVIK_DEMO_WORLD_FILE;
  std::stringstream text;
  text << in.rdbuf();
  Json::Value world = Parse(text.str());
  const Json::Value& demo = world["accounts"][0];
  Json::Value reply;
  reply["ret"] = 0;
  reply["arr"] = demo["cameras"];
  std::vector<DeviceEntry> entries = AcceptedDeviceEntries(reply, EntryCheck::ListedModel);
  EXPECT_GE(entries.size(), 16u);
  EXPECT_EQ(entries.size(), demo["cameras"].size());
  std::set<std::string> codes, uids;
  int shared = 0;
  for (const DeviceEntry& e : entries) {
    codes.insert(e.modelCode);
    uids.insert(e.uid);
    shared += e.owner == 0;
  }
  EXPECT_GE(codes.size(), 8u);
  EXPECT_EQ(uids.size(), entries.size());
  EXPECT_GT(shared, 0);
}

}  // namespace
