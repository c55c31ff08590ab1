#pragma once
// Every ONVIF camera's controls, by the camera's uid: made at first use and
// kept, so a camera's clock offset and learnt profile outlive the pane or
// menu that asked.  A camera whose address or sign-in changed gets a new
// control; the old one stops its camera first (CameraControl::RetireWhenIdle).
//
// Threads: the user-interface thread.  Windows keep a QPointer to it: it
// goes with the main window, before the window's children.
#include <QObject>
#include <map>
#include <string>

#include "onvifcam/CameraControl.h"

namespace onvifcam {

struct CameraAddress {
  std::string deviceUrl;  // "" for a camera that is not ONVIF
  onvif::Credentials credentials;
};

class CameraControls : public QObject {
 public:
  explicit CameraControls(QObject* parent = nullptr) : QObject(parent) {}
  ~CameraControls() override;

  // The control of `uid`, made when needed; null for a camera without a
  // device address.
  CameraControl* For(const std::string& uid, const CameraAddress& address);
  // The control made for `uid`, or null.
  CameraControl* Find(const std::string& uid) const;
  // Ends every hold (the window lost the keyboard).
  void StopAll();
  // The camera left the list: its control stops it and goes.
  void Forget(const std::string& uid);

 private:
  struct Entry {
    CameraAddress address;
    CameraControl* control = nullptr;  // child
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace onvifcam
