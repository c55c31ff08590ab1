/*
 * Starts the library with its log off and installs the poster; destruction clears the cameras,
 * which hold library objects, before releasing it.
 */
#include "app/VideoLibrarySession.h"

#include "camera/CameraList.h"
#include "camera/LibraryPoster.h"
#include "videolib/VelmorVideoSDK.h"

VideoLibrarySession::VideoLibrarySession(CCameraList& cameras) : cameras_(cameras) {
  apiInitVelmorVideoSDK();
  apiEnableVelmorVideoSDKLog(0);
  InstallVideoLibraryPoster();
}

VideoLibrarySession::~VideoLibrarySession() {
  cameras_.Clear();
  apiReleaseVelmorVideoSDK();
}
