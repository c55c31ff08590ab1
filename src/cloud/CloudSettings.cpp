/*
 * Keeps one process-wide CloudSettings record behind a mutex and builds the service URLs from it.
 * Each URL builder works on its own copy from GetCloudSettings, so a concurrent SetCloudSettings
 * never gives a URL that mixes an old host with a new port.
 */
#include "cloud/CloudSettings.h"

#include <mutex>

namespace {
std::mutex g_mutex;  // guards g_settings
CloudSettings g_settings;

// Example: host "::1" with port 8443 gives "[::1]:8443", while "localhost" with 8443 gives
// "localhost:8443".
std::string HostPort(const std::string& host, int port) {
  // A literal IPv6 address needs brackets inside a URL.
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + std::to_string(port);
  return host + ":" + std::to_string(port);
}
}  // namespace

void SetCloudSettings(const CloudSettings& settings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings = settings;
}

CloudSettings GetCloudSettings() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_settings;
}

std::string CloudApiBase() {
  CloudSettings s = GetCloudSettings();
  return "https://" + HostPort(s.accountHost, s.accountPort) + "/cameraServer2/v2/";
}

std::string UpdateDocumentUrl(const std::string& path) {
  CloudSettings s = GetCloudSettings();
  return "https://" + HostPort(s.accountHost, s.accountPort) + path;
}

std::string SecondModelDocumentUrl(const std::string& path) {
  CloudSettings s = GetCloudSettings();
  return "https://" + HostPort(s.secondModelHost, s.secondModelPort) + path;
}

std::string InstallerBase() {
  CloudSettings s = GetCloudSettings();
  return "http://" + HostPort(s.installerHost, s.installerPort) + "/cameraServer2/update/upgrade/pc/";
}
