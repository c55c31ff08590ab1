#include "home/AddedCameras.h"

#include <QUrl>

namespace {

// The host of an address in lower case ("" when it has none); IPv6 without brackets.
QString HostOf(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  return parsed.isValid() ? parsed.host().toLower() : QString();
}

}  // namespace

bool IsAlreadyAdded(const onvif::DiscoveredCamera& found, const AddedCameras& added) {
  // One host is one camera here: a device service address a camera reports
  // may differ from the stored one in port or path form, never in host.
  const QString host = HostOf(found.deviceServiceUrl);
  if (host.isEmpty()) return false;
  for (const auto* urls : {&added.deviceUrls, &added.streamUrls})
    for (const std::string& url : *urls)
      if (HostOf(url) == host) return true;
  return false;
}

std::string DeviceUrlForStream(const std::string& deviceUrl, const std::string& mainUrl) {
  const QString host = HostOf(deviceUrl);
  return !host.isEmpty() && host == HostOf(mainUrl) ? deviceUrl : std::string();
}
