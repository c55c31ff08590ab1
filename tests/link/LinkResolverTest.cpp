// Name lookups of the link: a stop never waits for the resolver, lookups of
// one host are shared, their number is bounded, numeric addresses and the
// system's own resolver still work.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "link/LinkClient.h"
#include "link/LinkResolver.h"
#include "link/LinkSocket.h"
#include "support/WaitUntil.h"

namespace {

// A resolver that hangs until released, as one waiting for an unanswering
// name server does; released lookups answer 127.0.0.1:answerPort.  Its state
// is shared with the lookup threads, which may run past the test.
class HangingResolver {
  struct State {
    std::mutex mutex;
    std::condition_variable entered, released;
    int calls = 0;
    bool open = false;
    uint16_t answerPort = 9;
  };

 public:
  HangingResolver() : state_(std::make_shared<State>()) {
    SetLinkLookupForTests([state = state_](const std::string&, uint16_t,
                                           std::vector<LinkAddress>* out, std::string*) {
      std::unique_lock<std::mutex> lock(state->mutex);
      ++state->calls;
      state->entered.notify_all();
      state->released.wait(lock, [&] { return state->open; });
      sockaddr_in v4{};
      v4.sin_family = AF_INET;
      v4.sin_port = htons(state->answerPort);
      v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      LinkAddress a;
      a.family = AF_INET;
      a.socktype = SOCK_STREAM;
      std::memcpy(&a.addr, &v4, sizeof v4);
      a.length = sizeof v4;
      out->push_back(a);
      return true;
    });
  }
  // The next test starts with no lookup in flight.
  ~HangingResolver() {
    Release();
    EXPECT_TRUE(WaitUntil([] { return LinkLookupsInFlight() == 0; })) << "a lookup never ended";
    SetLinkLookupForTests(nullptr);
  }
  // Whether n lookups reached the resolver (a connect that looks names up
  // by itself never gets here).
  bool WaitCalls(int n) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->entered.wait_for(lock, std::chrono::seconds(60),
                                    [&] { return state_->calls >= n; });
  }
  int Calls() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->calls;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->open = true;
    state_->released.notify_all();
  }
  void Answer(uint16_t port) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->answerPort = port;
  }

 private:
  std::shared_ptr<State> state_;
};

// Long enough never to be reached on a loaded machine; only a hang reaches it.
constexpr auto kHang = std::chrono::seconds(60);

TEST(LinkResolver, AStopEndsAConnectWhoseLookupHangs) {
  HangingResolver resolver;
  LinkClient client;
  auto connect = std::async(std::launch::async, [&] {
    return client.Connect("link.camera.test:8600", "CAM-HD", "pw");
  });
  ASSERT_TRUE(resolver.WaitCalls(1));
  client.Abort();
  ASSERT_EQ(connect.wait_for(kHang), std::future_status::ready) << "the stop waited for the resolver";
  EXPECT_EQ(connect.get(), LinkConnectResult::Failed);
  EXPECT_EQ(resolver.Calls(), 1);

  // The same name again joins the lookup still running instead of starting one.
  LinkWaker idle;
  std::vector<LinkAddress> found;
  LinkTcpError error = LinkTcpError::None;
  std::string why;
  EXPECT_FALSE(ResolveLinkHost("link.camera.test", 8600, LinkNowMs() + 50, idle, &found, &error, &why));
  EXPECT_EQ(error, LinkTcpError::TimedOut) << why;
  EXPECT_EQ(resolver.Calls(), 1);
}

TEST(LinkResolver, ConnectByNameReachesTheAnsweredAddress) {
  uint16_t port = 0;
  std::string why;
  const int listening = ListenLinkTcp("127.0.0.1", 0, &port, &why);
  ASSERT_GE(listening, 0) << why;
  HangingResolver resolver;
  resolver.Answer(port);
  resolver.Release();
  LinkWaker idle;
  LinkTcpError error = LinkTcpError::Failed;
  const int fd = ConnectLinkTcp("cams.example.test", port, 5000, idle, &error, &why);
  EXPECT_GE(fd, 0) << why;
  EXPECT_EQ(error, LinkTcpError::None);
  if (fd >= 0) close(fd);
  close(listening);
}

TEST(LinkResolver, LookupsInFlightAreBounded) {
  HangingResolver resolver;
  LinkWaker idle;
  std::vector<LinkAddress> found;
  LinkTcpError error = LinkTcpError::None;
  std::string why;
  for (int i = 0; i < kMaxLinkLookups; ++i) {
    const std::string host = "host" + std::to_string(i) + ".test";
    EXPECT_FALSE(ResolveLinkHost(host, 1, LinkNowMs(), idle, &found, &error, &why));
  }
  ASSERT_TRUE(resolver.WaitCalls(kMaxLinkLookups));
  EXPECT_FALSE(ResolveLinkHost("one-more.test", 1, LinkNowMs() + 10000, idle, &found, &error, &why));
  EXPECT_EQ(error, LinkTcpError::Failed);
  EXPECT_NE(why.find("too many"), std::string::npos) << why;
  EXPECT_EQ(resolver.Calls(), kMaxLinkLookups);
}

TEST(LinkResolver, NumericAddressesAndTheSystemResolver) {
  uint16_t port = 0;
  std::string why;
  const int listening = ListenLinkTcp("127.0.0.1", 0, &port, &why);
  ASSERT_GE(listening, 0) << why;
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    LinkWaker idle;
    std::vector<LinkAddress> found;
    LinkTcpError error = LinkTcpError::Failed;
    ASSERT_TRUE(ResolveLinkHost(host, port, LinkNowMs() + 20000, idle, &found, &error, &why)) << why;
    EXPECT_FALSE(found.empty());
    const int fd = ConnectLinkTcp(host, port, 5000, idle, &error, &why);
    EXPECT_GE(fd, 0) << why;
    if (fd >= 0) close(fd);
  }
  // An IPv6 literal needs no resolver either, even with none that works.
  HangingResolver hanging;
  LinkWaker idle;
  std::vector<LinkAddress> found;
  LinkTcpError error = LinkTcpError::Failed;
  EXPECT_TRUE(ResolveLinkHost("::1", port, LinkNowMs(), idle, &found, &error, &why));
  EXPECT_EQ(hanging.Calls(), 0);
  close(listening);
}

}  // namespace
