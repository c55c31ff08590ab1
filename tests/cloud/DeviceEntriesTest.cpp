// The device-list entry rule, model codes and result-code texts: pure logic.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "cloud/CameraModels.h"
#include "cloud/CameraServerTool.h"
#include "cloud/DeviceEntries.h"
#include "cloud/JsonText.h"
#include "strings/StringTable.h"

namespace {

// A parse failure is a non-fatal EXPECT carrying the reader's errors, so the caller still gets
// whatever value was built and the test goes on.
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
  // Streaming the type after the check names the failing case in the output.
  for (const Case& c : cases) EXPECT_EQ(ModelCodeOf(c.type), c.code) << c.type;
}

TEST(ModelCode, TableLookupIsExact) {
  // Rows match the whole code text: "80" finds nothing although "080" is row 1, and "5", which
  // ModelCodeOf(5) produces, has no row at all.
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
  // Only codes with a table row pass ListedModel: U1 (type 8, "080") and U2 (type 123). U3 ("5")
  // and U7 ("012") fail the lookup but pass NonZeroType. Under both checks the entry with type 0,
  // the empty password, the empty uid, the wrongly typed fields and the bare string are all
  // dropped.
  EXPECT_EQ(Uids(AcceptedDeviceEntries(reply, EntryCheck::ListedModel)),
            (std::vector<std::string>{"U1:080", "U2:123"}));
  EXPECT_EQ(Uids(AcceptedDeviceEntries(reply, EntryCheck::NonZeroType)),
            (std::vector<std::string>{"U1:080", "U2:123", "U3:5", "U7:012"}));

  // Order follows the reply; owner is 1 for isShare 0 and 0 for isShare 3, while isShare itself
  // keeps the value sent.
  std::vector<DeviceEntry> listed = AcceptedDeviceEntries(reply, EntryCheck::ListedModel);
  EXPECT_EQ(listed[0].owner, 1);
  EXPECT_EQ(listed[0].deviceName, "Owned");
  EXPECT_EQ(listed[1].owner, 0);
  EXPECT_EQ(listed[1].isShare, 3);
  EXPECT_EQ(listed[1].deviceType, 123);
}

TEST(DeviceEntries, RepliesWithoutAList) {
  // A reply with no arr, an arr that is an object, a top-level array and a top-level string each
  // yield an empty list.
  for (const char* text : {R"({"ret":0})", R"({"ret":0,"arr":{}})", R"([1,2])", R"("text")"}) {
    EXPECT_TRUE(AcceptedDeviceEntries(Parse(text), EntryCheck::NonZeroType).empty()) << text;
  }
  // A null value, as a failed parse leaves, also gives an empty list.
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
  // 0 maps to an empty text and 202 to a single space; codes without a text, positive or negative,
  // become "Unknown error:" followed by the number.
  for (const Case& c : cases) EXPECT_EQ(MessageForCode(c.code), c.text) << c.code;
}

TEST(MessageForCode, FollowsTheInterfaceLanguage) {
  // The language is process-wide; EXPECT does not stop the test, so the switch back to English
  // below always runs.
  SetUiLanguage(UiLanguage::Chinese);
  EXPECT_EQ(MessageForCode(-1), "\xE7\xBD\x91\xE7\xBB\x9C\xE5\xBC\x82\xE5\xB8\xB8");  // 网络异常
  SetUiLanguage(UiLanguage::English);
}

}  // namespace

namespace {

// The demo world is what the README's demo shows: every camera in it must
// survive the login dialog's rule, with a mix of models and shared cameras.
TEST(DemoWorld, EveryDemoCameraIsAcceptedAndModelsVary) {
  // RAVIK_DEMO_WORLD_FILE is a macro naming the demo world file; if it cannot be opened, only this
  // test stops.
  std::ifstream in(RAVIK_DEMO_WORLD_FILE);
  ASSERT_TRUE(in) << RAVIK_DEMO_WORLD_FILE;
  std::stringstream text;
  text << in.rdbuf();
  Json::Value world = Parse(text.str());
  // Only the first account's cameras are checked, wrapped in the same {ret, arr} shape as a
  // device-list reply.
  const Json::Value& demo = world["accounts"][0];
  Json::Value reply;
  reply["ret"] = 0;
  reply["arr"] = demo["cameras"];
  std::vector<DeviceEntry> entries = AcceptedDeviceEntries(reply, EntryCheck::ListedModel);
  EXPECT_GE(entries.size(), 16u);
  // Equal sizes mean the ListedModel rule dropped no demo camera.
  EXPECT_EQ(entries.size(), demo["cameras"].size());
  std::set<std::string> codes, uids;
  int shared = 0;
  for (const DeviceEntry& e : entries) {
    codes.insert(e.modelCode);
    uids.insert(e.uid);
    // owner 0 marks a shared camera, as the acceptance test shows for isShare 3.
    shared += e.owner == 0;
  }
  EXPECT_GE(codes.size(), 8u);
  // A uid set as large as the list means no uid repeats.
  EXPECT_EQ(uids.size(), entries.size());
  EXPECT_GT(shared, 0);
}

}  // namespace

