// Sign-in, rename and the result delivery of CameraServerTool against the
// real simulator.
#include <gtest/gtest.h>

#include "CloudSim.h"
#include "cloud/CameraServerTool.h"
#include "cloud/DeviceEntries.h"
#include "util/Log.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Collects one callback's arguments so the test thread can compare them after the tool has
// answered. The default code 12345 matches none of the codes the tests expect, so a Reply that was
// never filled in fails every code check.
struct Reply {
  int code = 12345;
  std::string message;
  Json::Value reply;
  void* context = nullptr;
};

// Adapts an Outcome into the tool's callback type. The outcome is captured by reference, so it
// must outlive every call of the returned callback.
ApiCallback Into(Outcome<Reply>& outcome) {
  return [&outcome](int code, const std::string& message, const Json::Value& reply, void* context) {
    outcome.Set(Reply{code, message, reply, context});
  };
}

Json::Value Requests() { return Sim().ControlGet("/control/cloud/requests"); }

// Each form entry is a [key, value] pair, and only the keys are kept, in the order sent. For
// example, an email sign-in yields {"email", "pass"}, which lets tests check both the field names
// and their order.
std::vector<std::string> FormKeys(const Json::Value& request) {
  std::vector<std::string> keys;
  for (const Json::Value& pair : request["form"]) keys.push_back(pair[0].asString());
  return keys;
}

class CameraServerToolTest : public CloudSimTest {};

TEST_F(CameraServerToolTest, SignInResultsAndTheKeysTheyWentOutUnder) {
  struct Case {
    const char* account;
    const char* password;
    const char* firstKey;
    int code;
    const char* message;
  } cases[] = {
      {kEmailUser, kEmailPassword, "email", 0, ""},
      {kPhoneUser, kPhonePassword, "phone", 0, ""},
      {kEmailUser, "wrong-pass", "email", 204, "Wrong Account or Password"},
      {"nobody@ravik.test", "whatever", "email", 203, "Email is not registered"},
      {"13000000000", "whatever", "phone", 501, "Phone number is not registered!"},
      {"", "whatever", "phone", 101, "Parameter Error"},
  };
  CameraServerTool tool;
  for (const Case& c : cases) {
    // Empties the simulator's request log so that `seen` below holds only this case's sign-in.
    Sim().Control("/control/cloud/requests/clear");
    Outcome<Reply> outcome;
    // The marker's address goes out as the context and must come back unchanged in the reply,
    // which the check on r.context confirms.
    int marker = 0;
    tool.SignIn(&marker, c.account, c.password, Into(outcome));
    ASSERT_TRUE(outcome.Wait()) << c.account;
    Reply r = outcome.Get();
    EXPECT_EQ(r.code, c.code) << c.account;
    EXPECT_EQ(r.message, c.message) << c.account;
    EXPECT_EQ(r.context, &marker);
    Json::Value seen = Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["path"].asString(), "/cameraServer2/v2/userLogin.api");
    // The first key follows the kind of account: "email" for the email user and "phone" for
    // digits. The empty account in the last case also goes out under "phone".
    EXPECT_EQ(FormKeys(seen[0]), (std::vector<std::string>{c.firstKey, "pass"})) << c.account;
  }
}

TEST_F(CameraServerToolTest, SignInReplyYieldsTheAccountsCameras) {
  CameraServerTool tool;
  Outcome<Reply> outcome;
  tool.SignIn(nullptr, kEmailUser, kEmailPassword, Into(outcome));
  ASSERT_TRUE(outcome.Wait());
  std::vector<DeviceEntry> entries = AcceptedDeviceEntries(outcome.Get().reply, EntryCheck::ListedModel);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].uid, "RVKT-000001-AAA");
  EXPECT_EQ(entries[0].modelCode, "080");
  EXPECT_EQ(entries[0].owner, 1);
  EXPECT_EQ(entries[1].deviceName, "Garden");
  EXPECT_EQ(entries[1].owner, 0);

  // A camera list edited on the service shows up at the next sign-in.
  Json::Value edit;
  edit["user"] = kEmailUser;
  // An empty array replaces the account's camera list, so the next sign-in must accept no entries.
  edit["cameras"] = Json::Value(Json::arrayValue);
  ASSERT_FALSE(Sim().Control("/control/cloud/cameras", edit).empty());
  Outcome<Reply> again;
  tool.SignIn(nullptr, kEmailUser, kEmailPassword, Into(again));
  ASSERT_TRUE(again.Wait());
  EXPECT_EQ(again.Get().code, 0);
  EXPECT_TRUE(AcceptedDeviceEntries(again.Get().reply, EntryCheck::ListedModel).empty());
}

