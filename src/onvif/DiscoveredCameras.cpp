/*
 * Turns parsed discovery answers into one search's camera list. CameraFromEndpoint keeps video
 * transmitters only, picks a reachable device-service URL from the xaddrs and the sender's host
 * (SenderHost, ReachableDeviceUrl), and reads maker, model and name from the scopes.
 * DiscoveredCameraList::Apply adds, replaces or, on a Bye, removes entries. Entries are matched by
 * ReferenceKey, and the list holds at most kMaxDiscoveredCameras. The list's vector is the only
 * state.
 */
#include "onvif/DiscoveredCameras.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <cctype>

#include "onvif/Namespaces.h"

namespace onvif {
namespace {

constexpr std::string_view kScopePrefix = "onvif://www.onvif.org/";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // The size check comes first so that std::equal never reads past `text`. The unsigned char casts
  // keep tolower defined for bytes above 0x7F.
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string DecodeScopeValue(std::string_view value) {
  const QByteArray encoded(value.data(), static_cast<qsizetype>(value.size()));
  // "Front%20Door" becomes "Front Door". A decoded control character such as "%0A" is then
  // dropped, so a scope cannot put a line break into a name.
  std::string text = QUrl::fromPercentEncoding(encoded).toStdString();
  std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  return text;
}

// Endpoint references compare as the device writes them, except that a
// "urn:uuid:" reference is case-blind: the same uuid in upper case is the
// same device.
std::string ReferenceKey(std::string_view reference) {
  std::string key(reference);
  // "urn:uuid:ABC" and "URN:UUID:abc" give one key. Any other reference stays exactly as sent.
  if (StartsWithNoCase(key, "urn:uuid:")) {
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  return key;
}

// The sender as QUrl writes it as a host (so that it compares with the
// hosts of parsed addresses), or "" when it is no address.  An IPv4 address
// that came in mapped into IPv6 ("::ffff:10.0.0.5") reads as the IPv4 one;
// a link-local address keeps its interface ("fe80::1%eth0"), which a URL
// writes as "%25".
QString SenderHost(std::string_view senderAddress) {
  QString text = QString::fromUtf8(senderAddress.data(), static_cast<qsizetype>(senderAddress.size()));
  if (text.startsWith(QLatin1String("::ffff:"), Qt::CaseInsensitive) && text.contains(QLatin1Char('.'))) {
    text = text.mid(7);
  }
  // "fe80::1%eth0" becomes "fe80::1%25eth0". Text that already holds "%25" is left alone so it is
  // not encoded twice.
  if (text.contains(QLatin1Char('%')) && !text.contains(QLatin1String("%25"))) {
    text.replace(QLatin1Char('%'), QLatin1String("%25"));
  }
  QUrl url;
  // A host that StrictMode rejects leaves the URL invalid, giving "". A valid one comes back in
  // QUrl's own form, the same form as the parsed xaddrs' hosts.
  url.setHost(text, QUrl::StrictMode);
  return url.isValid() ? url.host() : QString();
}

}  // namespace

CameraScopes ReadCameraScopes(const std::vector<std::string>& scopes) {
  struct Field {
    std::string_view key;
    std::string CameraScopes::*target;
  };
  // Within each scope every field is checked, but a target that is already filled is skipped. So
  // the first scope naming a target wins: "mfr/A" then "manufacturer/B" gives maker "A".
  constexpr Field kFields[] = {{"mfr/", &CameraScopes::maker},
                               {"manufacturer/", &CameraScopes::maker},
                               {"hardware/", &CameraScopes::model},
                               {"model/", &CameraScopes::model},
                               {"name/", &CameraScopes::name}};
  CameraScopes result;
  for (const std::string& scope : scopes) {
    if (!StartsWithNoCase(scope, kScopePrefix)) continue;
    const std::string_view rest = std::string_view(scope).substr(kScopePrefix.size());
    for (const Field& field : kFields) {
      if (StartsWithNoCase(rest, field.key) && (result.*field.target).empty()) {
        result.*field.target = DecodeScopeValue(rest.substr(field.key.size()));
      }
    }
  }
  return result;
}

bool IsVideoTransmitter(const DiscoveredEndpoint& endpoint) {
  const QualifiedName transmitter{std::string(ns::kNetwork), "NetworkVideoTransmitter"};
  return std::find(endpoint.types.begin(), endpoint.types.end(), transmitter) != endpoint.types.end();
}

std::string ReachableDeviceUrl(const std::vector<std::string>& xaddrs, std::string_view senderAddress) {
  const QString sender = SenderHost(senderAddress);
  std::optional<QUrl> first;
  for (const std::string& xaddr : xaddrs) {
    QUrl url(QString::fromStdString(xaddr), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An xaddr that is invalid, not http(s), or has no host is skipped. It can neither match the
    // sender nor be the fallback.
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) continue;
    // A match returns the xaddr exactly as sent, not re-encoded.
    if (!sender.isEmpty() && url.host().compare(sender, Qt::CaseInsensitive) == 0) return xaddr;
    if (!first) first = url;
  }
  if (!first) return {};
  if (!sender.isEmpty()) first->setHost(sender);
  return first->toString(QUrl::FullyEncoded).toStdString();
}

std::optional<DiscoveredCamera> CameraFromEndpoint(const DiscoveredEndpoint& endpoint, std::string_view senderAddress) {
  if (!IsVideoTransmitter(endpoint)) return std::nullopt;
  std::string url = ReachableDeviceUrl(endpoint.xaddrs, senderAddress);
  if (url.empty()) return std::nullopt;
  CameraScopes scopes = ReadCameraScopes(endpoint.scopes);
  return DiscoveredCamera{endpoint.endpointReference, std::move(url),          std::string(senderAddress),
                          std::move(scopes.maker),    std::move(scopes.model), std::move(scopes.name)};
}

bool DiscoveredCameraList::Apply(const DiscoveryAnswer& answer, std::string_view senderAddress) {
  bool changed = false;
  for (const DiscoveredEndpoint& endpoint : answer.endpoints) {
    // A Bye removes by reference whatever its types. Other answers add only endpoints that
    // CameraFromEndpoint accepts.
    if (answer.kind == DiscoveryKind::kBye) {
      // Remove comes before `||` so it runs even when `changed` is already true.
      changed = Remove(endpoint.endpointReference) || changed;
    } else if (std::optional<DiscoveredCamera> camera = CameraFromEndpoint(endpoint, senderAddress)) {
      changed = Add(std::move(*camera)) || changed;
    }
  }
  return changed;
}

bool DiscoveredCameraList::Add(DiscoveredCamera camera) {
  const std::string key = ReferenceKey(camera.endpointReference);
  for (DiscoveredCamera& known : cameras_) {
    if (ReferenceKey(known.endpointReference) != key) continue;
    // The sender address is not compared. An entry whose other fields are unchanged keeps the
    // sender of its earlier answer.
    const bool same = known.deviceServiceUrl == camera.deviceServiceUrl && known.maker == camera.maker &&
                      known.model == camera.model && known.name == camera.name;
    if (!same) known = std::move(camera);
    return !same;
  }
  // The limit applies only to new devices. A known camera is still updated above even when the
  // list is full.
  if (cameras_.size() >= kMaxDiscoveredCameras) return false;
  cameras_.push_back(std::move(camera));
  return true;
}

bool DiscoveredCameraList::Remove(std::string_view endpointReference) {
  const std::string key = ReferenceKey(endpointReference);
  // erase_if returns the number removed, so true means at least one entry matched the key.
  return std::erase_if(cameras_, [&](const DiscoveredCamera& camera) {
           return ReferenceKey(camera.endpointReference) == key;
         }) > 0;
}

}  // namespace onvif
