// Answer types, payload layouts and answer decoding of the IOCtrl catalogue.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <set>

#include "camera/CameraSettings.h"
#include "camera/IoCtrlAnswers.h"
#include "camera/IoCtrlRequestLayout.h"
#include "camera/IoCtrlRequests.h"
#include "camera/PayloadBytes.h"
#include "camera/SettingsText.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes from a compact description: zero-filled to `size`, with the listed
// (offset, value) bytes set.
Bytes Layout(size_t size, std::initializer_list<std::pair<size_t, uint8_t>> set) {
  // b.at throws std::out_of_range for an offset at or beyond size, so a mistyped layout fails the
  // test instead of writing past the buffer.
  Bytes b(size, 0);
  for (auto [at, v] : set) b.at(at) = v;
  return b;
}

TEST(AnswerTypeOf, PairsRequestsWithAnswers) {
  // Requests ending in 9 get answers whose last digit rolls over as in decimal (0x809 to 0x810,
  // 0x1009 to 0x1010), others get the next number (0x340 to 0x341); 0x329 appears as both an
  // answer and a request.
  struct Case { uint32_t request, answer; } cases[] = {
      {0x809, 0x810}, {0x849, 0x850}, {0x1009, 0x1010}, {0x1011, 0x1012}, {0x340, 0x341},
      {0x329, 0x330}, {0x328, 0x329}, {0x1007, 0x1008}, {0x947, 0x948}};
  for (auto c : cases) EXPECT_EQ(answerTypeOf(c.request), c.answer) << std::hex << c.request;
}

TEST(AnswerTypeOf, EveryCatalogueRequestGetsItsNamedAnswer) {
  size_t count = 0;
  const IoCtrlRequestInfo* rows = IoCtrlCatalogue(&count);
  // Pinned at 26 rows, so adding or removing a catalogue entry fails here until this count is
  // updated.
  ASSERT_EQ(count, 26u);
  std::set<uint32_t> answers;
  for (size_t i = 0; i < count; ++i) {
    bool isAnswer = false;
    // Looking a row up by its answer's name must return the same row and set isAnswer, tying each
    // answer name to exactly one request.
    const IoCtrlRequestInfo* byAnswer = FindIoCtrlByName(rows[i].answerName, &isAnswer);
    ASSERT_EQ(byAnswer, &rows[i]);
    EXPECT_TRUE(isAnswer);
    answers.insert(answerTypeOf(rows[i].type));
    EXPECT_EQ(FindIoCtrlRequest(rows[i].type), &rows[i]);
    // Every request waits 8 for its answer except SetWifiReq, which waits 10000; the end-to-end
    // tests sweep with a clock where 1008 expires an entry sent at 1000.
    EXPECT_EQ(AnswerTimeoutOf(rows[i].type), rows[i].type == SetWifiReq ? 10000 : 8);
  }
  // No two requests may share an answer, or one answer would clear another's entry.
  EXPECT_EQ(answers.size(), count);
  EXPECT_EQ(answerTypeOf(SetStatusLedReq), uint32_t(SetStatusLedResp));
  EXPECT_EQ(answerTypeOf(SetRingModeReq), uint32_t(SetRingModeResp));
  EXPECT_EQ(answerTypeOf(SetAlarmSlot2Req), uint32_t(SetAlarmSlot2Resp));
}

struct BuilderCase {
  const char* name;
  IoCtrlRequest built;
  uint32_t type;
  Bytes expected;
};

