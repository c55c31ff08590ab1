#include "cloud/CloudTools.h"

CloudTools::CloudTools()
    : accountTool(std::make_unique<CameraServerTool>()),
      firmwareVersionTool(std::make_unique<CameraServerTool>()),
      firmwareNotesTool(std::make_unique<CameraServerTool>()),
      updateTool(std::make_unique<CameraServerTool>()) {}

CloudTools::~CloudTools() {
  WaitFirmwareRefresh();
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
  const FirmwareInfo fetched =
      FetchFirmwareInfo(firmwareVersionTool.get(), firmwareNotesTool.get(), Firmware());
  std::lock_guard<std::mutex> lock(firmwareMutex_);
  firmware_ = fetched;
}

void CloudTools::StartFirmwareRefresh() {
  std::lock_guard<std::mutex> lock(threadMutex_);
  if (refreshThread_.joinable()) refreshThread_.join();
  refreshThread_ = std::thread([this] { RefreshFirmware(); });
}

void CloudTools::WaitFirmwareRefresh() {
  std::lock_guard<std::mutex> lock(threadMutex_);
  if (refreshThread_.joinable()) refreshThread_.join();
}
