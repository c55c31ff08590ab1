#pragma once
// Delivery of the library's thread messages (0x401 to 0x404) through the
// poster the application installs.  Without a poster the messages are dropped.
#include <cstdint>

#include "videolib/VelmorVideoSDK.h"

namespace videolib {

void SetThreadMessagePoster(PFN_PostThreadMessage poster);
void PostThreadMessageTo(unsigned long threadId, unsigned int message, const void* lParam,
                         uintptr_t wParam = 0);

}  // namespace videolib