TEST(RequestBuilders, WriteExactBytes) {
  CameraSettings held;
  held.setAlarmPhone(0, "13800000001");
  held.setAlarmPhone(2, "555");
  // The alarm-phone payload is 60 bytes: three 16-byte number fields at 0, 16 and 32, so the held
  // numbers for slots 0 and 2 land at 0 and 32 and slot 1 stays zero.
  Bytes phonesHeld(60, 0);
  PutText(phonesHeld.data(), 16, "13800000001");
  PutText(phonesHeld.data() + 32, 16, "555");
  Bytes callCount = phonesHeld;
  // Byte 48 holds the kind of change, byte 52 the switch value and byte 53 the call count;
  // BuildSetAlarmPhoneReq(AlarmPhoneCallCount, 1, 2, held) gives 3, 1 and 2 and copies the held
  // numbers ahead of them.
  callCount[48] = 3, callCount[52] = 1, callCount[53] = 2;
  Bytes smsOff = phonesHeld;
  smsOff[48] = 1;
  Bytes periods(24);
  // Six 4-byte periods of start hour, start minute, end hour and end minute; 8:00 to 18:00 sets
  // bytes 0 and 2 of each.
  for (int i = 0; i < 6; ++i) periods[4 * i] = 8, periods[4 * i + 2] = 18;

  // Most setters write their value at byte 4 after a zero four-byte field, or at byte 0 of a
  // four-byte payload; GetSettings carries the four letters of the word test.
  const BuilderCase cases[] = {
      {"GetSettings", BuildGetSettingsReq(), GetSettingsReq, Bytes{'t', 'e', 's', 't'}},
      {"ListWifiAp", BuildListWifiApReq(), ListWifiApReq, Bytes(4, 0)},
      {"RecordMode", BuildSetRecordModeReq(103), SetRecordModeReq, Layout(12, {{4, 103}})},
      {"StreamQualityHD", BuildSetStreamQualityReq(kQualityHD), SetStreamQualityReq,
       Layout(8, {{4, 2}})},
      {"MotionDetect", BuildSetMotionDetectReq(50), SetMotionDetectReq, Layout(8, {{4, 50}})},
      {"VideoFlip", BuildSetVideoFlipReq(3), SetVideoFlipReq, Layout(8, {{4, 3}})},
      {"FormatStorage", BuildFormatStorageReq(), FormatStorageReq, Bytes(8, 0)},
      {"StatusLedOff", BuildSetStatusLedReq(1), SetStatusLedReq, Layout(4, {{0, 1}})},
      {"SoundDetect", BuildSetSoundDetectReq(25), SetSoundDetectReq, Layout(8, {{4, 25}})},
      {"MotionNotify", BuildSetMotionNotifyReq(1), SetMotionNotifyReq, Layout(4, {{0, 1}})},
      {"NightVision", BuildSetNightVisionReq(2), SetNightVisionReq, Layout(4, {{0, 2}})},
      {"RingMute", BuildSetRingModeReq(kRingMute), SetRingModeReq, Bytes{2}},
      {"ForceMobile", BuildSetForceMobileDataReq(1), SetForceMobileDataReq, Layout(4, {{0, 1}})},
      {"UpgradeStep2", BuildUpgradeStepReq(2), UpgradeStepReq, Layout(4, {{0, 2}})},
      {"RecordSeconds", BuildSetAlarmRecordSecondsReq(15), SetAlarmRecordSecondsReq,
       Layout(4, {{0, 15}})},
      {"MobileUpload", BuildSetMobileUploadReq(1), SetMobileUploadReq, Layout(4, {{0, 1}})},
      {"AllDay", BuildSetAllDayAlarmReq(), SetAllDayAlarmReq, Layout(4, {{0, 1}})},
      {"AllDayPeriods", BuildSetAlarmPeriodsReq(0, 0, 23, 59), SetAlarmPeriodsReq,
       Layout(24, {{2, 23}, {3, 59}, {6, 23}, {7, 59}, {10, 23}, {11, 59},
                   {14, 23}, {15, 59}, {18, 23}, {19, 59}, {22, 23}, {23, 59}})},
      {"CustomPeriods", BuildSetAlarmPeriodsReq(8, 0, 18, 0), SetAlarmPeriodsReq, periods},
      {"Slot1", *BuildSetAlarmSlotReq(1, true, 8, 18), SetAlarmSlot1Req,
       Bytes{1, 8, 0, 18, 0}},
      {"Slot3Off", *BuildSetAlarmSlotReq(3, false, 0, 23), SetAlarmSlot3Req,
       Bytes{0, 0, 0, 23, 0}},
      {"PhoneCallCount", BuildSetAlarmPhoneReq(AlarmPhoneCallCount, 1, 2, held),
       SetAlarmPhoneReq, callCount},
      {"PhoneSmsOff", BuildSetAlarmPhoneReq(AlarmPhoneSms, 0, 0, held), SetAlarmPhoneReq, smsOff},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.built.type, c.type) << c.name;
    EXPECT_EQ(c.built.payload, c.expected) << c.name;
    ASSERT_NE(FindIoCtrlRequest(c.type), nullptr) << c.name;
    // The built size must also equal the catalogue row's size, so builder and catalogue cannot
    // drift apart.
    EXPECT_EQ(c.built.payload.size(), FindIoCtrlRequest(c.type)->size) << c.name;
  }
}

