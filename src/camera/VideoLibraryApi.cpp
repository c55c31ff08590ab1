/*
 * Holds the process's single function table and clears a camera object's callbacks.
 */
#include "camera/VideoLibraryApi.h"

VideoLibraryApi& CameraApi() {
  static VideoLibraryApi api;
  return api;
}

void ClearCameraCallbacks(VELMOR_HANDLE h) {
  VideoLibraryApi& api = CameraApi();
  // The delegate object goes first, then every callback is set to null or 0 for this handle.
  api.regSetDelegateObj(h, nullptr, nullptr);
  api.regConnectStatus(h, 0);
  api.regCameraExtraMsg(h, 0);
  api.regIOCtrl(h, nullptr, nullptr);
  api.regVideoFrameInfo(h, nullptr, nullptr);
  api.regVideoFrame(h, nullptr, nullptr);
  api.regVideoPicture(h, nullptr, nullptr);
  api.regTimeLine(h, nullptr, nullptr);
  api.regRecordVideo(h, nullptr, nullptr);
  api.regAudioFrame(h, nullptr, nullptr);
  api.regAudioSampleData(h, nullptr, nullptr);
}
