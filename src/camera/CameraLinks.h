#pragma once
// The camera layer's side of ICameraLinks: attach, detach and the poll from
// CameraConnection, the pending commands from the command channel.
//
// Threads: as ICameraLinks.  Holds no state of its own besides the channel
// pointer, which outlives it.
#include "camera/CameraPane.h"

class CommandChannel;

class CameraLinks : public ICameraLinks {
 public:
  explicit CameraLinks(CommandChannel* commands) : commands_(commands) {}

  void Attach(ICameraPane& pane, CMyCamera& camera, bool keep) override;
  void Detach(ICameraPane& pane, bool keep) override;
  void RunReconnectPoll(const std::function<bool()>& keepRunning) override;
  void SweepPendingCommands() override;
  void DropPendingCommands(CMyCamera& camera) override;
  void ClearPendingCommands() override;

 private:
  CommandChannel* const commands_;  // null: no pending commands are kept
};
