// The simulator's application offer: the version document, the .deb behind
// it, the /control/cloud/app route and the download faults an upgrade meets.
// Read back with the client's own HTTP and document pieces where they exist.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CloudSim.h"
#include "cloud/AppUpdate.h"
#include "cloud/HttpClient.h"
#include "cloud/MD5.h"
#include "cloud/UpdateSignature.h"
#include "util/Hex.h"

namespace {

const char kProgramVersion[] = "1.0.0.1";
const char kInstallerPath[] = "/cameraServer2/update/upgrade/pc/";

Json::Value ParseJson(const std::string& text, bool* ok = nullptr) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  bool parsed = reader->parse(text.data(), text.data() + text.size(), &value, &errors);
  if (ok) *ok = parsed;
  return value;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Sha256Of(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return HexText(digest, length);
}

// The committed test key that the simulator signs with.
UpdateKeys TestKey() {
  UpdateKeys keys;
  keys.required = true;
  std::string raw;
  if (ReadEd25519PublicKeyPem(ReadAll(RAVIK_UPDATE_TEST_KEY), raw)) keys.keys.push_back(raw);
  return keys;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string TempFolder() {
  std::string path = std::filesystem::temp_directory_path() / "ravik-app-offer-XXXXXX";
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  return ::mkdtemp(buffer.data());
}

// Bytes that are not what the simulator would generate, standing in for a package.
std::string PackageBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return bytes;
}

// One plain HTTP GET on its own socket, read as it arrives, so a test sees
// exactly what the server announced and how many bytes came before the end.
class RawGet {
 public:
  RawGet(int port, const std::string& path) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    connected_ = ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  }
  ~RawGet() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Connected() const { return connected_; }

  // Reads until the body holds at least bodyBytes, the peer ends the
  // connection or nothing came for waitMs; true when the peer ended it.
  bool Read(size_t bodyBytes, int waitMs = 60000) {
    while (!ended_ && (!HeadersDone() || body_.size() < bodyBytes)) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, waitMs) <= 0) return false;
      char buffer[16384];
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        ended_ = true;
        break;
      }
      Take(buffer, static_cast<size_t>(n));
    }
    return ended_;
  }
  bool HeadersDone() const { return headersDone_; }
  const std::string& Headers() const { return headers_; }
  const std::string& Body() const { return body_; }
  long long ContentLength() const {
    std::string lower = headers_;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? -1 : std::atoll(lower.c_str() + at + 17);
  }

 private:
  void Take(const char* data, size_t size) {
    if (headersDone_) {
      body_.append(data, size);
      return;
    }
    headers_.append(data, size);
    size_t end = headers_.find("\r\n\r\n");
    if (end == std::string::npos) return;
    headersDone_ = true;
    body_ = headers_.substr(end + 4);
    headers_.resize(end + 2);
  }

  int fd_ = -1;
  bool connected_ = false;
  bool ended_ = false;
  bool headersDone_ = false;
  std::string headers_;
  std::string body_;
};

class AppOfferTest : public CloudSimTest {
 protected:
  void SetUp() override {
    CloudSimTest::SetUp();
    folder_ = TempFolder();
  }
  void TearDown() override {
    // The simulator is shared by the whole program: give the next test the world's offer.
    Json::Value reset;
    reset["reset"] = true;
    Sim().Control("/control/cloud/app", reset);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    CloudSimTest::TearDown();
  }

  // Posts a change; the route's answer, or null when it refused the change.
  static Json::Value ChangeApp(const Json::Value& change) {
    std::string reply = Sim().Control("/control/cloud/app", change);
    return reply.empty() ? Json::Value() : ParseJson(reply);
  }

  // The version document as the client fetches it; false when it is not served.
  static bool FetchDocument(std::string* text) {
    HttpClient client;
    return client.Request(UpdateDocumentUrl(kAppVersionPath), *text) == HttpOk;
  }

