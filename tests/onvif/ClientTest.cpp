// The network client against a small camera on loopback: sign-in on a
// camera's own clock, the wrong password told from a drifting clock, HTTP
// digest, the bounds on an answer, and the sequence that learns the streams.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

#include "FakeOnvifCamera.h"
#include "onvif/DeviceProbe.h"
#include "onvif/DeviceRequests.h"
#include "onvif/OnvifClient.h"
#include "support/QtCoreTestEnvironment.h"
#include "support/QtWaitUntil.h"

namespace {

using namespace std::chrono_literals;
using onvif::CallError;
using onvif::CallResult;
using onvif_test::CameraAuth;
using onvif_test::FakeCameraOptions;
using onvif_test::FakeOnvifCamera;

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtCoreTestEnvironment("onvif_client_tests"));

// Waits for the answer by running the event loop. If the wait gives up, the failed EXPECT records
// it, and the test still gets a result: one with kUnreachable, so its own checks fail with
// something to print instead of reading an empty optional.
CallResult CallAndWait(onvif::OnvifClient& client, const onvif::SoapRequest& request) {
  std::optional<CallResult> result;
  client.Call(request, [&](CallResult answer) { result = std::move(answer); });
  EXPECT_TRUE(WaitUntilWithEvents([&] { return result.has_value(); }));
  CallResult missing;
  missing.error = CallError::kUnreachable;
  return result.value_or(missing);
}

// The success tests rely on this default password being accepted by the fake camera; the refusal
// tests pass any other string, such as "wrong" or "nope".
onvif::Credentials Admin(std::string password = "secret") { return {"admin", std::move(password)}; }