TEST(RequestBuilders, SetWifiLayoutAndEncryptionFromPassword) {
  // Encryption byte 65 follows the password's length in characters: empty gives 1, fewer than
  // eight gives 2, eight or more gives 10.
  struct Case { const char* password; uint8_t encryption; } cases[] = {
      {"", 1}, {"1234567", 2}, {"12345678", 10},
      // Characters, not bytes: seven Chinese characters are 21 bytes.
      {"\xE5\xAF\x86\xE5\xAF\x86\xE5\xAF\x86\xE5\xAF\x86\xE5\xAF\x86\xE5\xAF\x86\xE5\xAF\x86", 2}};
  for (auto c : cases) {
    std::string error;
    auto r = BuildSetWifiReq("HomeNet", c.password, &error);
    ASSERT_TRUE(r) << error;
    Bytes expected(76, 0);
    PutText(expected.data(), 32, "HomeNet");
    PutText(expected.data() + 32, 32, c.password);
    // Byte 64 is always 1 after the two 32-byte text fields at 0 and 32.
    expected[64] = 1;
    expected[65] = c.encryption;
    EXPECT_EQ(r->type, uint32_t(SetWifiReq));
    EXPECT_EQ(r->payload, expected) << c.password;
  }
}

TEST(RequestBuilders, SetWifiTakesFullFieldsAndRefusesLonger) {
  std::string error;
  // A 32-byte SSID and password fill their fields exactly with no terminator, and byte 64 keeps
  // its value.
  auto full = BuildSetWifiReq(std::string(32, 's'), std::string(32, 'p'), &error);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->payload[31], 's');
  EXPECT_EQ(full->payload[63], 'p');
  EXPECT_EQ(full->payload[64], 1);  // no terminator spills over the mode byte
  EXPECT_FALSE(BuildSetWifiReq(std::string(33, 's'), "", &error));
  EXPECT_NE(error.find("32 bytes"), std::string::npos);
  // 11 Chinese characters are 33 bytes of UTF-8.
  std::string wide;
  for (int i = 0; i < 11; ++i) wide += "\xE5\xAF\x86";
  // The limit is in bytes, so 11 three-byte characters (33 bytes) are refused even though 11
  // characters would set encryption 10.
  EXPECT_FALSE(BuildSetWifiReq("HomeNet", wide, &error));
}

TEST(RequestBuilders, AlarmPhoneNumbersTakeFirstThreeCutTo15) {
  std::string error;
  // Only the first three numbers are written, so the fourth is dropped; the first is cut to 15
  // bytes, leaving a terminator in its 16-byte field, and the empty second stays all zero.
  auto r = BuildSetAlarmPhoneNumbersReq({"12345678901234567", "", "987", "555"}, &error);
  ASSERT_TRUE(r) << error;
  Bytes expected(60, 0);
  PutText(expected.data(), 16, "123456789012345");
  PutText(expected.data() + 32, 16, "987");
  EXPECT_EQ(r->payload, expected);
  // Wide characters are cut whole to fit 15 bytes: five of three bytes each.
  std::string wide;
  for (int i = 0; i < 7; ++i) wide += "\xE5\xAF\x86";
  r = BuildSetAlarmPhoneNumbersReq({wide}, &error);
  ASSERT_TRUE(r) << error;
  // Seven three-byte characters are 21 bytes; cutting at character boundaries keeps five of them,
  // exactly 15 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->payload.data())), wide.substr(0, 15));
}

