#pragma once
// One simulated camera: its configuration, the state its links share
// (stream quality, status, reachability, network shaping), what it received
// (IOCtrl commands, talk-back sound) and its live sessions.
// Thread-safe: every member function may be called from any thread.
// Lock order: SimCamera::lock_ before a session's lock, never the reverse
// (sessions call into the camera without holding their own lock).
#include <json/json.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SimCameraConfig.h"
#include "SimCameraIdentity.h"
#include "SimToneMeter.h"
#include "SimVideoLoop.h"
#include "link/LinkMessages.h"

#include "commands/SimCommandHandler.h"

class SimCameraSession;

struct SimShaping {
  int kbps = 0;     // 0: no bandwidth cap
  int delayMs = 0;  // extra one-way delay of everything the camera sends
};

class SimCamera {
 public:
  SimCamera(SimCameraConfig config, std::shared_ptr<const SimVideoLoop> hd,
            std::shared_ptr<const SimVideoLoop> sd);
  ~SimCamera();

  const SimCameraConfig& Config() const { return config_; }
  std::shared_ptr<const SimVideoLoop> Loop(int quality) const { return quality ? hd_ : sd_; }
  const std::vector<uint8_t>& ToneMu() const { return toneMu_; }  // one second, loops seamlessly

  // The TLS identity the camera shows (SimCameraIdentity.h); `folder` is the
  // simulator's state folder, where a replaced identity is kept too.
  void SetIdentity(std::shared_ptr<const SimCameraIdentity> identity, std::string folder);
  std::shared_ptr<const SimCameraIdentity> Identity() const;
  // A fresh key and certificate, as after a factory reset (for the tests of
  // a changed identity).  False with *why when it could not be made or kept.
  bool ReplaceIdentity(std::string* why);
  // A plain camera speaks the link without TLS (for the tests and the
  // benchmark's comparison): it answers a TLS client as an old camera would.
  void SetPlain(bool plain) { plain_ = plain; }
  bool Plain() const { return plain_; }
  // How the camera signs a client in, for the tests of peers that must be
  // refused: honestly; as an impostor that accepts any proof and answers with
  // a proof made without the password; or as a camera of link version 2,
  // which agrees to no protocol version in the TLS handshake.
  enum class SignIn { Honest, Impostor, Version2 };
  void SetSignIn(SignIn mode) { signIn_ = mode; }
  SignIn SignInMode() const { return signIn_; }
  // What reached the camera: finished TLS handshakes, Hello messages, and
  // TLS links that ended without a single frame from the client.
  void CountHandshake() { handshakes_.fetch_add(1); }
  void CountHello() { hellos_.fetch_add(1); }
  void CountTlsLinkWithoutFrames() { silentTlsLinks_.fetch_add(1); }

  bool Reachable() const;
  // A request that named this camera reached the link server (a resolve or
  // a sign-in), reachable or not: what a client's retries cost the server.
  void CountLinkRequest() { linkRequests_.fetch_add(1); }
  // Drops every link and keeps the camera unreachable for `ms` (0: reachable again).
  void MakeUnreachable(int ms);
  // Closes every link; `silent` keeps the sockets open but stops all traffic,
  // as a camera whose network vanished would.
  void DropLinks(bool silent);

  // False when the camera is full (maxSessions) or unreachable.
  bool AddSession(SimCameraSession* session);
  void RemoveSession(SimCameraSession* session);

  int Quality() const;
  void SetQuality(int quality);
  LinkStatus Status() const;
  void SetStatus(const LinkStatus& status);
  SimShaping Shaping() const;
  void SetShaping(const SimShaping& shaping);

  // Restarts the camera now, as after taking new firmware: the links drop,
  // it is unreachable for `forMs` (negative: for good) and comes back with
  // the firmware the upgrade brought.
  void Restart(int forMs);

  // Records the command and asks the command handler (if built in) for
  // answers.  An upgrade the camera took schedules its restart.
  std::vector<SimIoAnswer> HandleIoCtrl(uint32_t type, const uint8_t* data, size_t size,
                                        SimCameraActions* actions);
  void StartTalk();
  void StopTalk();
  void AddTalkAudio(const int16_t* samples, size_t count);
  SimToneStats TalkStats() const;
  void ResetTalk();

  // The command handler, for the control routes (it guards itself).
  SimCommandHandler& Commander() { return *handler_; }

  Json::Value Describe() const;
  Json::Value Commands() const;
  void ClearCommands();

 private:
  struct ReceivedCommand {
    int64_t atMs;
    uint32_t type;
    std::vector<uint8_t> payload;
  };

  const SimCameraConfig config_;
  const std::shared_ptr<const SimVideoLoop> hd_, sd_;
  std::vector<uint8_t> toneMu_;  // immutable after construction

  std::atomic<uint64_t> linkRequests_{0};
  std::atomic<uint64_t> handshakes_{0}, hellos_{0}, silentTlsLinks_{0};
  std::atomic<bool> plain_{false};
  std::atomic<SignIn> signIn_{SignIn::Honest};

  mutable std::mutex lock_;  // guards everything below
  std::set<SimCameraSession*> sessions_;
  std::shared_ptr<const SimCameraIdentity> identity_;
  std::string identityFolder_;
  int64_t unreachableUntilMs_ = 0;
  bool online_;
  int quality_;
  LinkStatus status_;
  SimShaping shaping_;
  std::deque<ReceivedCommand> commands_;
  SimToneMeter talk_;
  bool talking_ = false;
  uint64_t talkSessions_ = 0;
  std::unique_ptr<SimCommandHandler> handler_;

  // The restart an upgrade scheduled, run by a thread of its own (started
  // with the first one) so that it happens whether or not a link is open.
  void RestartLoop();
  std::condition_variable restartWake_;
  bool closing_ = false;
  int64_t restartAtMs_ = -1;  // -1: none scheduled
  int restartForMs_ = 0;
  std::thread restartThread_;
};