TEST_F(CameraServerToolTest, RenameAlwaysSendsTheAccountAsEmail) {
  CameraServerTool tool;
  Outcome<Reply> outcome;
  // The phone account is used on purpose. The form checks below show it still goes out under the
  // "email" key, with its own text as the value.
  tool.RenameCamera(nullptr, kPhoneUser, kPhonePassword, "RVKT-000003-CCC", "Tool Shed", Into(outcome));
  ASSERT_TRUE(outcome.Wait());
  EXPECT_EQ(outcome.Get().code, 0);
  Json::Value seen = Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["path"].asString(), "/cameraServer2/v2/updatename.api");
  EXPECT_EQ(FormKeys(seen[0]), (std::vector<std::string>{"email", "pass", "uid", "deviceName"}));
  EXPECT_EQ(seen[0]["form"][0][1].asString(), kPhoneUser);
  EXPECT_EQ(seen[0]["form"][3][1].asString(), "Tool Shed");
}

TEST_F(CameraServerToolTest, FailuresMapToTheirCodes) {
  struct Case {
    const char* what;
    Json::Value fault;
    int code;
    const char* message;
  };
  // Builds a fault on the sign-in path. The body defaults to empty and is set only for the cases
  // that send a 200 with a given text.
  auto fault = [](const char* kind, const char* body = "") {
    Json::Value f;
    f["path"] = "/cameraServer2/v2/userLogin.api";
    f["kind"] = kind;
    f["status"] = 500;
    f["body"] = body;
    return f;
  };
  // A stalled reply maps to 100 "System Exception", while every other fault maps to -1 "Network
  // Anomaly". A ret that is missing, fractional, text or too large for a 32-bit int (3e9) counts
  // as a malformed reply, not as a server code.
  Case cases[] = {
      {"status 500", fault("status"), -1, "Network Anomaly"},
      {"stalled reply", fault("stall"), 100, "System Exception"},
      {"200 that is not JSON", fault("body", "<html>busy</html>"), -1, "Network Anomaly"},
      {"200 with JSON but no ret", fault("body", "{\"arr\":[]}"), -1, "Network Anomaly"},
      {"ret as a fraction", fault("body", "{\"ret\":204.0}"), -1, "Network Anomaly"},
      {"ret out of range", fault("body", "{\"ret\":3e9,\"arr\":[]}"), -1, "Network Anomaly"},
      {"ret as text", fault("body", "{\"ret\":\"x\",\"arr\":[{\"uid\":\"U\",\"devicePass\":\"p\",\"deviceType\":8}]}"),
       -1, "Network Anomaly"},
  };
  CameraServerTool tool;
  for (const Case& c : cases) {
    // Clears between cases so an earlier fault cannot affect this sign-in.
    Sim().Control("/control/cloud/clear");
    Sim().Control("/control/cloud/fault", c.fault);
    Outcome<Reply> outcome;
    tool.SignIn(nullptr, kEmailUser, kEmailPassword, Into(outcome));
    ASSERT_TRUE(outcome.Wait()) << c.what;
    EXPECT_EQ(outcome.Get().code, c.code) << c.what;
    EXPECT_EQ(outcome.Get().message, c.message) << c.what;
    // Even a body whose arr holds a camera entry ("ret as text") must yield no devices once the
    // reply is judged bad.
    EXPECT_TRUE(AcceptedDeviceEntries(outcome.Get().reply, EntryCheck::ListedModel).empty()) << c.what;
  }

  Sim().Control("/control/cloud/clear");
  Json::Value forced;
  forced["endpoint"] = "userLogin.api";
  forced["ret"] = 305;
  // A well-formed ret that is not zero passes through as the code, together with its message.
  Sim().Control("/control/cloud/reply-code", forced);
  Outcome<Reply> outcome;
  tool.SignIn(nullptr, kEmailUser, kEmailPassword, Into(outcome));
  ASSERT_TRUE(outcome.Wait());
  EXPECT_EQ(outcome.Get().code, 305);
  EXPECT_EQ(outcome.Get().message, "You are not the owner of the camera");
}