  // Downloads an installer with the client; its final state and the bytes written.
  int Download(const std::string& name, std::string* bytes) {
    HttpClient client;
    int finalState = -1;
    const std::string path = folder_ + "/" + name;
    client.DownloadToFile(InstallerBase() + name, path,
                          [&](int state, const std::string&, int64_t, int64_t, void*) {
                            if (state != DownloadRunning) finalState = state;
                          },
                          nullptr);
    *bytes = ReadAll(path);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return finalState;
  }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static void AddFault(const char* kind, const std::string& name, int64_t bytes = -1) {
    Json::Value fault;
    fault["path"] = std::string(kInstallerPath) + name;
    fault["kind"] = kind;
    fault["count"] = 1;
    if (bytes >= 0) fault["bytes"] = static_cast<Json::Int64>(bytes);
    ASSERT_FALSE(Sim().Control("/control/cloud/fault", fault).empty());
  }

  std::string folder_;
};

TEST_F(AppOfferTest, TheDocumentPublishesTheDigestsOfTheServedDeb) {
  std::string text;
  ASSERT_TRUE(FetchDocument(&text));
  Json::Value document = ParseJson(text);
  ASSERT_EQ(document["installName"].asString(), "RavikSetup-9.9.9.9");

  std::string bytes;
  ASSERT_EQ(Download("RavikSetup-9.9.9.9.deb", &bytes), DownloadDone);
  EXPECT_EQ(bytes.size(), 300000u);
  const std::string sha256 = document["SHA256"].asString();
  EXPECT_EQ(sha256.size(), 64u);
  EXPECT_EQ(sha256.find_first_not_of("0123456789abcdef"), std::string::npos) << sha256;
  EXPECT_EQ(sha256, Sha256Of(bytes));
  std::string md5;
  const std::string copy = WriteFile("copy", bytes);
  ASSERT_TRUE(CMD5().FileDigest(copy, md5));
  EXPECT_EQ(document["MD5"].asString(), md5);
  const std::string signature = document["Ed25519"].asString();
  EXPECT_EQ(CheckInstallerSignature(copy, signature, TestKey()), SignatureVerdict::kGood) << signature;

  // The route's own answer describes the same file.
  Json::Value facts = Sim().ControlGet("/control/cloud/app");
  EXPECT_EQ(facts["name"].asString(), "RavikSetup-9.9.9.9.deb");
  EXPECT_EQ(facts["sha256"].asString(), sha256);
  EXPECT_EQ(facts["md5"].asString(), md5);
  EXPECT_EQ(facts["signature"].asString(), signature);
  EXPECT_EQ(facts["size"].asUInt64(), 300000u);
}

