#pragma once
// How a simulated camera takes new firmware, timed like a real one.
//
// Step mode (UpgradeStepReq): the first request starts the download ('0');
// while it runs the camera reports '1' (downloading), '2' (checking) and '3'
// (writing).  Once the download time has passed, a request with step 2 is
// answered '4' (taken): the camera then installs in silence, restarts (its
// links drop and it is unreachable for the reboot time) and comes back with
// the new firmware.  Server mode (UpgradeFromServerReq): the first request is
// answered 0 (accepted; the camera fetches the firmware itself), later ones
// 2 (in progress) until it restarts the same way.
//
// Faults: a failure status (every step request answers it, every server
// request answers 1), silence (upgrade requests get no answer), and a camera
// that never comes back from its restart.
//
// Threads: none of its own; the command handler's mutex guards it.
#include <json/json.h>

#include <cstdint>
#include <optional>

struct SimUpgradeBehaviour {
  int failStatus = 0;
  bool serverFails = false;
  bool silent = false;
  bool noReturn = false;
  int durationMs = 8000;  // download and checks
  int installMs = 3000;   // silent installation before the restart
  int rebootMs = 5000;    // unreachable while restarting
};

// The restart a request set off: after `afterMs`, unreachable for `forMs`
// (negative: never back).
struct SimReboot {
  int afterMs = 0;
  int forMs = 0;
};

class SimUpgrade {
 public:
  // Reads the world's "upgrade" object (absent members keep the defaults).
  static SimUpgradeBehaviour FromJson(const Json::Value& upgrade);
  // Changes the members the control endpoint names (see CameraControlRoutes).
  void SetBehaviour(const SimUpgradeBehaviour& behaviour) { behaviour_ = behaviour; }
  const SimUpgradeBehaviour& Behaviour() const { return behaviour_; }

  // The status to answer (nothing: no answer).  *reboot is set when this
  // request makes the camera restart.
  std::optional<int32_t> Step(int32_t step, int64_t nowMs, std::optional<SimReboot>* reboot);
  // The result byte to answer (nothing: no answer).
  std::optional<uint8_t> Server(int64_t nowMs, std::optional<SimReboot>* reboot);
  // The restart has happened: the next upgrade starts afresh.
  void Restarted() { state_ = State::Idle; }
  bool Running() const { return state_ != State::Idle; }

 private:
  enum class State { Idle, Downloading, Installing };
  SimReboot RebootAfter(int afterMs) const;

  SimUpgradeBehaviour behaviour_;
  State state_ = State::Idle;
  int64_t startedMs_ = 0;
};