// Each case has a fresh camera. Exactly one time request and no refusal means the client asks the
// camera's time before signing and then signs on that clock. It does not sign on its own clock and
// wait to be refused.
TEST(OnvifClient, SignsInOnTheFirstTryWhateverTheCameraClock) {
  struct Case {
    const char* what;
    std::chrono::seconds offset;
    CameraAuth auth;
  };
  const Case cases[] = {
      {"clock right", 0s, CameraAuth::kUsernameToken},
      {"clock 5 hours ahead", 5h, CameraAuth::kUsernameToken},
      {"clock 3 days behind", -72h, CameraAuth::kUsernameToken},
      {"digest MD5, clock off", 2h, CameraAuth::kDigestMd5},
      {"digest SHA-256", 0s, CameraAuth::kDigestSha256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the offset and the auth scheme change between cases; every other option keeps the fake
    // camera's default.
    FakeOnvifCamera camera({.clockOffset = c.offset, .auth = c.auth});
    onvif::OnvifClient client(camera.DeviceUrl(), Admin());
    const CallResult result = CallAndWait(client, onvif::GetDeviceInformationRequest());
    ASSERT_TRUE(result.ok()) << onvif::DescribeCall(result);
    EXPECT_TRUE(onvif::ParseDeviceInformation(result.body).ok());
    EXPECT_EQ(camera.timeRequests(), 1);
    EXPECT_EQ(camera.refusedRequests(), 0);
    // The learnt offset must match the camera's within 3 s. For the "5 hours ahead" case,
    // clock().Offset() should come out near 5h, which leaves room for the round trip and for
    // whole-second timestamps.
    EXPECT_LT(std::chrono::abs(client.clock().Offset() - c.offset), 3s);
    // The next request is signed at once, without asking the time again.
    ASSERT_TRUE(CallAndWait(client, onvif::GetDeviceInformationRequest()).ok());
    EXPECT_EQ(camera.timeRequests(), 1);
  }
}

// Runs for each of the three auth schemes on a camera 3 h off. The first refusal is taken as a
// possible clock error: the time is asked again and the request is retried. Only the second
// refusal is reported as kWrongPassword.
TEST(OnvifClient, WrongPasswordIsItsOwnResultAfterOneClockRefresh) {
  for (const CameraAuth auth : {CameraAuth::kUsernameToken, CameraAuth::kDigestMd5, CameraAuth::kDigestSha256}) {
    // The enum is cast to int so that the trace prints the scheme as a number.
    SCOPED_TRACE(static_cast<int>(auth));
    FakeOnvifCamera camera({.clockOffset = 3h, .auth = auth});
    onvif::OnvifClient client(camera.DeviceUrl(), Admin("wrong"));
    const CallResult result = CallAndWait(client, onvif::GetDeviceInformationRequest());
    EXPECT_EQ(result.error, CallError::kWrongPassword) << onvif::DescribeCall(result);
    EXPECT_EQ(camera.timeRequests(), 2) << "the time is asked again once before the password is called wrong";
    EXPECT_EQ(camera.acceptedRequests(), 0);
    // The password here is the word "wrong", so this also forbids that lowercase word anywhere in
    // the description of a kWrongPassword result.
    EXPECT_EQ(onvif::DescribeCall(result).find("wrong"), std::string::npos) << "no password in the description";
  }
}

// Some cameras refuse with a fault in an HTTP 200 answer: a clock hours off
// is still followed, and a wrong password still told apart, never taken for
// an answer to read.
TEST(OnvifClient, RefusalInAnOkAnswerIsStillARefusal) {
  {
    // The first call learns the clock. Moving the camera 6 h afterwards makes the next signed
    // request be refused once, inside a 200 answer. The client must see that refusal, ask the time
    // a second time and succeed on the retry.
    FakeOnvifCamera camera({.clockOffset = 0s, .refusalStatus = 200});
    onvif::OnvifClient client(camera.DeviceUrl(), Admin());
    ASSERT_TRUE(CallAndWait(client, onvif::GetDeviceInformationRequest()).ok());
    camera.SetClockOffset(6h);
    const CallResult result = CallAndWait(client, onvif::GetDeviceInformationRequest());
    ASSERT_TRUE(result.ok()) << onvif::DescribeCall(result);
    EXPECT_EQ(camera.refusedRequests(), 1);
    EXPECT_EQ(camera.timeRequests(), 2);
  }
  // With the default options and a bad password, the 200-status refusal must still end as
  // kWrongPassword, and its fault body must not be handed back as an answer.
  FakeOnvifCamera camera({.refusalStatus = 200});
  onvif::OnvifClient client(camera.DeviceUrl(), Admin("wrong"));
  const CallResult result = CallAndWait(client, onvif::GetDeviceInformationRequest());
  EXPECT_EQ(result.error, CallError::kWrongPassword) << onvif::DescribeCall(result);
  EXPECT_TRUE(result.body.empty());
}

TEST(OnvifClient, DigestNonceThatGoesStaleIsRenewedWithoutARefusal) {
  // Each nonce is good for only two requests. Five calls therefore outlast at least two nonces,
  // and every renewal must go through without a counted refusal or a new time request.
  FakeOnvifCamera camera({.auth = CameraAuth::kDigestMd5, .requestsPerNonce = 2});
  onvif::OnvifClient client(camera.DeviceUrl(), Admin());
  for (int i = 0; i < 5; ++i) {
    const CallResult result = CallAndWait(client, onvif::GetDeviceInformationRequest());
    ASSERT_TRUE(result.ok()) << i << ": " << onvif::DescribeCall(result);
  }
  EXPECT_EQ(camera.refusedRequests(), 0);
  EXPECT_EQ(camera.acceptedRequests(), 5);
  EXPECT_EQ(camera.timeRequests(), 1) << "a stale nonce is no reason to doubt the clock";
}

TEST(OnvifClient, ClockResetWhileSignedInIsFollowed) {
  FakeOnvifCamera camera({.clockOffset = 0s});
  onvif::OnvifClient client(camera.DeviceUrl(), Admin());
  ASSERT_TRUE(CallAndWait(client, onvif::GetDeviceInformationRequest()).ok());
  // This is ten 365-day years back, with leap days ignored. The case is one refusal, one fresh
  // time request, then success.
  camera.SetClockOffset(-(24h * 365 * 10));  // back to the factory's date
  const CallResult result = CallAndWait(client, onvif::GetDeviceInformationRequest());
  ASSERT_TRUE(result.ok()) << onvif::DescribeCall(result);
  EXPECT_EQ(camera.refusedRequests(), 1);
  EXPECT_EQ(camera.timeRequests(), 2);
}

// One 700 ms timeout covers all three cases. The two padding cases show where the answer size
// limit lies: 2 MiB is refused as kTooLarge, while 1 MiB less 4 KiB still passes, with room for
// the rest of the envelope.
TEST(OnvifClient, TransportFailures) {
  struct Case {
    const char* what;
    FakeCameraOptions options;
    CallError expected;
  };
  const Case cases[] = {
      {"answer over 1 MiB", {.answerPadding = 2 * 1024 * 1024}, CallError::kTooLarge},
      {"answer just under 1 MiB", {.answerPadding = 1024 * 1024 - 4096}, CallError::kNone},
      {"slow answer", {.answerDelay = 3s}, CallError::kTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeOnvifCamera camera(c.options);
    onvif::OnvifClient client(camera.DeviceUrl(), Admin());
    client.SetTimeout(700ms);
    const auto started = std::chrono::steady_clock::now();
    const CallResult result = CallAndWait(client, onvif::GetDeviceInformationRequest());
    EXPECT_EQ(result.error, c.expected) << onvif::DescribeCall(result);
    // The slow answer takes 3 s. Finishing under 2.9 s proves the client gave up on its own
    // timeout and did not wait for the late answer.
    if (c.expected == CallError::kTimedOut) {
      EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms);
    }
  }
}

// A camera that closes the connection in the middle of a 200 answer: the
// part that came is not taken for the whole answer.
TEST(OnvifClient, AnAnswerCutShortIsNoAnswer) {
  // This is a raw TCP server on a port the system picks, not the fake camera, so the test controls
  // exactly which bytes come back.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&server, &QTcpServer::newConnection, [&server] {
    QTcpSocket* socket = server.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
      // The server answers only once a full SOAP envelope has arrived, so the client's request has
      // been sent before the connection breaks.
      if (!socket->readAll().contains("</s:Envelope>")) return;
      // The header promises 5000 bytes, but only a short prefix of an envelope follows before the
      // socket closes.
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nContent-Length: 5000\r\n\r\n"
                    "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\">");
      socket->disconnectFromHost();
    });
  });
  onvif::OnvifClient client("http://127.0.0.1:" + std::to_string(server.serverPort()) + "/onvif/device_service",
                            onvif::Credentials{});
  const CallResult result = CallAndWait(client, onvif::GetDeviceInformationRequest());
  // A truncated 200 answer must count as unreachable and must leave the body empty. It must not be
  // read as a short answer.
  EXPECT_EQ(result.error, CallError::kUnreachable) << onvif::DescribeCall(result);
  EXPECT_TRUE(result.body.empty());
}

