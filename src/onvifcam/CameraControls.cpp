/*
 * Keeps one CameraControl per camera uid and replaces it when the device URL or credentials
 * change. A replaced or forgotten control is told to retire, which stops the camera if needed. It
 * is dropped from the map at once and then finishes on its own.
 */
#include "onvifcam/CameraControls.h"

namespace onvifcam {
namespace {
// Any change in URL, user name or password counts as a new camera, because the control's client
// was made for the old ones.
bool SameAddress(const CameraAddress& a, const CameraAddress& b) {
  return a.deviceUrl == b.deviceUrl && a.credentials.username == b.credentials.username &&
         a.credentials.password == b.credentials.password;
}
}  // namespace

CameraControls::~CameraControls() {
  // The controls are children and go with this object; a camera still
  // turning stops by its move's timeout.
  entries_.clear();
}

CameraControl* CameraControls::For(const std::string& uid, const CameraAddress& address) {
  // An empty URL means no controllable address, so any old control is retired and null is
  // returned.
  if (address.deviceUrl.empty()) {
    Forget(uid);
    return nullptr;
  }
  auto found = entries_.find(uid);
  if (found != entries_.end()) {
    if (SameAddress(found->second.address, address)) return found->second.control;
    // The old control is retired rather than deleted, so a camera it may be moving still gets its
    // Stop.
    found->second.control->RetireWhenIdle();
    entries_.erase(found);
  }
  auto* control = new CameraControl(address.deviceUrl, address.credentials, this);
  // Created with this as parent, so the remaining controls are deleted along with the container.
  entries_[uid] = {address, control};
  return control;
}

CameraControl* CameraControls::Find(const std::string& uid) const {
  auto found = entries_.find(uid);
  return found == entries_.end() ? nullptr : found->second.control;
}

void CameraControls::StopAll() {
  // Releases every held move; each control sends its Stop once nothing is in flight.
  for (auto& [uid, entry] : entries_) entry.control->StopMove();
}

void CameraControls::Forget(const std::string& uid) {
  auto found = entries_.find(uid);
  if (found == entries_.end()) return;
  found->second.control->RetireWhenIdle();
  entries_.erase(found);
}

}  // namespace onvifcam