// Every publication the client must cope with, read by the client's own
// document reader against a program at kProgramVersion.
TEST_F(AppOfferTest, TheControlRouteChangesWhatTheDocumentOffers) {
  const Json::Value truth = Sim().ControlGet("/control/cloud/app");
  const std::string wrongMd5(32, '0'), wrongSha(64, 'f'), wrongSignature(86, 'A');
  struct Case {
    const char* what;
    std::string change;  // JSON body
    bool served;
    int verdict;  // ReadAppVersionDocument's result
    const char* md5;        // published MD5, "" when left out, "truth" for the true one
    const char* sha256;     // likewise
    const char* signature;  // likewise
  } cases[] = {
      {"unchanged", "{}", true, kAppUpdateOffered, "truth", "truth", "truth"},
      {"wrong digests", R"({"md5":")" + wrongMd5 + R"(","sha256":")" + wrongSha + R"("})", true, kAppUpdateOffered,
       "wrong", "wrong", "truth"},
      {"upper-case digests", R"({"md5":")" + Upper(truth["md5"].asString()) + R"(","sha256":")" +
                                 Upper(truth["sha256"].asString()) + R"("})",
       true, kAppUpdateOffered, "upper", "upper", "truth"},
      {"no SHA256", R"({"sha256":null})", true, kAppUpdateOffered, "truth", "", "truth"},
      {"no MD5", R"({"md5":null})", true, kAppUpdateUnknown, "", "truth", "truth"},
      {"wrong signature", R"({"signature":")" + wrongSignature + R"("})", true, kAppUpdateOffered, "truth", "truth",
       "wrong"},
      {"no signature", R"({"signature":null})", true, kAppUpdateOffered, "truth", "truth", ""},
      {"older version", R"({"newVersion":"1.0.0.0"})", true, kAppUpdateCurrent, "truth", "truth", "truth"},
      {"same version", R"({"newVersion":"1.0.0.1"})", true, kAppUpdateCurrent, "truth", "truth", "truth"},
      {"malformed", R"({"malformed":true})", true, kAppUpdateUnknown, "", "", ""},
      {"removed", R"({"remove":true})", false, kAppUpdateUnknown, "", "", ""},
      // Flags last one change only, while the offer (the version) stays until changed.
      {"restored", R"({"newVersion":"1.0.0.2"})", true, kAppUpdateOffered, "truth", "truth", "truth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json::Value facts = ChangeApp(ParseJson(c.change));
    ASSERT_FALSE(facts.isNull());
    EXPECT_EQ(facts["md5"], truth["md5"]) << "the answer always gives the served file's digests";
    EXPECT_EQ(facts["sha256"], truth["sha256"]);
    EXPECT_EQ(facts["signature"], truth["signature"]);
    std::string text;
    ASSERT_EQ(FetchDocument(&text), c.served);
    if (!c.served) continue;
    AppUpdateOffer offer;
    EXPECT_EQ(ReadAppVersionDocument(text, kProgramVersion, offer), c.verdict) << text;
    bool isJson = false;
    Json::Value document = ParseJson(text, &isJson);
    EXPECT_EQ(isJson, std::string(c.what) != "malformed") << text;
    if (!isJson) continue;
    const auto expected = [&](const char* which, const char* member, const std::string& wrong) -> Json::Value {
      const std::string how = which;
      if (how.empty()) return Json::Value();
      if (how == "truth") return truth[member];
      if (how == "upper") return Upper(truth[member].asString());
      return wrong;
    };
    EXPECT_EQ(document["MD5"], expected(c.md5, "md5", wrongMd5));
    EXPECT_EQ(document["SHA256"], expected(c.sha256, "sha256", wrongSha));
    EXPECT_EQ(document["Ed25519"], expected(c.signature, "signature", wrongSignature));
    if (c.verdict == kAppUpdateOffered) EXPECT_EQ(offer.signature, document["Ed25519"].asString());
  }
}

