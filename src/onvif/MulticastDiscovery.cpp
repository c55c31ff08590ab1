// Placeholder until the multicast search lands: it ends after its window
// with no camera found.
#include "onvif/MulticastDiscovery.h"

#include <QTimer>

namespace onvif {

struct MulticastDiscovery::Search {};

MulticastDiscovery::MulticastDiscovery(QObject* parent) : QObject(parent) {}
MulticastDiscovery::~MulticastDiscovery() = default;

void MulticastDiscovery::SetOnChange(std::function<void(const std::vector<DiscoveredCamera>&)> onChange) {
  onChange_ = std::move(onChange);
}

void MulticastDiscovery::Start(std::chrono::milliseconds window, std::function<void(DiscoveryResult)> done,
                               const std::string& /*interfaceName*/) {
  QTimer::singleShot(window, this, [done = std::move(done)] { done(DiscoveryResult{}); });
}

}  // namespace onvif
