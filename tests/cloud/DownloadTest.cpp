// StartDownload / DownloadToFile against the simulator's installer server.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CloudSim.h"
#include "SmallTmpfs.h"
#include "cloud/CameraServerTool.h"
#include "cloud/MD5.h"

namespace {

// The arguments of one progress callback call, copied.
struct Report {
  int state;
  std::string path;
  int64_t total;
  int64_t done;
};

// Records every report; the last one (Done or Failed) completes the outcome.
struct Recorder {
  std::mutex mutex;
  std::vector<Report> reports;
  Outcome<bool> finished;
  void* seenContext = nullptr;
  // The callback can run on another thread, so reports and seenContext are written under the
  // mutex. finished is set after the lock is released, on any report whose state is not
  // DownloadRunning.
  DownloadProgress Callback() {
    return [this](int state, const std::string& path, int64_t total, int64_t done, void* context) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back({state, path, total, done});
        seenContext = context;
      }
      if (state != DownloadRunning) finished.Set(true);
    };
  }
};

std::string TempFolder() {
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, zero-terminated copy of
  // the path.
  std::string path = std::filesystem::temp_directory_path() / "ravik-cloud-download-XXXXXX";
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  return ::mkdtemp(buffer.data());
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DownloadTest : public CloudSimTest {
 protected:
  void SetUp() override {
    CloudSimTest::SetUp();
    folder_ = TempFolder();
    Json::Value file;
    file["name"] = "Setup-1.run";
    file["size"] = kSize;
    Json::Value made;
    Json::CharReaderBuilder builder;
    // The simulator makes a file of kSize bytes under this name and answers with JSON carrying its
    // MD5, which the digest check compares against.
    std::string reply = Sim().Control("/control/cloud/file", file);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    ASSERT_TRUE(reader->parse(reply.data(), reply.data() + reply.size(), &made, &errors)) << reply;
    md5_ = made["md5"].asString();
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a missing folder from throwing out of TearDown.
    std::filesystem::remove_all(folder_, ignored);
    CloudSimTest::TearDown();
  }
  // 300001 bytes is 14 full 20480-byte pieces (286720 bytes) and a last piece of 13281.
  static constexpr int kSize = 300001;  // several 20480-byte pieces and a ragged end
  std::string folder_;
  std::string md5_;
};

TEST_F(DownloadTest, ReportsProgressAgainstTheAnnouncedLength) {
  CameraServerTool tool;
  Recorder recorder;
  std::string path = folder_ + "/Setup-1.run";
  int marker = 0;
  // marker's address goes in as the context and must come back to the callback unchanged.
  ASSERT_TRUE(tool.StartDownload(&marker, InstallerBase() + "Setup-1.run", path, recorder.Callback(), false));
  ASSERT_TRUE(recorder.finished.Wait());
  std::lock_guard<std::mutex> lock(recorder.mutex);
  const std::vector<Report>& r = recorder.reports;
  // At least one running report and the final Done.
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(recorder.seenContext, &marker);
  EXPECT_EQ(r.front().state, DownloadRunning);
  EXPECT_EQ(r.front().total, kSize);  // the real size from the start, not what happens to be buffered
  EXPECT_EQ(r.front().done, 0);
  // Middle reports only: each one advances done by at most one piece.
  for (size_t i = 1; i + 1 < r.size(); ++i) {
    EXPECT_EQ(r[i].state, DownloadRunning);
    EXPECT_GT(r[i].done, r[i - 1].done);
    EXPECT_LT(r[i].done, kSize);  // the piece that completes the file makes no running report
    EXPECT_LE(r[i].done - r[i - 1].done, 20480);
  }
  EXPECT_EQ(r.back().state, DownloadDone);
  EXPECT_EQ(r.back().total, kSize);
  EXPECT_EQ(r.back().done, kSize);
  EXPECT_EQ(r.back().path, path);

  std::string digest;
  // Matching the simulator's MD5 checks the bytes, not just their count.
  ASSERT_TRUE(CMD5().FileDigest(path, digest));
  EXPECT_EQ(digest, md5_);
}

TEST_F(DownloadTest, WithoutALengthTheTotalFollowsTheBytes) {
  Json::Value fault;
  fault["path"] = "/cameraServer2/update/upgrade/pc/Setup-1.run";
  // This fault makes the simulator serve the installer without announcing its length.
  fault["kind"] = "nolength";
  Sim().Control("/control/cloud/fault", fault);
  CameraServerTool tool;
  Recorder recorder;
  std::string path = folder_ + "/Setup-1.run";
  ASSERT_TRUE(tool.StartDownload(nullptr, InstallerBase() + "Setup-1.run", path, recorder.Callback(), false));
  ASSERT_TRUE(recorder.finished.Wait());
  std::lock_guard<std::mutex> lock(recorder.mutex);
  const std::vector<Report>& r = recorder.reports;
  // With no announced length the first total is 0, and each later running report sets total to the
  // bytes received so far.
  EXPECT_EQ(r.front().total, 0);
  for (size_t i = 1; i + 1 < r.size(); ++i) EXPECT_EQ(r[i].total, r[i].done);
  EXPECT_EQ(r.back().state, DownloadDone);
  EXPECT_EQ(r.back().total, kSize);
  EXPECT_EQ(ReadAll(path).size(), static_cast<size_t>(kSize));
}

TEST_F(DownloadTest, FailuresReportFailedOnce) {
  struct Case {
    const char* what;
    std::string url;
    std::string path;
    bool fileExpected;
  } cases[] = {
      {"missing file (404)", InstallerBase() + "Nothing.run", folder_ + "/Nothing.run", false},
      {"local file cannot be created", InstallerBase() + "Setup-1.run", folder_ + "/no/such/folder/Setup-1.run", false},
      {"refused connection", "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/x.run",
       folder_ + "/x.run", false},
      {"foreign scheme", "ftp://localhost/x.run", folder_ + "/y.run", false},
  };
  CameraServerTool tool;
  // One tool is reused for every case, with a fresh Recorder each time so reports never mix.
  for (const Case& c : cases) {
    Recorder recorder;
    ASSERT_TRUE(tool.StartDownload(nullptr, c.url, c.path, recorder.Callback(), false)) << c.what;
    ASSERT_TRUE(recorder.finished.Wait()) << c.what;
    std::lock_guard<std::mutex> lock(recorder.mutex);
    ASSERT_FALSE(recorder.reports.empty());
    EXPECT_EQ(recorder.reports.back().state, DownloadFailed) << c.what;
    // Whether the failure is at the server, on disk, at connect or before any request, it ends
    // with a single DownloadFailed report whose total equals done and leaves no file at the target
    // path.
    EXPECT_EQ(recorder.reports.back().total, recorder.reports.back().done) << c.what;
    int finals = 0;
    for (const Report& r : recorder.reports) finals += r.state != DownloadRunning;
    EXPECT_EQ(finals, 1) << c.what;
    EXPECT_EQ(std::filesystem::exists(c.path), c.fileExpected) << c.what;
  }
}

// A server announcing more than a download may be gets no file at all.
TEST_F(DownloadTest, AnOversizedAnnouncementIsRefusedBeforeAnyFile) {
  Json::Value fault;
  fault["path"] = "/cameraServer2/update/upgrade/pc/Setup-1.run";
  fault["kind"] = "biglength";
  fault["status"] = 2;  // GiB
  Sim().Control("/control/cloud/fault", fault);
  CameraServerTool tool;
  Recorder recorder;
  const std::string path = folder_ + "/Setup-1.run";
  ASSERT_TRUE(tool.StartDownload(nullptr, InstallerBase() + "Setup-1.run", path, recorder.Callback(), false));
  ASSERT_TRUE(recorder.finished.Wait());
  std::lock_guard<std::mutex> lock(recorder.mutex);
  EXPECT_EQ(recorder.reports.back().state, DownloadFailed);
  // The target must not exist at all, not even as an empty file.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The free space of the target's file system decides as well: a file that
// does not fit is refused before it exists (no partial file filling the disk),
// while one that fits the same disk is written.
TEST_F(DownloadTest, AFileLargerThanTheFreeSpaceIsRefusedBeforeAnyFile) {
  // A 1 MiB tmpfs: Setup-1.run at 300001 bytes fits, Setup-big.run at 2 << 20 = 2097152 bytes does
  // not. If mounting fails, the test is skipped with the reason.
  videolib_test::SmallTmpfs disk(1u << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  Json::Value big;
  big["name"] = "Setup-big.run";
  big["size"] = 2 << 20;
  Sim().Control("/control/cloud/file", big);
  const struct Case {
    const char* name;
    int state;
    bool fileExpected;
  } cases[] = {
      {"Setup-1.run", DownloadDone, true},
      {"Setup-big.run", DownloadFailed, false},
  };
  CameraServerTool tool;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    const std::string path = disk.Path() + "/" + c.name;
    ASSERT_TRUE(tool.StartDownload(nullptr, InstallerBase() + c.name, path, recorder.Callback(), false));
    ASSERT_TRUE(recorder.finished.Wait());
    std::lock_guard<std::mutex> lock(recorder.mutex);
    EXPECT_EQ(recorder.reports.back().state, c.state);
    EXPECT_EQ(std::filesystem::exists(path), c.fileExpected);
    if (!c.fileExpected) {
      // A single DownloadFailed report and no running ones.
      EXPECT_EQ(recorder.reports.size(), 1u) << "refused before any progress";
    }
  }
}

TEST_F(DownloadTest, StartDownloadArguments) {
  CameraServerTool tool;
  Recorder recorder;
  // An empty url or an empty local path returns false at once and never calls the callback.
  EXPECT_FALSE(tool.StartDownload(nullptr, "", folder_ + "/a.run", recorder.Callback(), false));
  EXPECT_FALSE(tool.StartDownload(nullptr, InstallerBase() + "Setup-1.run", "", recorder.Callback(), false));
  EXPECT_TRUE(recorder.reports.empty());

  // An existing file is reused at once, without asking the server.
  std::string existing = folder_ + "/Setup-1.run";
  std::ofstream(existing) << "already here";
  Sim().Control("/control/cloud/requests/clear");
  // The last argument true lets the existing file count as done; the request log, cleared just
  // before, must stay empty.
  ASSERT_TRUE(tool.StartDownload(nullptr, InstallerBase() + "Setup-1.run", existing, recorder.Callback(), true));
  // Wait(0) only checks the flag once, so this passes only if Done was delivered before
  // StartDownload returned.
  ASSERT_TRUE(recorder.finished.Wait(0));
  EXPECT_EQ(recorder.reports.size(), 1u);
  EXPECT_EQ(recorder.reports[0].state, DownloadDone);
  // A reused file reports a total of 0, not its size.
  EXPECT_EQ(recorder.reports[0].total, 0);
  EXPECT_EQ(ReadAll(existing), "already here");
  EXPECT_EQ(Sim().ControlGet("/control/cloud/requests").size(), 0u);
}

}  // namespace
