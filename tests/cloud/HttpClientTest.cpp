// HttpClient::Request against the real simulator: form encoding, status and
// transport outcomes, certificate checks.
#include <gtest/gtest.h>

#include "CloudSim.h"
#include "cloud/HttpClient.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The fault routes below are matched against kLoginPath, while requests go to LoginUrl(), so both
// must name the same login route or the faults never apply.
const char kLoginPath[] = "/cameraServer2/v2/userLogin.api";

std::string LoginUrl() { return CloudApiBase() + "userLogin.api"; }

// Builds the body posted to /control/cloud/fault: the route and the fault kind. Callers add fields
// for that kind, such as status, body or delayMs, before posting it.
Json::Value Fault(const std::string& path, const std::string& kind) {
  Json::Value f;
  f["path"] = path;
  f["kind"] = kind;
  return f;
}

// Returns the newest entry of the simulator's request log. If the log is empty or not an array, it
// returns a null Json::Value, so the checks on its fields fail instead of indexing past the end.
Json::Value LastRequest() {
  Json::Value list = Sim().ControlGet("/control/cloud/requests");
  return list.isArray() && !list.empty() ? list[list.size() - 1] : Json::Value();
}

class HttpClientTest : public CloudSimTest {};

TEST(HttpClientForm, EncodesEveryByteOutsideTheUnreservedSet) {
  struct Case {
    std::string value;
    std::string encoded;
  } cases[] = {
      {"plain-Text_1.2~", "plain-Text_1.2~"},
      {"a b", "a%20b"},
      {"x&y=z+w", "x%26y%3Dz%2Bw"},
      {"p\xC3\xA4%", "p%C3%A4%25"},
      {"", ""},
  };
  // Each case uses a fresh client so parameters from earlier cases do not pile up. The expected
  // texts show that letters, digits and - _ . ~ pass through. Every other byte becomes %XX in
  // uppercase hex, including '%' itself and each byte of multibyte text, and an empty value still
  // yields "k=".
  for (const Case& c : cases) {
    HttpClient client;
    client.AddParameter("k", c.value);
    EXPECT_EQ(client.Form(), "k=" + c.encoded) << c.value;
  }
  // Two parameters join with '&' in the order they were added. Close() then drops them, leaving an
  // empty form.
  HttpClient client;
  client.AddParameter("email", "a@b.cd");
  client.AddParameter("pass", "1");
  EXPECT_EQ(client.Form(), "email=a%40b.cd&pass=1");
  client.Close();
  EXPECT_EQ(client.Form(), "");
}

TEST(HttpClientForm, AgentCarriesA38CharacterToken) {
  const std::string& agent = HttpClient::AgentString();
  const std::string head = "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Trident/4.0; ";
  ASSERT_EQ(agent.rfind(head, 0), 0u);
  // The token runs from the end of the fixed prefix up to the next ';'. If no ';' follows, find
  // returns npos and substr takes the rest of the string, so the size check still fails cleanly.
  std::string token = agent.substr(head.size(), agent.find(';', head.size()) - head.size());
  EXPECT_EQ(token.size(), 38u);
  EXPECT_EQ(token.find(' '), std::string::npos);
}

TEST_F(HttpClientTest, PasswordWithSeparatorsAndNonAsciiReachesTheServerUnchanged) {
  const std::string password = "a&b=c+d e \xE5\xAF\x86\xC3\xA4";  // "密ä"
  Json::Value account;
  account["user"] = "odd@ravik.test";
  account["password"] = password;
  // The account is registered first with the exact password bytes. The login can only answer ret 0
  // if the server decodes the form back to those bytes.
  ASSERT_FALSE(Sim().Control("/control/cloud/account", account).empty());

  HttpClient client;
  client.AddParameter("email", "odd@ravik.test");
  client.AddParameter("pass", password);
  std::string body;
  ASSERT_EQ(client.Request(LoginUrl(), body), 1);
  EXPECT_NE(body.find("\"ret\":0"), std::string::npos) << body;
  EXPECT_EQ(client.Form(), "");  // a finished request leaves no form behind

  // form holds the decoded name/value pairs the simulator received; [1][1] is the value of the
  // second pair, pass, which is compared byte for byte.
  Json::Value seen = LastRequest();
  ASSERT_EQ(seen["form"].size(), 2u);
  EXPECT_EQ(seen["form"][1][1].asString(), password);
  EXPECT_EQ(seen["acceptLanguage"].asString(), "zh-cn");
  EXPECT_EQ(seen["contentType"].asString(), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen["userAgent"].asString(), HttpClient::AgentString());
}

TEST_F(HttpClientTest, EmptyReplyBodyIsSuccessWithEmptyText) {
  Json::Value fault = Fault(kLoginPath, "body");
  fault["body"] = "";
  Sim().Control("/control/cloud/fault", fault);
  HttpClient client;
  std::string body = "untouched";
  // An empty reply still counts as success and overwrites the caller's text with "", so callers
  // cannot treat an empty body as a failure.
  EXPECT_EQ(client.Request(LoginUrl(), body), 1);
  EXPECT_EQ(body, "");
}

TEST_F(HttpClientTest, TransportOutcomes) {
  struct Case {
    const char* what;
    const char* faultKind;
    int status;
    int expected;
  } cases[] = {
      {"status 500", "status", 500, 0},
      {"status 404", "status", 404, 0},
      {"connection dropped after the headers", "drop", 0, 0},
      {"stalled reply", "stall", 0, -1},
  };
  for (const Case& c : cases) {
    // Each case starts from /control/cloud/clear so the previous case's fault is not left on the
    // route.
    Sim().Control("/control/cloud/clear");
    Json::Value fault = Fault(kLoginPath, c.faultKind);
    // Only the "status" kind uses this field; the other kinds are sent status 0.
    fault["status"] = c.status;
    Sim().Control("/control/cloud/fault", fault);
    HttpClient client;
    std::string body = "untouched";
    EXPECT_EQ(client.Request(LoginUrl(), body), c.expected) << c.what;
    // Whatever the failure, the caller's text keeps its prior contents.
    EXPECT_EQ(body, "untouched") << c.what;
  }
}