// Text the character counts cannot walk is refused rather than looped over
// or cut into a broken sequence; a slot outside 1..3 is never slot 1.
TEST(RequestBuilders, MalformedPhoneTextAndUnknownSlotsAreRefused) {
  const std::string refused[] = {
      std::string("\x80", 1) + "123",              // starts with a continuation byte
      std::string(20, '\x80'),                      // nothing but continuation bytes
      "12\xE5\xAF",                                 // a character cut short
      "12\xF8\x88\x80\x80\x80",                      // no such lead byte
  };
  for (const std::string& text : refused) {
    std::string error;
    EXPECT_FALSE(BuildSetAlarmPhoneNumbersReq({"555", text}, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  // Slot numbers map to SetAlarmSlot1Req through SetAlarmSlot3Req; any other number yields an
  // empty result rather than falling back to a valid slot.
  for (int slot : {0, 4, -1, 1000}) EXPECT_FALSE(BuildSetAlarmSlotReq(slot, true, 8, 18)) << slot;
}

// The 272-byte payload is zero except a 128-byte name field at offset 144; 129 bytes do not fit
// and are refused.
TEST(RequestBuilders, CameraNameAt144) {
  std::string error;
  auto r = BuildSetCameraNameReq("Porch", &error);
  ASSERT_TRUE(r);
  Bytes expected(272, 0);
  PutText(expected.data() + 144, 128, "Porch");
  EXPECT_EQ(r->payload, expected);
  EXPECT_FALSE(BuildSetCameraNameReq(std::string(129, 'n'), &error));
}

TEST(RequestBuilders, UpgradeFromServerCarriesUrlLengthAndAddress) {
  std::string url = UpgradeUrlFor("update.example.net", false);
  EXPECT_EQ(url, "http://update.example.net:8899/cameraServer2/update/release/");
  // Release builds end in a slash and beta builds do not; both use port 8899.
  EXPECT_EQ(UpgradeUrlFor("h", true), "http://h:8899/cameraServer2/update/beta");
  std::string error;
  auto r = BuildUpgradeFromServerReq(url, "192.168.1.20", &error);
  ASSERT_TRUE(r) << error;
  Bytes expected(520, 0);
  // The payload starts with the URL's length as a 32-bit integer, and the 516-byte field at offset
  // 4 holds the numeric address, not the URL; a host name passed in place of that address is
  // refused.
  PutI32(expected.data(), int32_t(url.size()));
  PutText(expected.data() + 4, 516, "192.168.1.20");
  EXPECT_EQ(r->payload, expected);
  EXPECT_FALSE(BuildUpgradeFromServerReq(url, "update.example.net", &error));
}

class TimeZoneGuard {
 public:
  // Keeps the previous TZ, if any, so the destructor can restore it or unset it; tzset makes the C
  // library reread TZ after each change.
  explicit TimeZoneGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZoneGuard() {
    if (hadOld_) setenv("TZ", old_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }
 private:
  std::string old_;
  bool hadOld_ = false;
};

TEST(RequestBuilders, SyncTimeCarriesTimeAndStandardOffset) {
  // 2026-07-01 20:30:00 UTC: summer in Europe.
  const std::time_t summer = 1782937800;
  // POSIX zone rules, so the test needs no time-zone database.
  struct Case { const char* tz; int32_t minutes; } cases[] = {
      {"CST-8", 480}, {"IST-5:30", 330}, {"CET-1CEST,M3.5.0,M10.5.0/3", 60},
      {"EST5EDT,M3.2.0,M11.1.0", -300}, {"UTC0", 0}};
  // POSIX zone strings count west as positive, so CST-8 is 8 hours east and gives 480 minutes. The
  // expected value is the standard offset even in summer: CET-1CEST gives 60, not 120, and EST5EDT
  // gives -300, not -240.
  for (auto c : cases) {
    TimeZoneGuard zone(c.tz);
    IoCtrlRequest r = BuildSyncTimeReq(summer);
    ASSERT_EQ(r.payload.size(), 64u);
    EXPECT_EQ(GetI64(r.payload.data()), int64_t(summer)) << c.tz;
    // The 64-byte payload holds the seconds as a 64-bit integer at 0, the offset in minutes as a
    // 32-bit integer at 8, and zeros after.
    EXPECT_EQ(GetI32(r.payload.data() + 8), c.minutes) << c.tz;
    EXPECT_EQ(r.payload, [&] {
      Bytes b(64, 0);
      PutI64(b.data(), summer);
      PutI32(b.data() + 8, c.minutes);
      return b;
    }()) << c.tz;
  }
}

TEST(CameraSettingsRecord, ReadsNamedFields) {
  Bytes raw(460, 0);
  raw[45] = 103, raw[50] = 3, raw[56] = 1, raw[58] = 2, raw[61] = 50, raw[65] = 2;
  raw[67] = 8, raw[69] = 18;
  // 131655 is 2.2.71 packed one byte per part: 2 * 65536 + 2 * 256 + 71.
  PutU32(&raw[128], 131655);
  PutU32(&raw[132], 30000);
  PutU32(&raw[136], 1200);
  PutText(&raw[156], 32, "ABC_V205_X");
  // The latest-firmware field is filled to all 32 bytes, checking that reading it stops at the
  // field's end without a terminator.
  PutText(&raw[188], std::string(32, 'L').size(), std::string(32, 'L'));
  raw[220] = 2, raw[392] = 1, raw[395] = 15;
  PutText(&raw[412], 16, "13900000002");
  raw[445] = 1, raw[446] = 3, raw[452] = 1;
  raw.push_back(0xAB);  // longer answers keep their first 460 bytes

  // The record is 460 bytes: at least that many must arrive, and any bytes beyond them, like the
  // 0xAB appended here, are ignored.
  auto s = CameraSettings::FromPayload(raw.data(), raw.size());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->recordMode(), 103);
  EXPECT_EQ(s->videoMode(), 3);
  EXPECT_TRUE(s->statusLedOff());
  EXPECT_TRUE(s->nightVision());
  EXPECT_FALSE(s->motionNotifyOff());
  EXPECT_EQ(s->motionSensitivity(), 50);
  EXPECT_EQ(s->ringMode(), 2);
  EXPECT_EQ(s->alarmPeriod(0), (AlarmPeriod{8, 0, 18, 0}));
  EXPECT_EQ(s->kestroFirmwareNumber(), 131655u);
  EXPECT_EQ(s->sdTotalMB(), 30000u);
  EXPECT_EQ(s->sdFreeMB(), 1200u);
  EXPECT_EQ(s->currentFirmwareText(), "ABC_V205_X");
  EXPECT_EQ(s->latestFirmwareText(), std::string(32, 'L'));  // full field, no terminator
  EXPECT_TRUE(s->mobileUploadAllowed());
  EXPECT_EQ(s->forceMobileData(), 1);
  EXPECT_EQ(s->alarmRecordSeconds(), 15);
  EXPECT_EQ(s->alarmPhone(0), "");
  EXPECT_EQ(s->alarmPhone(1), "13900000002");
  EXPECT_TRUE(s->phoneCallOn());
  EXPECT_FALSE(s->smsOn());
  EXPECT_EQ(s->callsPerAlarm(), 3);
  EXPECT_FALSE(s->alarmSlotEnabled(1));
  EXPECT_TRUE(s->alarmSlotEnabled(2));
}

TEST(CameraSettingsRecord, ShortAnswerIsRefusedAndSmallCardIsNoCard) {
  Bytes raw(459, 0);
  EXPECT_FALSE(CameraSettings::FromPayload(raw.data(), raw.size()));
  // A null payload is refused even when the stated size is large enough.
  EXPECT_FALSE(CameraSettings::FromPayload(nullptr, 460));
  CameraSettings s;
  // At most 10 counts as no card; 11 counts as a card even with nothing free.
  s.setSdSizes(10, 10);
  EXPECT_FALSE(s.hasSdCard());
  s.setSdSizes(11, 0);
  EXPECT_TRUE(s.hasSdCard());
}

TEST(CameraSettingsRecord, ListingShowsDecodedFields) {
  CameraSettings s;
  s.setByte(SettingsOffset::VideoMode, 3);
  s.setFirmwareTexts("ABC_V205_X", "ABC_V206_X");
  s.setSdSizes(8, 8);
  // Fields untouched by the setters still appear, such as the packed firmware number printed as
  // 0.0.0 (0).
  std::string text = DescribeCameraSettings(s);
  for (const char* line : {"videoMode: 3 (upside down)\n", "sdCard: none\n",
                           "firmware: ABC_V205_X\n", "kestroFirmware: 0.0.0 (0)\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " missing from\n" << text;
}

TEST(FirmwareNumbers, FromVersionTexts) {
  // Digits after an uppercase V give the number; text without such a V, a lowercase v, or a bare V
  // gives no number at all.
  struct Case { const char* text; std::optional<int> number; } cases[] = {
      {"ABC_V205_X", 205}, {"V3", 3}, {"X_V12abc", 12}, {"V_V7", 7}, {"ABC_X", std::nullopt},
      {"", std::nullopt}, {"v205", std::nullopt}, {"V", std::nullopt}, {"VX_V9", 0}};
  for (auto c : cases) EXPECT_EQ(FirmwareNumberFromText(c.text), c.number) << c.text;
}

TEST(FirmwareNumbers, PackedDottedVersions) {
  // Exactly three dotted parts are packed as bytes, so 0.0.1 gives 1, while two or four parts and
  // empty text give 0.
  struct Case { const char* text; uint32_t number; } cases[] = {
      {"2.2.71", 131655}, {"2.2", 0}, {"1.2.3.4", 0}, {"0.0.1", 1}, {"", 0}};
  for (auto c : cases) EXPECT_EQ(firmwareVersionNumber(c.text), c.number) << c.text;
  EXPECT_EQ(threePeriodFirmware, 131655u);
}

TEST(WifiList, DecodesAndRefusesBadCounts) {
  std::vector<WifiApEntry> two = {{"HomeNet", 1, 10, 80, 1}, {std::string(32, 'x'), 1, 1, 20, 0}};
  Bytes encoded = EncodeWifiApList(two);
  // The count takes 4 bytes and each entry 36, so two entries make 76 bytes; a 32-byte SSID
  // survives the round trip.
  ASSERT_EQ(encoded.size(), 4u + 72u);
  EXPECT_EQ(DecodeWifiApList(encoded.data(), encoded.size()), two);

  Bytes empty = Layout(4, {});
  auto none = DecodeWifiApList(empty.data(), empty.size());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // Refused: a count that needs more bytes than arrived, a count above 28, a negative count, and
  // fewer than 4 bytes; exactly 28 entries in 4 + 28 * 36 bytes is still accepted.
  struct Bad { const char* why; Bytes payload; } bad[] = {
      {"count beyond payload", Bytes(encoded.begin(), encoded.end() - 1)},
      {"count above 28", [] { Bytes b(4 + 29 * 36, 0); PutI32(b.data(), 29); return b; }()},
      {"negative count", [] { Bytes b(4, 0); PutI32(b.data(), -1); return b; }()},
      {"no count", Bytes(3, 0)}};
  for (const auto& b : bad) EXPECT_FALSE(DecodeWifiApList(b.payload.data(), b.payload.size())) << b.why;

  Bytes full(4 + 28 * 36, 0);
  PutI32(full.data(), 28);
  ASSERT_TRUE(DecodeWifiApList(full.data(), full.size()));
}

TEST(WifiList, SecurityLabels) {
  const char* expected[] = {"(INVALID)", "(NONE)", "(WEP)", "(WPA TKIP)", "(WPA AES)",
                            "(WPA2 TKIP)", "(WPA2 AES)", "(WPA PSK)", "(WPA PSK)",
                            "(WPA2 PSK)", "(WPA2 PSK)", "(INVALID)"};
  // Values 7 and 8 share a label, as do 9 and 10; 0, 11 and anything beyond, such as 255, read as
  // invalid.
  for (int v = 0; v <= 11; ++v) EXPECT_STREQ(SecurityLabel(v), expected[v]) << v;
  EXPECT_STREQ(SecurityLabel(255), "(INVALID)");
}

TEST(AnswerDecoders, RefuseAnswersShorterThanTheirLayout) {
  Bytes four = Layout(4, {{0, 1}});
  // Each decoder needs the full width of its field: 4 bytes for the 32-bit result, 1 for the
  // result byte, and 22 for the upgrade result read from byte 21.
  EXPECT_EQ(DecodeInt32Result(four.data(), 4), 1);
  EXPECT_FALSE(DecodeInt32Result(four.data(), 3));
  EXPECT_FALSE(DecodeInt32Result(four.data(), 0));
  EXPECT_EQ(DecodeResultByte(four.data(), 1), 1);
  EXPECT_FALSE(DecodeResultByte(four.data(), 0));
  Bytes upgrade = Layout(22, {{21, 2}});
  EXPECT_EQ(DecodeUpgradeFromServerResult(upgrade.data(), 22), 2);
  EXPECT_FALSE(DecodeUpgradeFromServerResult(upgrade.data(), 21));
  // Progress is tested against characters, so '4' counts while 53, the character '5', does not.
  EXPECT_TRUE(IsUpgradeStepProgress('4'));
  EXPECT_FALSE(IsUpgradeStepProgress(53));
  for (int32_t f : {13, 16, 17, 18, 101, 102, 1605, 1606}) EXPECT_TRUE(IsUpgradeStepFailure(f));
  EXPECT_FALSE(IsUpgradeStepFailure(14));
}

// The simulated camera reads requests with these decoders: each must read back
// what its builder wrote (the builders' bytes are pinned above).
TEST(RequestDecoders, ReadWhatTheBuildersWrote) {
  // Each pair writes with a builder and reads back with the decoder the simulated camera uses, so
  // a layout change on either side shows here.
  EXPECT_EQ(DecodeChannelValue(BuildSetRecordModeReq(kRecordOnMotion).payload.data()), kRecordOnMotion);
  EXPECT_EQ(DecodeChannelValue(BuildSetStreamQualityReq(kQualitySD).payload.data()), kQualitySD);
  EXPECT_EQ(DecodeSingleValue(BuildSetAlarmRecordSecondsReq(15).payload.data()), 15);
  EXPECT_EQ(DecodeSingleValue(BuildUpgradeStepReq(3).payload.data()), 3);

  // All six decoded periods must carry the one period the builder repeats.
  for (const AlarmPeriod& p : DecodeAlarmPeriods(BuildSetAlarmPeriodsReq(1, 2, 3, 4).payload.data()))
    EXPECT_EQ(p, (AlarmPeriod{1, 2, 3, 4}));
  const AlarmSlotFields slot = DecodeAlarmSlot(BuildSetAlarmSlotReq(2, true, 8, 18)->payload.data());
  EXPECT_TRUE(slot.enabled);
  EXPECT_EQ(slot.period, (AlarmPeriod{8, 0, 18, 0}));

  const std::string fullSsid(kWifiTextWidth, 'S');  // fills its field: no terminator
  const WifiFields wifi = DecodeSetWifi(BuildSetWifiReq(fullSsid, "secret123", nullptr)->payload.data());
  EXPECT_EQ(wifi.ssid, fullSsid);
  EXPECT_EQ(wifi.password, "secret123");
  EXPECT_EQ(wifi.encryption, 10);

  const AlarmPhoneFields numbers =
      DecodeSetAlarmPhone(BuildSetAlarmPhoneNumbersReq({"13800000000", "", "139"}, nullptr)->payload.data());
  EXPECT_EQ(numbers.what, AlarmPhoneNumbers);
  EXPECT_EQ(numbers.numbers, (std::array<std::string, 3>{"13800000000", "", "139"}));
  // A call-count change built from an empty CameraSettings still decodes its kind, switch value
  // and count.
  const AlarmPhoneFields count =
      DecodeSetAlarmPhone(BuildSetAlarmPhoneReq(AlarmPhoneCallCount, 1, 3, CameraSettings()).payload.data());
  EXPECT_EQ(count.what, AlarmPhoneCallCount);
  EXPECT_EQ(count.switchValue, 1);
  EXPECT_EQ(count.callCount, 3);

  const std::time_t now = 1700000000;
  const SyncTimeFields sync = DecodeSyncTime(BuildSyncTimeReq(now).payload.data());
  EXPECT_EQ(sync.seconds, now);
  EXPECT_EQ(sync.offsetMinutes, StandardTimeOffsetMinutes(now));

  const IoCtrlRequest name = *BuildSetCameraNameReq("Porch", nullptr);
  EXPECT_EQ(DecodeCameraName(name.payload.data(), name.payload.size()), "Porch");
  // Passing only as many bytes as come before the name field leaves nothing to read, giving empty
  // text.
  EXPECT_EQ(DecodeCameraName(name.payload.data(), RequestOffset::CameraName), "");  // no room for a name
}

}  // namespace
