#include "app/VideoLibrarySession.h"

#include "camera/CameraList.h"
#include "camera/LibraryPoster.h"
#include "videolib/VelmorVideoSDK.h"

VideoLibrarySession::VideoLibrarySession() {
  apiInitVelmorVideoSDK();
  apiEnableVelmorVideoSDKLog(0);
  InstallVideoLibraryPoster();
}

VideoLibrarySession::~VideoLibrarySession() {
  cameraList.Clear();
  apiReleaseVelmorVideoSDK();
}