TEST_F(AppOfferTest, ANewNameOrFileReplacesTheServedInstaller) {
  const std::string package = PackageBytes(200003);
  const std::string packagePath = WriteFile("ravik_9.9.9.10_amd64.deb", package);
  struct Case {
    const char* what;
    Json::Value change;
    std::string name;      // served file name
    std::string expected;  // its bytes; empty: only the size is known
    size_t size;
  };
  Json::Value generated;
  generated["installName"] = "RavikSetup-9.9.9.10";
  generated["installerSize"] = 4097;
  Json::Value real;
  real["installerFile"] = packagePath;
  real["newVersion"] = "9.9.9.10";
  const Case cases[] = {
      {"generated bytes under a new name", generated, "RavikSetup-9.9.9.10.deb", "", 4097},
      {"a real file keeps the name", real, "RavikSetup-9.9.9.10.deb", package, package.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json::Value facts = ChangeApp(c.change);
    ASSERT_FALSE(facts.isNull());
    EXPECT_EQ(facts["name"].asString(), c.name);
    EXPECT_EQ(facts["size"].asUInt64(), c.size);
    std::string bytes;
    ASSERT_EQ(Download(c.name, &bytes), DownloadDone);
    EXPECT_EQ(bytes.size(), c.size);
    if (!c.expected.empty()) {
      EXPECT_TRUE(bytes == c.expected);
    }
    EXPECT_EQ(Sha256Of(bytes), facts["sha256"].asString());
    std::string text;
    ASSERT_TRUE(FetchDocument(&text));
    EXPECT_EQ(ParseJson(text)["SHA256"].asString(), facts["sha256"].asString());
  }
  // The file of the name no longer offered is gone, not left behind.
  std::string stale;
  EXPECT_EQ(Download("RavikSetup-9.9.9.9.deb", &stale), DownloadFailed);
}

TEST_F(AppOfferTest, ABadChangeIsRefusedAndChangesNothing) {
  std::string before;
  ASSERT_TRUE(FetchDocument(&before));
  const char* changes[] = {
      R"({"installerFile":"/no/such/ravik.deb"})",
      R"({"installerFile":"/tmp"})",
      R"({"installerFile":"/etc/hostname","installerSize":10})",
      R"({"installerSize":-1})",
      R"({"installName":"../x"})",
      R"({"newVersion":2})",
      R"({"malformed":"yes"})",
      R"({"newversion":"2.0.0.0"})",
  };
  for (const char* change : changes) {
    EXPECT_TRUE(Sim().Control("/control/cloud/app", ParseJson(change)).empty()) << change;
    std::string after;
    ASSERT_TRUE(FetchDocument(&after));
    EXPECT_EQ(after, before) << change;
  }
}

// A truncated download announces the whole file, sends a part and ends the
// connection; the client's download fails on it.
TEST_F(AppOfferTest, ATruncatedDownloadEndsShortOfItsLength) {
  const std::string name = "RavikSetup-9.9.9.9.deb";
  const struct Case {
    int64_t bytes;
    size_t sent;
  } cases[] = {{-1, 150000}, {1000, 1000}, {0, 0}, {999999, 299999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    AddFault("truncate", name, c.bytes);
    RawGet get(Sim().DownloadPort(), kInstallerPath + name);
    ASSERT_TRUE(get.Connected());
    EXPECT_TRUE(get.Read(SIZE_MAX)) << "the server ends the connection";
    EXPECT_EQ(get.ContentLength(), 300000);
    EXPECT_EQ(get.Body().size(), c.sent);
  }
  AddFault("truncate", name);
  std::string bytes;
  EXPECT_EQ(Download(name, &bytes), DownloadFailed);
}

TEST_F(AppOfferTest, AFlippedLastByteIsTheOnlyDifference) {
  const std::string name = "RavikSetup-9.9.9.9.deb";
  std::string good, flipped;
  ASSERT_EQ(Download(name, &good), DownloadDone);
  AddFault("flipLast", name);
  ASSERT_EQ(Download(name, &flipped), DownloadDone);
  ASSERT_EQ(flipped.size(), good.size());
  EXPECT_NE(flipped.back(), good.back());
  EXPECT_TRUE(flipped.compare(0, good.size() - 1, good, 0, good.size() - 1) == 0);
  std::string text;
  ASSERT_TRUE(FetchDocument(&text));
  EXPECT_NE(ParseJson(text)["SHA256"].asString(), Sha256Of(flipped));
}

// A stalled download sends its headers and a part, then nothing; a clear
// sends the rest, so the whole file still arrives.
TEST_F(AppOfferTest, AStalledDownloadWaitsForAClear) {
  const std::string name = "RavikSetup-9.9.9.9.deb";
  std::string whole;
  ASSERT_EQ(Download(name, &whole), DownloadDone);
  AddFault("stall", name, 120000);
  RawGet get(Sim().DownloadPort(), kInstallerPath + name);
  ASSERT_TRUE(get.Connected());
  EXPECT_FALSE(get.Read(120000));
  ASSERT_TRUE(get.HeadersDone());
  EXPECT_EQ(get.ContentLength(), 300000);
  EXPECT_EQ(get.Body().size(), 120000u);
  EXPECT_FALSE(get.Read(120001, 500)) << "nothing more before the clear";
  EXPECT_EQ(get.Body().size(), 120000u);

  ASSERT_FALSE(Sim().Control("/control/cloud/clear").empty());
  get.Read(300000);
  EXPECT_TRUE(get.Body() == whole);
}

// Offers set by the world file itself, each on a simulator of its own.
Json::Value SmallWorld(const Json::Value& app) {
  Json::Value world = OneAccountWorld("offer@ravik.test", "offer-1");
  world["app"] = app;
  return world;
}

class WorldOfferTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = TempFolder(); }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string folder_;
};