TEST_F(HttpClientTest, RefusedConnectionAndForeignSchemeGiveZero) {
  HttpClient client;
  std::string body = "untouched";
  // UnusedLoopbackPort gives a port that was bound once and then released, so the connection is
  // refused. The ftp URL has a scheme the client does not handle, and both return 0.
  EXPECT_EQ(client.Request("https://localhost:" + std::to_string(UnusedLoopbackPort()) + "/x", body), 0);
  EXPECT_EQ(client.Request("ftp://localhost/x", body), 0);
  EXPECT_EQ(body, "untouched");
}

TEST_F(HttpClientTest, CertificateIsVerifiedAgainstTheConfiguredAuthority) {
  struct Case {
    const char* what;
    bool trustSimCa;
    bool expired;
    bool foreignName;
    const char* host;
    int expected;
  } cases[] = {
      {"trusted CA", true, false, false, "localhost", 1},
      {"trusted CA, address in the certificate", true, false, false, "127.0.0.1", 1},
      {"system store only", false, false, false, "localhost", HttpUnverifiedPeer},
      {"expired certificate", true, true, false, "localhost", HttpUnverifiedPeer},
      {"certificate for another host name", true, false, true, "localhost", HttpUnverifiedPeer},
  };
  for (const Case& c : cases) {
    Json::Value cert;
    cert["expired"] = c.expired;
    cert["foreignName"] = c.foreignName;
    // The simulator issues a certificate for each case with the requested flaws before the client
    // connects.
    ASSERT_FALSE(Sim().Control("/control/cloud/certificate", cert).empty());
    CloudSettings settings = SimSettings();
    settings.accountHost = c.host;
    // Clearing caFile leaves only the system store, which does not hold the simulator's authority,
    // so the peer cannot be verified.
    if (!c.trustSimCa) settings.caFile.clear();
    // Settings are applied before the client is built and the request is sent.
    SetCloudSettings(settings);
    HttpClient client;
    client.AddParameter("email", kEmailUser);
    client.AddParameter("pass", kEmailPassword);
    std::string body;
    EXPECT_EQ(client.Request(LoginUrl(), body), c.expected) << c.what;
  }
}

// What a hostile or broken server sends is bounded: the body by size, a
// trickle by the request's total time.
TEST_F(HttpClientTest, RepliesAreBoundedInSizeAndTime) {
  struct Case {
    const char* what;
    Json::Value fault;
    int expected;
  };
  // Makes a "body" fault whose reply is size bytes of 'x'.
  auto body = [](size_t size) {
    Json::Value f = Fault(kLoginPath, "body");
    f["body"] = std::string(size, 'x');
    return f;
  };
  Json::Value trickle = Fault(kLoginPath, "trickle");
  trickle["delayMs"] = 300;  // faster than the stall check, endless
  // Exactly kMaxReplyBytes is delivered whole; one byte more fails with the caller's text
  // untouched. The endless trickle is cut off by the 5-second request limit.
  const Case cases[] = {
      {"body of exactly the limit", body(HttpClient::kMaxReplyBytes), HttpOk},
      {"body one byte over the limit", body(HttpClient::kMaxReplyBytes + 1), HttpFailed},
      {"endless trickle", trickle, HttpTimedOut},
  };
  for (const Case& c : cases) {
    Sim().Control("/control/cloud/clear");
    Sim().Control("/control/cloud/fault", c.fault);
    CloudSettings settings = SimSettings();
    // This keeps the trickle case to about five seconds instead of the default request limit.
    settings.requestTimeoutSeconds = 5;
    SetCloudSettings(settings);
    HttpClient client;
    std::string reply = "untouched";
    EXPECT_EQ(client.Request(LoginUrl(), reply), c.expected) << c.what;
    if (c.expected == HttpOk) EXPECT_EQ(reply.size(), HttpClient::kMaxReplyBytes) << c.what;
    else EXPECT_EQ(reply, "untouched") << c.what;
  }
}

// The abort flag ends a request the server holds, well before any of the
// client's own limits would.
TEST_F(HttpClientTest, AbortFlagEndsAHeldRequest) {
  Sim().Control("/control/cloud/fault", Fault(kLoginPath, "stall"));
  CloudSettings settings = SimSettings();
  // Both limits are set far beyond the test's run time, so only the abort flag can end the stalled
  // request.
  settings.stallTimeoutSeconds = 600;
  settings.requestTimeoutSeconds = 600;
  SetCloudSettings(settings);
  std::atomic<bool> abort{false};
  HttpClient client;
  client.SetAbortFlag(&abort);
  // The raiser waits until the simulator has logged the request, so the flag is raised while the
  // server is holding the reply, not before the request is sent.
  std::thread raiser([&] {
    EXPECT_TRUE(WaitForCloudRequests(1)) << "the request never reached the server";  // held there now
    abort = true;
  });
  std::string reply = "untouched";
  // An aborted request reports HttpFailed, not HttpTimedOut.
  EXPECT_EQ(client.Request(LoginUrl(), reply), HttpFailed);
  // Joining before the last check lets the raiser's own expectation finish, and joining is
  // required before the std::thread is destroyed.
  raiser.join();
  EXPECT_EQ(reply, "untouched");
}

}  // namespace
