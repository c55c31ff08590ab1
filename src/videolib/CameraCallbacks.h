#pragma once
// The callbacks and thread ids registered on one camera object.  The lock is
// held while a callback runs, so a registration (including clearing with
// null) returns only when no call of the old callback is still running:
// after a pane clears its callbacks it is never called again.  Callbacks must
// therefore not register callbacks themselves.
#include <memory>
#include <mutex>

#include "videolib/VelmorVideoSDK.h"

namespace videolib {

class PictureSlot;

template <typename Fn>
struct Registered {
  Fn fn = nullptr;
  void* user = nullptr;
};

struct CameraCallbacks {
  std::mutex lock;  // guards every field; held during calls
  unsigned long statusThread = 0;
  unsigned long extraThread = 0;
  Registered<PFN_OnRecvVideoPicture> picture;
  Registered<PFN_OnRecvVideoFrameInfo> frameInfo;
  Registered<PFN_OnRecvIOCtrl> ioctrl;
  Registered<PFN_OnRecvAudioSampleData> audioSample;
  Registered<PFN_OnSetDelegateObj> delegate;
  Registered<PFN_OnRecvVideoFrame> videoFrame;
  Registered<PFN_OnRecvTimeLine> timeLine;
  Registered<PFN_OnRecordVideo> recordVideo;
  Registered<PFN_OnRecvAudioFrame> audioFrame;
  // Where each decoded picture goes, shared and uncopied, before the picture
  // callback runs (the camera session's slot); null: nowhere.
  std::shared_ptr<PictureSlot> pictureSlot;
};

}  // namespace videolib
