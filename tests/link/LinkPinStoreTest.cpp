// The pin file: it survives restarts, a damaged file is hostile input that
// neither crashes nor loses the good pins, two programs on one file keep each
// other's pins, and a failed write leaves the pins of this run in force.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "link/LinkPinStore.h"
#include "util/Hex.h"

namespace {

namespace fs = std::filesystem;

LinkKeyHash Key(uint8_t fill) {
  LinkKeyHash k;
  k.fill(fill);
  return k;
}

class PinFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ravik-pins-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "CameraPins.txt").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::map<std::string, LinkKeyHash> PinsInFile() {
    std::map<std::string, LinkKeyHash> pins;
    size_t damaged = 0;
    std::string why;
    EXPECT_TRUE(ParseLinkPins(ReadFile(path_), &pins, &damaged, &why)) << why;
    EXPECT_EQ(damaged, 0u);
    return pins;
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(PinFile, PinsSurviveARestart) {
  {
    LinkPinStore store(path_);
    EXPECT_EQ(store.Check("CAM-A", Key(1)), LinkPinStore::Verdict::Unknown);
    store.Remember("CAM-A", Key(1));
    store.Remember("CAM/B", Key(2));
  }  // the destructor writes what is pending
  LinkPinStore restarted(path_);
  EXPECT_EQ(restarted.Check("CAM-A", Key(1)), LinkPinStore::Verdict::Match);
  EXPECT_EQ(restarted.Check("CAM-A", Key(2)), LinkPinStore::Verdict::Mismatch);
  EXPECT_EQ(restarted.Check("CAM/B", Key(2)), LinkPinStore::Verdict::Match);
  EXPECT_EQ(restarted.Check("CAM-C", Key(1)), LinkPinStore::Verdict::Unknown);
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::others_all, fs::perms::none);
}

TEST_F(PinFile, ADamagedFileCountsAsNoPinsAndIsKeptBesideTheNextWrite) {
  const std::string header = "ravik-camera-pins 1\n";
  const std::string goodA = "CAM-A " + std::string(64, 'a') + "\n";
  struct Case {
    const char* name;
    std::string text;
    bool keepsA;  // the good line survives
    bool keptAsDamaged;
  };
  const Case cases[] = {
      {"binary garbage", std::string("\x00\x01\xff\n", 4) + goodA, false, true},
      {"no header line", goodA, false, true},
      {"empty file", "", false, true},
      {"oversized file", header + goodA + std::string(kMaxPinFileBytes, 'x'), false, true},
      {"one bad line among good ones",
       header + goodA + "CAM-B zz\n" + "CAM C " + std::string(64, 'c') + "\n" + "CAM-D\n", true, true},
      {"short key", header + "CAM-B " + std::string(62, 'b') + "\n" + goodA, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path_ + ".damaged");
    WriteFile(c.text);
    LinkKeyHash a;
    a.fill(0xaa);
    {
      LinkPinStore store(path_);
      EXPECT_EQ(store.Check("CAM-A", a),
                c.keepsA ? LinkPinStore::Verdict::Match : LinkPinStore::Verdict::Unknown);
      EXPECT_EQ(store.Check("CAM-B", Key(0xbb)), LinkPinStore::Verdict::Unknown);
      store.Remember("CAM-E", Key(0xee));
      EXPECT_TRUE(store.Flush());
    }
    std::map<std::string, LinkKeyHash> pins = PinsInFile();
    EXPECT_EQ(pins.count("CAM-E"), 1u);
    EXPECT_EQ(pins.count("CAM-A"), c.keepsA ? 1u : 0u);
    EXPECT_EQ(fs::exists(path_ + ".damaged"), c.keptAsDamaged);
  }
}

TEST_F(PinFile, TwoProgramsOnOneFileKeepEachOthersPins) {
  LinkPinStore client(path_), tool(path_);
  client.Remember("CAM-A", Key(1));
  ASSERT_TRUE(client.Flush());
  tool.Remember("CAM-B", Key(2));
  ASSERT_TRUE(tool.Flush());
  EXPECT_EQ(PinsInFile().size(), 2u);

  // A forget made before the file was first read still wins over the file.
  LinkPinStore third(path_);
  third.Forget("CAM-A");
  EXPECT_EQ(third.Check("CAM-A", Key(1)), LinkPinStore::Verdict::Unknown);
  EXPECT_EQ(third.Check("CAM-B", Key(2)), LinkPinStore::Verdict::Match);
  ASSERT_TRUE(third.Flush());
  const auto pins = PinsInFile();
  EXPECT_EQ(pins.count("CAM-A"), 0u);
  EXPECT_EQ(pins.count("CAM-B"), 1u);
}

TEST_F(PinFile, AFailedWriteIsReportedAndThePinsStayInForce) {
  LinkPinStore store((dir_ / "no-such-folder" / "CameraPins.txt").string());
  store.Remember("CAM-A", Key(1));
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.Check("CAM-A", Key(2)), LinkPinStore::Verdict::Mismatch);
  store.Remember("CAM-B", Key(2));  // the next change tries again and fails the same way
  EXPECT_FALSE(store.Flush());
}

TEST(PinFileText, FormatAndParseRoundTrip) {
  std::map<std::string, LinkKeyHash> pins{{"CAM-A", Key(1)}, {"~!/:", Key(0xfe)}};
  std::map<std::string, LinkKeyHash> back;
  size_t damaged = 9;
  std::string why;
  ASSERT_TRUE(ParseLinkPins(FormatLinkPins(pins), &back, &damaged, &why)) << why;
  EXPECT_EQ(back, pins);
  EXPECT_EQ(damaged, 0u);
}

}  // namespace