TEST_F(CameraServerToolTest, RefusedConnectionIsNetworkAnomaly) {
  CloudSettings settings = SimSettings();
  // Points the account port at a loopback port nothing listens on, so the connection is refused.
  settings.accountPort = UnusedLoopbackPort();
  SetCloudSettings(settings);
  CameraServerTool tool;
  Outcome<Reply> outcome;
  tool.SignIn(nullptr, kEmailUser, kEmailPassword, Into(outcome));
  ASSERT_TRUE(outcome.Wait());
  EXPECT_EQ(outcome.Get().code, -1);
  EXPECT_EQ(outcome.Get().message, "Network Anomaly");
}

TEST_F(CameraServerToolTest, AnUntrustedServerIsReportedAsSuch) {
  struct Case {
    const char* what;
    bool expired;
    bool foreignName;
  } cases[] = {{"expired certificate", true, false}, {"certificate for another name", false, true}};
  std::mutex logMutex;
  std::vector<std::string> log;
  // Log lines can arrive from the tool's thread, so the vector is guarded by a mutex.
  SetLogSink([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex);
    log.push_back(line);
  });
  CameraServerTool tool;
  for (const Case& c : cases) {
    Json::Value cert;
    cert["expired"] = c.expired;
    cert["foreignName"] = c.foreignName;
    Sim().Control("/control/cloud/certificate", cert);
    Outcome<Reply> outcome;
    tool.SignIn(nullptr, kEmailUser, kEmailPassword, Into(outcome));
    ASSERT_TRUE(outcome.Wait()) << c.what;
    EXPECT_EQ(outcome.Get().code, kCloudUnverifiedServer) << c.what;
    EXPECT_EQ(outcome.Get().message, "The server's identity could not be verified.") << c.what;
  }
  // The sink is removed before the log is read, so no later line can race with the count below.
  SetLogSink(nullptr);
  // libcurl's own reason is in the log, once per refusal.
  int reasons = 0;
  // Expects one matching libcurl reason per refused case, which gives 2 for the two cases.
  for (const std::string& line : log) reasons += line.find("dwError = 60: SSL") != std::string::npos;
  EXPECT_EQ(reasons, 2) << ::testing::PrintToString(log);
}

