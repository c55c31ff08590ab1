#pragma once
// The video library operations the camera layer calls, gathered in one table
// of function pointers.  The table starts out pointing at the library itself;
// tests of the connection logic swap single entries to drive states the real
// link cannot produce on demand (a channel that reports 2 while the object
// says otherwise, and so on).  Set entries only while no camera is attached.
#include <memory>

#include "videolib/PictureFeed.h"
#include "videolib/VelmorVideoSDK.h"

struct VideoLibraryApi {
  VELMOR_HANDLE (*createCameraObj)(const char*, const char*, const char*) = apiCreateCameraObj;
  VELMOR_HANDLE (*createLocalCameraObj)(const char*, const char*, const char*, const char*,
                                        const char*) = apiCreateLocalCameraObj;
  int (*useSecondStream)(VELMOR_HANDLE, int) = apiCameraUseSecondStream;
  void (*releaseCameraObj)(VELMOR_HANDLE*) = apiReleaseCameraObj;
  int (*cameraConnect)(VELMOR_HANDLE) = apiCameraConnect;
  int (*cameraStart)(VELMOR_HANDLE, int) = apiCameraStart;
  int (*cameraStartShow)(VELMOR_HANDLE, int) = apiCameraStartShow;
  void (*cameraStopAndDisconnect)(VELMOR_HANDLE) = apiCameraStopAndDisconnect;
  int (*connectionStateOfChannel)(VELMOR_HANDLE, int) = apiCameraGetConnectionStateOfChannel;
  int (*cameraRetryNow)(VELMOR_HANDLE) = apiCameraRetryNow;
  int (*cameraForgetIdentity)(const char*) = apiCameraForgetIdentity;
  int (*sendIOCtrlData)(VELMOR_HANDLE, int, unsigned int, const uint8_t*, int) =
      apiCameraSendIOCtrlData;
  void (*setConInfo)(VELMOR_HANDLE, const char*, const char*, const char*) = apiCameraSetConInfo;
  int (*cameraSnapshot)(VELMOR_HANDLE, int, const char*) = apiCameraSnapshot;
  int (*startRecording)(VELMOR_HANDLE, const char*, int, int) = apiCameraStartRecordingForMP4;
  void (*stopRecording)(VELMOR_HANDLE) = apiCameraStopRecording;
  int (*getDeviceInfo)(VELMOR_HANDLE, VelmorDeviceInfo*) = apiCameraGetDeviceInfo;
  bool (*setPictureSlot)(VELMOR_HANDLE, std::shared_ptr<videolib::PictureSlot>) =
      videolib::SetCameraPictureSlot;
  void (*regConnectStatus)(VELMOR_HANDLE, unsigned long) = apiRegCB_OnConnectStatus;
  void (*regCameraExtraMsg)(VELMOR_HANDLE, unsigned long) = apiRegCB_OnRecvCameraExtraMsg;
  void (*regVideoPicture)(VELMOR_HANDLE, PFN_OnRecvVideoPicture, void*) = apiRegCB_OnRecvVideoPicture;
  void (*regVideoFrameInfo)(VELMOR_HANDLE, PFN_OnRecvVideoFrameInfo, void*) =
      apiRegCB_OnRecvVideoFrameInfo;
  void (*regIOCtrl)(VELMOR_HANDLE, PFN_OnRecvIOCtrl, void*) = apiRegCB_OnRecvIOCtrl;
  void (*regAudioSampleData)(VELMOR_HANDLE, PFN_OnRecvAudioSampleData, void*) =
      apiRegCB_OnRecvAudioSampleData;
  void (*regSetDelegateObj)(VELMOR_HANDLE, PFN_OnSetDelegateObj, void*) = apiRegCB_OnSetDelegateObj;
  void (*regVideoFrame)(VELMOR_HANDLE, PFN_OnRecvVideoFrame, void*) = apiRegCB_OnRecvVideoFrame;
  void (*regTimeLine)(VELMOR_HANDLE, PFN_OnRecvTimeLine, void*) = apiRegCB_OnRecvTimeLine;
  void (*regRecordVideo)(VELMOR_HANDLE, PFN_OnRecordVideo, void*) = apiRegCB_OnRecordVideo;
  void (*regAudioFrame)(VELMOR_HANDLE, PFN_OnRecvAudioFrame, void*) = apiRegCB_OnRecvAudioFrame;
};

// The one table of the process.
VideoLibraryApi& CameraApi();

// Clears every callback of a camera object, in the order the library expects
// at teardown.
void ClearCameraCallbacks(VELMOR_HANDLE handle);