namespace {

// Only an integer that fits an int is a result; everything else is a failed
// reply, never 0 (success).
TEST(ReplyCode, OnlyIntegersInRangeAreResults) {
  struct Case {
    const char* body;
    int code;
  } cases[] = {
      {R"({"ret":0})", 0},
      {R"({"ret":204})", 204},
      {R"({"ret":-3})", -3},
      {R"({"ret":"305"})", 305},           // quoted by some services
      {R"({"ret":2147483647})", 2147483647},
      {R"({"ret":204.0})", kCloudNoReply},  // a fraction, however round
      {R"({"ret":0.0})", kCloudNoReply},
      {R"({"ret":3e9})", kCloudNoReply},
      {R"({"ret":3000000000})", kCloudNoReply},
      {R"({"ret":-2147483649})", kCloudNoReply},
      {R"({"ret":"x"})", kCloudNoReply},
      {R"({"ret":""})", kCloudNoReply},
      {R"({"ret":"0x"})", kCloudNoReply},
      {R"({"ret":" 0"})", kCloudNoReply},
      {R"({"ret":"99999999999"})", kCloudNoReply},
      {R"({"ret":true})", kCloudNoReply},
      {R"({"ret":null})", kCloudNoReply},
      {R"({"ret":[0]})", kCloudNoReply},
      {R"({"arr":[]})", kCloudNoReply},
      {R"([0])", kCloudNoReply},
      {"<html>busy</html>", kCloudNoReply},
      {"", kCloudNoReply},
  };
  for (const Case& c : cases) {
    Json::Value reply;
    // A body counts only as an object whose ret is an integer within int range, or a string of
    // plain digits that fits an int. Fractions such as 204.0, exponents, leading spaces, trailing
    // letters, booleans, null, arrays, a missing ret and non-JSON text all give kCloudNoReply.
    EXPECT_EQ(ResultCodeOfReply(c.body, reply), c.code) << c.body;
  }
  Json::Value reply;
  // On success the parsed body stays in reply, so the caller can read arr without parsing again.
  ASSERT_EQ(ResultCodeOfReply(R"({"ret":0,"arr":[{"uid":"U1"}]})", reply), 0);
  EXPECT_EQ(reply["arr"][0]["uid"].asString(), "U1");
}

// JsonCpp throws on nesting past its stack limit; a reply of brackets must
// be a failed reply, not the end of the program.
TEST(ReplyCode, DeepNestingIsAFailedReplyNotACrash) {
  auto nested = [](int depth, const std::string& inner) {
    // Wraps inner in depth brackets on each side inside an object. The object adds a level of its
    // own, hence the margins: kMaxJsonDepth - 2 stays inside the limit, and kMaxJsonDepth + 1 goes
    // past it.
    return R"({"ret":0,"x":)" + std::string(depth, '[') + inner + std::string(depth, ']') + "}";
  };
  Json::Value reply;
  EXPECT_EQ(ResultCodeOfReply(nested(kMaxJsonDepth - 2, "1"), reply), 0) << "a deep but allowed reply";
  EXPECT_EQ(ResultCodeOfReply(nested(kMaxJsonDepth + 1, "1"), reply), kCloudNoReply);
  // A refused reply leaves reply null rather than half filled.
  EXPECT_TRUE(reply.isNull());
  // 100000 open brackets and no close is refused as a failed reply.
  EXPECT_EQ(ResultCodeOfReply(std::string(100000, '['), reply), kCloudNoReply);
  // What the fuzzer found first: unbalanced brackets around bytes that are no UTF-8.
  EXPECT_EQ(ResultCodeOfReply(std::string(95, '[') + "]8][]]]]]]]8]\x10]]\xdd\xff\xff[[[[[[", reply), kCloudNoReply);
}

TEST(ReplyCode, OwnCodesHaveTheirTexts) {
  SetUiLanguage(UiLanguage::English);
  // kCloudNoReply gets the same text as -1.
  EXPECT_EQ(MessageForCode(kCloudNoReply), "Network Anomaly");
  EXPECT_EQ(MessageForCode(kCloudUnverifiedServer), "The server's identity could not be verified.");
  EXPECT_EQ(MessageForCode(0), "");
}

// A text longer than its field refuses the entry; one at the limit passes.
TEST(AcceptedEntries, OverlongTextsAreRefusedNotCut) {
  auto entry = [](const std::string& uid, const std::string& name, const std::string& pass) {
    Json::Value e;
    e["uid"] = uid;
    e["deviceName"] = name;
    e["devicePass"] = pass;
    e["deviceType"] = 8;
    e["isShare"] = 0;
    return e;
  };
  // A leading U plus kMaxDeviceUidBytes - 1 ones gives exactly the limit. Each overlong entry
  // below adds one byte to a single field.
  const std::string uidAtLimit = "U" + std::string(kMaxDeviceUidBytes - 1, '1');
  const std::string nameAtLimit(kMaxDeviceNameBytes, 'n');
  const std::string passAtLimit(kMaxDevicePassBytes, 'p');
  Json::Value reply;
  reply["ret"] = 0;
  reply["arr"].append(entry(uidAtLimit, nameAtLimit, passAtLimit));
  reply["arr"].append(entry(uidAtLimit + "2", "Long uid", "p"));
  reply["arr"].append(entry("U3", nameAtLimit + "n", "p"));
  reply["arr"].append(entry("U4", "Long password", passAtLimit + "p"));
  reply["arr"].append(entry("U5", "Fine", "p"));
  std::vector<DeviceEntry> accepted = AcceptedDeviceEntries(reply, EntryCheck::ListedModel);
  // Only the at-limit entry and U5 remain; the three entries one byte over are dropped whole, not
  // cut to fit.
  ASSERT_EQ(accepted.size(), 2u);
  EXPECT_EQ(accepted[0].uid, uidAtLimit);
  EXPECT_EQ(accepted[0].deviceName, nameAtLimit);
  EXPECT_EQ(accepted[0].devicePass, passAtLimit);
  EXPECT_EQ(accepted[1].uid, "U5");
}

}  // namespace
