#pragma once
// The cloud's four clients, one per kind of traffic (accountTool: sign-in,
// list, rename; firmwareVersionTool and firmwareNotesTool: the camera
// firmware documents; updateTool: the application update), and the camera
// firmware facts the two firmware clients fetch after every sign-in.  The
// application owns one and hands it down with its services.
//
// Threads: the tools are created and destroyed on the user-interface thread;
// each tool's own header says what may call it.  Firmware() from any thread
// (a consistent copy).  StartFirmwareRefresh from any thread; the refresh
// runs on a thread of its own, which the destructor waits for, so it never
// uses a tool being destroyed.  StartAppUpdateCheck likewise from any
// thread; each check runs on a thread of its own, and the destructor waits
// for those still running.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "cloud/AppUpdate.h"
#include "cloud/CameraServerTool.h"
#include "cloud/FirmwareInfo.h"

class CloudTools {
 public:
  // Creates the four tools in the order named above.
  CloudTools();
  // Waits for a firmware refresh, then destroys the tools in the same order.
  ~CloudTools();
  CloudTools(const CloudTools&) = delete;
  CloudTools& operator=(const CloudTools&) = delete;

  std::unique_ptr<CameraServerTool> accountTool;
  std::unique_ptr<CameraServerTool> firmwareVersionTool;
  std::unique_ptr<CameraServerTool> firmwareNotesTool;
  std::unique_ptr<CameraServerTool> updateTool;

  // The newest firmware and release notes known; survive sign-out, and a
  // failed refresh keeps them.
  FirmwareInfo Firmware() const;
  // Fetches them on the calling thread (see FetchFirmwareInfo).
  void RefreshFirmware();
  // Runs RefreshFirmware on the refresh thread and returns at once; a
  // refresh still running is waited for first.
  void StartFirmwareRefresh();
  void WaitFirmwareRefresh();

  // Runs CheckAppUpdate with updateTool on a thread of its own and hands its
  // result to done on that thread; returns at once.  Nothing stops a second
  // check while one runs.
  using AppUpdateDone = std::function<void(int result, const AppUpdateOffer& offer)>;
  void StartAppUpdateCheck(AppUpdateDone done);

 private:
  struct Check {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  mutable std::mutex firmwareMutex_;  // guards firmware_
  FirmwareInfo firmware_;
  std::mutex threadMutex_;  // guards refreshThread_
  std::thread refreshThread_;
  std::mutex checksMutex_;  // guards checks_
  std::list<Check> checks_;
};