TEST_F(WorldOfferTest, ARealFileRelativeToTheWorldIsServedAsTheDeb) {
  const std::string package = PackageBytes(70001);
  std::ofstream(folder_ + "/ravik.deb", std::ios::binary) << package;
  Json::Value app;
  // SimProcess writes the world into its own folder under the same temporary
  // folder, so "../" reaches this test's folder from the world's.
  app["installerFile"] = "../" + std::filesystem::path(folder_).filename().string() + "/ravik.deb";
  app["installName"] = "RavikSetup-2.0.0.0";
  app["sha256"] = false;
  SimProcess sim(SmallWorld(app));
  ASSERT_TRUE(sim.Running()) << sim.Error();

  Json::Value facts = sim.ControlGet("/control/cloud/app");
  EXPECT_EQ(facts["size"].asUInt64(), package.size());
  EXPECT_EQ(facts["sha256"].asString(), Sha256Of(package));
  RawGet get(sim.DownloadPort(), std::string(kInstallerPath) + "RavikSetup-2.0.0.0.deb");
  ASSERT_TRUE(get.Connected());
  get.Read(package.size());
  EXPECT_TRUE(get.Body() == package);
  // "sha256": false leaves only the MD5 in the document.
  SetCloudSettings(SimSettings(sim));
  std::string text;
  HttpClient client;
  ASSERT_EQ(client.Request(UpdateDocumentUrl(kAppVersionPath), text), HttpOk);
  Json::Value document = ParseJson(text);
  EXPECT_EQ(document["MD5"].asString(), facts["md5"].asString());
  EXPECT_FALSE(document.isMember("SHA256")) << text;
  EXPECT_EQ(document["installName"].asString(), "RavikSetup-2.0.0.0");
}

TEST_F(WorldOfferTest, AMissingInstallerFileStopsTheStart) {
  Json::Value app;
  app["installerFile"] = folder_ + "/absent.deb";
  SimProcess sim(SmallWorld(app));
  EXPECT_FALSE(sim.Running());
  EXPECT_NE(sim.Error().find("absent.deb"), std::string::npos) << sim.Error();
}

// A download stalled at the simulator's end must not hold up its shutdown.
TEST_F(WorldOfferTest, AStalledDownloadDoesNotHoldUpTheEnd) {
  SimProcess sim(SmallWorld(Json::Value(Json::objectValue)));
  ASSERT_TRUE(sim.Running()) << sim.Error();
  Json::Value fault;
  fault["kind"] = "stall";
  fault["bytes"] = 1000;
  ASSERT_FALSE(sim.Control("/control/cloud/fault", fault).empty());
  RawGet get(sim.DownloadPort(), std::string(kInstallerPath) + "RavikSetup.deb");
  ASSERT_TRUE(get.Connected());
  get.Read(1000);
  ASSERT_EQ(get.Body().size(), 1000u);
  sim.Stop();
  EXPECT_TRUE(sim.EndedCleanly());
  EXPECT_TRUE(get.Read(SIZE_MAX)) << "the connection ends with the simulator";
}

}  // namespace
