#pragma once
// The library's C++ side for Ravik's own camera layer, beside the C interface
// the camera maker defines: a camera object hands each decoded picture to a
// slot that the caller owns with it, shared and never copied.  The C
// interface's picture callback still runs after the slot took the picture,
// as a wake-up.
//
// Threads: any thread except inside the camera's own callbacks (the call
// takes the callback lock, so it returns only when no delivery into the old
// slot is still running).
#include <memory>

#include "videolib/PictureSlot.h"
#include "videolib/VelmorVideoSDK.h"

namespace videolib {

// Null stops the delivery.  False for a handle that names no camera.
bool SetCameraPictureSlot(VELMOR_HANDLE h, std::shared_ptr<PictureSlot> slot);

}  // namespace videolib
