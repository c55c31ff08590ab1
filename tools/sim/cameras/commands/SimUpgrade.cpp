/*
 * Simulates a camera firmware upgrade as a state machine (Idle, Downloading, Installing). Step and
 * Server requests share the same state and start time, so an upgrade begun by either one is timed
 * by one clock. Either call may fill *reboot, and Restarted() returns the machine to Idle.
 */
#include "SimUpgrade.h"

#include "camera/IoCtrlAnswers.h"

SimUpgradeBehaviour SimUpgrade::FromJson(const Json::Value& up) {
  SimUpgradeBehaviour b;
  // A non-object yields the defaults, and each missing member keeps its default because get()
  // falls back to it.
  if (!up.isObject()) return b;
  b.failStatus = up.get("failStatus", b.failStatus).asInt();
  b.serverFails = up.get("serverFails", b.serverFails).asBool();
  b.silent = up.get("silent", b.silent).asBool();
  b.noReturn = up.get("noReturn", b.noReturn).asBool();
  b.durationMs = up.get("durationMs", b.durationMs).asInt();
  b.installMs = up.get("installMs", b.installMs).asInt();
  b.rebootMs = up.get("rebootMs", b.rebootMs).asInt();
  return b;
}

SimReboot SimUpgrade::RebootAfter(int afterMs) const {
  return SimReboot{afterMs < 0 ? 0 : afterMs, behaviour_.noReturn ? -1 : behaviour_.rebootMs};
}

std::optional<int32_t> SimUpgrade::Step(int32_t step, int64_t nowMs, std::optional<SimReboot>* reboot) {
  // Silence outranks a failure status, and a failure also drops a running upgrade back to Idle.
  if (behaviour_.silent) return std::nullopt;
  if (behaviour_.failStatus != 0) {
    state_ = State::Idle;
    return behaviour_.failStatus;
  }
  switch (state_) {
    case State::Idle:
      state_ = State::Downloading;
      startedMs_ = nowMs;
      return '0';
    case State::Installing:
      return std::nullopt;  // busy writing its flash: no word
    case State::Downloading:
      break;
  }
  const int64_t elapsed = nowMs - startedMs_;
  const int64_t d = behaviour_.durationMs;
  if (step == 2 && elapsed >= d) {
    state_ = State::Installing;
    *reboot = RebootAfter(behaviour_.installMs);
    return kUpgradeStepTaken;
  }
  // Progress is a share of durationMs: with 8000, elapsed 3000 gives '1' (30000 < 32000), 4000
  // gives '2' and 5000 gives '3'; past 8000, any step but 2 keeps getting '3'.
  if (elapsed * 10 < d * 4) return '1';
  if (elapsed * 10 < d * 6) return '2';
  return '3';
}

std::optional<uint8_t> SimUpgrade::Server(int64_t nowMs, std::optional<SimReboot>* reboot) {
  if (behaviour_.silent) return std::nullopt;
  if (behaviour_.serverFails || behaviour_.failStatus != 0) return UpgradeFailed;
  if (state_ != State::Idle) return UpgradeInProgress;
  // Server mode schedules the restart after download plus install, which is 8000 + 3000 = 11000 ms
  // with the defaults.
  state_ = State::Downloading;
  startedMs_ = nowMs;
  *reboot = RebootAfter(behaviour_.durationMs + behaviour_.installMs);
  return UpgradeAccepted;
}
