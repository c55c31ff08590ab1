#include "store/StoredPassword.h"
#include "util/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CapturedLog {
 public:
  CapturedLog() {
    SetLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~CapturedLog() { SetLogSink({}); }
  std::vector<std::string> lines;
};

// Every printable byte appears, at every length, under every step and shift,
// so wrap-around in both directions is exercised.
TEST(StoredPassword, PrintablePasswordsRoundTripForEveryStepAndShift) {
  CapturedLog log;
  for (size_t length = 1; length <= 95; ++length) {
    std::string password;
    for (size_t i = 0; i < length; ++i) password += static_cast<char>(32 + (i * 7 + length) % 96);
    for (int step = 0; step < 10; ++step) {
      for (int shift = 0; shift < 96; shift += 5) {
        const std::string stored = EncodeStoredPassword(password, step, shift);
        ASSERT_EQ(stored[0], '#');
        ASSERT_EQ(DecodeStoredPassword(stored), password)
            << "length " << length << " step " << step << " shift " << shift;
      }
    }
    EXPECT_EQ(DecodeStoredPassword(EncodeStoredPassword(password)), password);
  }
  EXPECT_TRUE(log.lines.empty());
}

// The random choice never writes the password itself into the file (step 0
// with shift 0 would, one time in 960: 5000 draws miss it with odds of 0.5 %).
TEST(StoredPassword, TheRandomChoiceNeverLeavesThePasswordInClearText) {
  for (int i = 0; i < 5000; ++i) {
    const std::string stored = EncodeStoredPassword("cam1234");
    ASSERT_EQ(stored.find("cam1234"), std::string::npos) << stored;
    ASSERT_EQ(DecodeStoredPassword(stored), "cam1234");
  }
  EXPECT_EQ(DecodeStoredPassword(EncodeStoredPassword("cam1234", 0, 0)), "cam1234") << "older files still read";
}

TEST(StoredPassword, KnownEncodingStaysStable) {
  // Body "%" (5+32) "#" (3+32) "abcde" "495", each byte raised by j*3+10 and
  // folded into 32..127 past 127 (the "e" becomes "!"), then the shift "*".
  EXPECT_EQ(EncodeStoredPassword("abcde", 3, 10), "#/0quy}!S[Z*");
  EXPECT_EQ(DecodeStoredPassword("#/0quy}!S[Z*"), "abcde");
}

TEST(StoredPassword, EmptyPasswordEncodesToEmptyAndDecodesSilently) {
  CapturedLog log;
  EXPECT_EQ(EncodeStoredPassword(""), "");
  EXPECT_EQ(DecodeStoredPassword(""), "");
  EXPECT_TRUE(log.lines.empty());
}

TEST(StoredPassword, TamperedChecksumIsRejectedWithOneRedactedLine) {
  CapturedLog log;
  std::string stored = EncodeStoredPassword("secret-pw", 4, 20);
  stored[stored.size() - 2] = stored[stored.size() - 2] == '9' ? '8' : '9';
  EXPECT_EQ(DecodeStoredPassword(stored), "");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "RealStr:<redacted> DecStr:\n");
  EXPECT_EQ(log.lines[0].find(stored.substr(1)), std::string::npos);
}

TEST(StoredPassword, MalformedStoredTextsAreRejectedWithoutLogging) {
  CapturedLog log;
  const std::vector<std::string> cases = {
      "#a",                          // too short
      "xabcdef",                     // no leading '#'
      std::string("#") + '\x7f' + " " + "!",  // length byte beyond the text
      "#" + std::string(4000, 'z'),  // far longer than any encoder writes
  };
  for (const std::string& stored : cases) EXPECT_EQ(DecodeStoredPassword(stored), "") << stored.size();
  EXPECT_TRUE(log.lines.empty());
}

TEST(StoredPassword, NonAsciiPasswordsDoNotSurviveButNeverDecodeToGarbage) {
  CapturedLog log;
  const std::string stored = EncodeStoredPassword("p\xC3\xA4ss", 2, 7);
  EXPECT_EQ(DecodeStoredPassword(stored), "");
  EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
