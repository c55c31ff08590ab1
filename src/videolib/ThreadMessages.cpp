#include "videolib/ThreadMessages.h"

#include <atomic>

namespace videolib {

namespace {
std::atomic<PFN_PostThreadMessage> gPoster{nullptr};
}

void SetThreadMessagePoster(PFN_PostThreadMessage poster) { gPoster.store(poster); }

void PostThreadMessageTo(unsigned long threadId, unsigned int message, const void* lParam,
                         uintptr_t wParam) {
  PFN_PostThreadMessage poster = gPoster.load();
  if (poster && threadId != 0) poster(threadId, message, wParam, lParam);
}

}  // namespace videolib
