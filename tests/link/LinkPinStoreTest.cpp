// The pin file: it survives restarts, a damaged file is hostile input that
// neither crashes nor loses the good pins, two programs on one file keep each
// other's pins (also two processes writing at the same moment), and a failed
// write leaves the pins of this run in force.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

// Two processes (ravik and ravik-cam) pinning cameras at the same moment:
// every pin of both must be in the file afterwards.  Each pin is flushed on
// its own, so each process makes 100 separate read-modify-writes of the file.
TEST_F(PinFile, TwoProcessesPinningAtOnceLoseNoPin) {
  constexpr int kPinsEach = 100;
  constexpr auto kLimit = std::chrono::seconds(120);  // a loaded 2-core machine needs about 1 s
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      close(go[1]);
      char start;
      if (read(go[0], &start, 1) != 0) _exit(3);  // both start when the parent closes the pipe
      bool ok = true;
      {
        LinkPinStore store(path_);
        for (int i = 0; i < kPinsEach && ok; ++i) {
          store.Remember("P" + std::to_string(p) + "-CAM-" + std::to_string(i), Key(uint8_t(p + 1)));
          ok = store.Flush();
        }
      }
      _exit(ok ? 0 : 1);
    }
  }
  close(go[0]);
  close(go[1]);
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  bool running[2] = {true, true};
  int failed = 0;
  while ((running[0] || running[1]) && std::chrono::steady_clock::now() < deadline) {
    for (int p = 0; p < 2; ++p) {
      int status = 0;
      if (running[p] && waitpid(children[p], &status, WNOHANG) == children[p]) {
        running[p] = false;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (int p = 0; p < 2; ++p) {
    if (!running[p]) continue;
    kill(children[p], SIGKILL);
    waitpid(children[p], nullptr, 0);
  }
  ASSERT_FALSE(running[0] || running[1]) << "the writers did not finish within the limit";
  EXPECT_EQ(failed, 0);
  const auto pins = PinsInFile();
  int missing = 0;
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < kPinsEach; ++i)
      missing += int(pins.count("P" + std::to_string(p) + "-CAM-" + std::to_string(i)) == 0);
  EXPECT_EQ(missing, 0) << "of " << 2 * kPinsEach << " pins";
  EXPECT_EQ(pins.size(), size_t(2 * kPinsEach));
  EXPECT_FALSE(fs::exists(path_ + ".tmp"));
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
