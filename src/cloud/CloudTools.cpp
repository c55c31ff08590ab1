/*
 * Owns the four cloud tools and the background threads built on them: at most one firmware refresh
 * thread, whose result replaces firmware_ under firmwareMutex_, and any number of
 * application-update check threads kept in checks_. The destructor joins the refresh thread and
 * then every check thread before resetting the tools, so no background thread outlives the tool it
 * uses.
 */
#include "cloud/CloudTools.h"
#include "util/ThreadSignalStack.h"

CloudTools::CloudTools()
    : accountTool(std::make_unique<CameraServerTool>()),
      firmwareVersionTool(std::make_unique<CameraServerTool>()),
      firmwareNotesTool(std::make_unique<CameraServerTool>()),
      updateTool(std::make_unique<CameraServerTool>()) {}

CloudTools::~CloudTools() {
  WaitFirmwareRefresh();
  {
    std::lock_guard<std::mutex> lock(checksMutex_);
    for (Check& check : checks_) check.thread.join();
    checks_.clear();
  }
  accountTool.reset();
  firmwareVersionTool.reset();
  firmwareNotesTool.reset();
  updateTool.reset();
}

FirmwareInfo CloudTools::Firmware() const {
  std::lock_guard<std::mutex> lock(firmwareMutex_);
  return firmware_;
}

void CloudTools::RefreshFirmware() {
  // The network fetch runs outside firmwareMutex_ and starts from a copy of the current values, so
  // Firmware() callers never wait on the network; only the assignment is locked.
  const FirmwareInfo fetched =
      FetchFirmwareInfo(firmwareVersionTool.get(), firmwareNotesTool.get(), Firmware());
  std::lock_guard<std::mutex> lock(firmwareMutex_);
  firmware_ = fetched;
}

void CloudTools::StartFirmwareRefresh() {
  std::lock_guard<std::mutex> lock(threadMutex_);
  // A second call first waits for the previous refresh, so refreshThread_ is never assigned while
  // still joinable, which would call std::terminate.
  if (refreshThread_.joinable()) refreshThread_.join();
  refreshThread_ = std::thread([this] {
    ThreadSignalStack signalStack;
    RefreshFirmware();
  });
}

void CloudTools::WaitFirmwareRefresh() {
  std::lock_guard<std::mutex> lock(threadMutex_);
  if (refreshThread_.joinable()) refreshThread_.join();
}

void CloudTools::StartAppUpdateCheck(AppUpdateDone done) {
  std::lock_guard<std::mutex> lock(checksMutex_);
  // Threads whose check has ended are only collected here, so the caller
  // never waits for a check that still runs.
  for (auto it = checks_.begin(); it != checks_.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = checks_.erase(it);
    } else {
      ++it;
    }
  }
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, done = std::move(done), finished] {
    ThreadSignalStack signalStack;
    AppUpdateOffer offer;
    const int result = CheckAppUpdate(updateTool.get(), offer);
    if (done) done(result, offer);
    *finished = true;
  });
  checks_.push_back({std::move(thread), std::move(finished)});
}
