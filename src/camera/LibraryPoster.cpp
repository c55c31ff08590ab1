/*
 * Turns each video library message into a ThreadMessage and posts it by thread id; only a
 * connection status message copies its record's bytes, and only when the library gives one.
 */
#include "camera/LibraryPoster.h"

#include <cstring>

#include "util/MessageThread.h"
#include "videolib/VelmorVideoSDK.h"

namespace {

void LibraryPoster(unsigned long threadId, unsigned int message, uintptr_t wParam,
                   const void* lParam) {
  ThreadMessage m;
  m.message = message;
  m.wParam = wParam;
  if (message == VELMOR_MSG_CONNECT_STATUS && lParam) {
    m.data.resize(sizeof(CameraConnectStatus));
    std::memcpy(m.data.data(), lParam, sizeof(CameraConnectStatus));
  }
  PostThreadMessageTo(threadId, std::move(m));
}

}  // namespace

void InstallVideoLibraryPoster() { apiSetThreadMessagePoster(LibraryPoster); }
