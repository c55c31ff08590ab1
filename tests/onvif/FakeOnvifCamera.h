#pragma once
// A small ONVIF camera on a loopback port for the client's tests: the
// device and media services, its own clock (hours off if asked), the signed
// header or HTTP digest checked with the test's own arithmetic, and the
// faults a real camera shows: slow, oversize.  It counts what it saw.
//
// Threads: the server runs on its own thread; the setters and counters may
// be used from the test's thread at any time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace onvif_test {

enum class CameraAuth { kUsernameToken, kDigestMd5, kDigestSha256 };

struct FakeCameraOptions {
  std::chrono::seconds clockOffset{0};  // camera minus real time
  std::string username = "admin";
  std::string password = "secret";
  CameraAuth auth = CameraAuth::kUsernameToken;
  size_t answerPadding = 0;                 // bytes added to every answer
  std::chrono::milliseconds answerDelay{0};  // before every answer
  int requestsPerNonce = 0;                  // digest: a fresh nonce after this many (0: never)
  int refusalStatus = 400;                   // HTTP status of a signed request's refusal (some send 200)
};

class FakeOnvifCamera {
 public:
  explicit FakeOnvifCamera(FakeCameraOptions options);
  ~FakeOnvifCamera();

  std::string DeviceUrl() const;
  std::string BaseUrl() const;
  // As a camera whose clock was reset while Ravik was signed in.
  void SetClockOffset(std::chrono::seconds offset) { offsetSeconds_ = offset.count(); }

  // The event service: motion states queued for the next pull, a reboot
  // that forgets every subscription, and what was asked of it.
  void PushMotion(bool motion);
  void Reboot();
  int subscriptions() const { return subscriptions_; }
  int renewals() const { return renewals_; }
  int pulls() const { return pulls_; }

  int timeRequests() const { return timeRequests_; }
  int refusedRequests() const { return refused_; }  // signed or digest requests refused
  int acceptedRequests() const { return accepted_; }

 private:
  struct Answer {
    int status = 200;
    std::string body;
    std::string challenge;  // WWW-Authenticate, with status 401
  };
  Answer Handle(const std::string& body, const std::string& authorization);
  bool TokenValid(const std::string& body) const;
  enum class DigestCheck { kValid, kStale, kInvalid };
  DigestCheck CheckDigest(const std::string& authorization);
  std::string Operation(const std::string& body) const;
  std::string Respond(const std::string& operation, const std::string& body) const;
  std::chrono::system_clock::time_point CameraNow() const;
  Answer HandleEvents(const std::string& operation, const std::string& body);

  FakeCameraOptions options_;
  std::atomic<long long> offsetSeconds_;
  std::atomic<int> timeRequests_{0};
  std::atomic<int> refused_{0};
  std::atomic<int> accepted_{0};
  std::atomic<int> subscriptions_{0};
  std::atomic<int> renewals_{0};
  std::atomic<int> pulls_{0};
  std::mutex eventsMutex_;
  std::condition_variable motionQueued_;
  std::vector<bool> pendingMotion_;
  int liveSince_ = 1;  // subscriptions numbered below this died with a reboot
  std::mutex nonceMutex_;
  std::string nonce_ = "bm9uY2UtMA";
  int nonceUses_ = 0;
  int nonceNumber_ = 0;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stopped_ = false;
};

}  // namespace onvif_test