// Requests queue on the tool's own thread: the caller never waits for an
// earlier one, and the replies come in the order asked.
TEST_F(CameraServerToolTest, RequestsQueueWithoutWaitingForTheOneInFlight) {
  Json::Value stall;
  stall["path"] = "/cameraServer2/v2/userLogin.api";
  stall["kind"] = "stall";
  // With count 1, only the first sign-in is held, so the queued sign-in and rename can complete
  // once it is released.
  stall["count"] = 1;
  Sim().Control("/control/cloud/fault", stall);
  CloudSettings settings = SimSettings();
  settings.stallTimeoutSeconds = 600;  // only the test's clear ends the held reply
  SetCloudSettings(settings);

  CameraServerTool tool;
  std::mutex orderMutex;
  std::vector<int> order;
  Outcome<Reply> first, second, rename;
  // Wraps an outcome so that each callback first records its index under the mutex; the order
  // vector then shows the sequence of delivery. The outcome is captured through a pointer taken
  // from a reference that stays valid for the whole test.
  auto noting = [&orderMutex, &order](int index, Outcome<Reply>& outcome) {
    Outcome<Reply>* target = &outcome;
    return [&orderMutex, &order, index, target](int code, const std::string& message, const Json::Value& reply,
                                                 void* context) {
      {
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(index);
      }
      target->Set(Reply{code, message, reply, context});
    };
  };
  tool.SignIn(nullptr, kEmailUser, kEmailPassword, noting(1, first));
  // Waits until the server has the first request, so the next two calls queue behind a request
  // that is really in flight.
  ASSERT_TRUE(WaitForCloudRequests(1));  // the first is held by the server now
  tool.SignIn(nullptr, kPhoneUser, kPhonePassword, noting(2, second));
  tool.RenameCamera(nullptr, kPhoneUser, kPhonePassword, "RVKT-000003-CCC", "Shed", noting(3, rename));
  // All three calls returned while the first request is still held.
  EXPECT_TRUE(tool.SignInRunning());
  EXPECT_TRUE(tool.RenameRunning());
  // Wait(0) returns at once, confirming the first reply has not arrived while the others were
  // queued.
  EXPECT_FALSE(first.Wait(0));

  // Releases the held reply. The remaining requests then run one after another on the tool's
  // thread.
  Sim().Control("/control/cloud/clear");
  ASSERT_TRUE(first.Wait());
  ASSERT_TRUE(second.Wait());
  ASSERT_TRUE(rename.Wait());
  EXPECT_EQ(second.Get().code, 0);
  EXPECT_EQ(rename.Get().code, 0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Destroying a tool aborts the request in flight and reports every queued
// one as failed before it returns; nothing waits for the server.
TEST_F(CameraServerToolTest, DestroyingAToolAbortsAndReportsEveryRequest) {
  Json::Value stall;
  stall["path"] = "/cameraServer2/v2/userLogin.api";
  stall["kind"] = "stall";
  // The stall and stall timeout are set here, and the request timeout is raised to 600 seconds, so
  // nothing but destroying the tool can end the held request during the test.
  Sim().Control("/control/cloud/fault", stall);
  CloudSettings settings = SimSettings();
  settings.stallTimeoutSeconds = 600;
  settings.requestTimeoutSeconds = 600;
  SetCloudSettings(settings);
  Outcome<Reply> running, queued;
  {
    CameraServerTool tool;
    tool.SignIn(nullptr, kEmailUser, kEmailPassword, Into(running));
    ASSERT_TRUE(WaitForCloudRequests(1));
    tool.SignIn(nullptr, kEmailUser, kEmailPassword, Into(queued));
  }
  // Wait(0) shows that both results were already delivered by the time the destructor returned.
  ASSERT_TRUE(running.Wait(0));
  ASSERT_TRUE(queued.Wait(0));
  EXPECT_EQ(running.Get().code, -1);
  EXPECT_EQ(queued.Get().code, -1);
  // Only the in-flight request reached the server; the queued one was reported as failed without
  // being sent.
  EXPECT_EQ(Requests().size(), 1u);  // the queued one never went out
}

TEST_F(CameraServerToolTest, FetchTextReadsDocumentsByPostAndLeavesTextOnFailure) {
  CameraServerTool tool;
  Json::Value doc;
  doc["path"] = "/cameraServer2/update/test/hello.txt";
  // Non-ASCII bytes check that the text comes back byte for byte.
  doc["text"] = "hello \xE4\xBD\xA0\xE5\xA5\xBD";
  Sim().Control("/control/cloud/document", doc);
  std::string text;
  // FetchText returns 1 when the document is read and 0 when it is not.
  EXPECT_EQ(tool.FetchText(UpdateDocumentUrl("/cameraServer2/update/test/hello.txt"), text), 1);
  EXPECT_EQ(text, doc["text"].asString());
  EXPECT_EQ(Sim().ControlGet("/control/cloud/requests")[0]["method"].asString(), "POST");

  std::string kept = "kept";
  // On failure the caller's string keeps its earlier contents rather than being cleared.
  EXPECT_EQ(tool.FetchText(UpdateDocumentUrl("/cameraServer2/update/test/missing.txt"), kept), 0);
  EXPECT_EQ(kept, "kept");
}

}  // namespace