TEST(OnvifClient, NobodyListening) {
  std::string url;
  {
    // The camera is destroyed at the end of this block, so the saved URL names a port on which
    // nothing listens any more.
    FakeOnvifCamera gone({});
    url = gone.DeviceUrl();
  }
  onvif::OnvifClient client(url, Admin());
  EXPECT_EQ(CallAndWait(client, onvif::GetDeviceInformationRequest()).error, CallError::kUnreachable);
}

TEST(OnvifClient, DeletedClientNeverCallsBack) {
  // The 300 ms answer delay keeps the call open long enough for the client to be deleted while it
  // is still waiting.
  FakeOnvifCamera camera({.answerDelay = 300ms});
  bool called = false;
  auto client = std::make_unique<onvif::OnvifClient>(camera.DeviceUrl(), Admin());
  client->Call(onvif::GetDeviceInformationRequest(), [&](CallResult) { called = true; });
  // One time request shows that the deleted client's call actually reached the camera before
  // reset() destroys it.
  ASSERT_TRUE(WaitUntilWithEvents([&] { return camera.timeRequests() == 1; }));
  client.reset();
  // Another client's answer comes after the first one's would have: by then
  // the deleted client would have called back.
  onvif::OnvifClient later(camera.DeviceUrl(), Admin());
  EXPECT_TRUE(CallAndWait(later, onvif::GetDeviceInformationRequest()).ok());
  EXPECT_FALSE(called);
}

// A camera 2 h behind, using SHA-256 digest, checks the whole probe in one run. The probe must
// sign in, read the device information, services, profiles, both stream URIs and the snapshot URI,
// and report the learnt offset, all with no refusal.
TEST(DeviceProbe, LearnsEverythingToAddTheCamera) {
  FakeOnvifCamera camera({.clockOffset = -2h, .auth = CameraAuth::kDigestSha256});
  onvif::OnvifClient client(camera.DeviceUrl(), Admin());
  onvif::DeviceProbe probe(client);
  std::optional<onvif::DeviceProbeResult> result;
  probe.Start([&](onvif::DeviceProbeResult answer) { result = std::move(answer); });
  ASSERT_TRUE(WaitUntilWithEvents([&] { return result.has_value(); }));
  ASSERT_TRUE(result->ok()) << result->failure;
  EXPECT_EQ(result->information.manufacturer, "Loopback");
  EXPECT_EQ(result->information.model, "LB-1");
  EXPECT_EQ(result->information.firmwareVersion, "1.2.3");
  EXPECT_EQ(result->services.media, camera.BaseUrl() + "/onvif/media");
  ASSERT_EQ(result->profiles.size(), 2u);
  // streams.main is an index into profiles, not a token, so it is cast to size_t to pick the
  // profile.
  EXPECT_EQ(result->profiles[static_cast<size_t>(result->streams.main)].token, "main");
  EXPECT_EQ(result->mainStreamUri, "rtsp://127.0.0.1:8554/main");
  EXPECT_EQ(result->subStreamUri, "rtsp://127.0.0.1:8554/sub");
  EXPECT_EQ(result->snapshotUri, camera.BaseUrl() + "/snapshot/main.jpg");
  // The -2h is converted to system_clock's duration so that it can be subtracted from the probe's
  // offset; the tolerance is again 3 s.
  EXPECT_LT(std::chrono::abs(result->clockOffset - std::chrono::duration_cast<std::chrono::system_clock::duration>(-2h)),
            3s);
  EXPECT_EQ(camera.refusedRequests(), 0);
}

// A bad password must stop the probe with kWrongPassword at its first call, so the camera accepts
// no request at all.
TEST(DeviceProbe, WrongPasswordEndsItAtTheFirstStep) {
  FakeOnvifCamera camera({});
  onvif::OnvifClient client(camera.DeviceUrl(), Admin("nope"));
  onvif::DeviceProbe probe(client);
  std::optional<onvif::DeviceProbeResult> result;
  probe.Start([&](onvif::DeviceProbeResult answer) { result = std::move(answer); });
  ASSERT_TRUE(WaitUntilWithEvents([&] { return result.has_value(); }));
  EXPECT_EQ(result->error, CallError::kWrongPassword);
  EXPECT_EQ(camera.acceptedRequests(), 0);
}

}  // namespace
