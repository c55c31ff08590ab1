// The pane's log line for pictures that start or come back: one at a
// camera's first picture in the pane, one after a pause of a second or more,
// none for ordinary frame intervals or a slow frame.
#include <gtest/gtest.h>

#include "liveview/PictureGapLog.h"

namespace {

TEST(PictureGapLog, OneLineAtTheFirstPictureAndAfterEachPause) {
  const struct {
    const char* uid;
    int64_t atUs;
    const char* line;
  } pictures[] = {
      {"RVK-A", 5'000'000, "pane 3: first picture of RVK-A"},
      {"RVK-A", 5'040'000, ""},
      {"RVK-A", 5'900'000, ""},  // a slow frame
      {"RVK-A", 6'899'999, ""},  // just under the limit since the one before
      {"RVK-A", 7'899'999, "pane 3: pictures of RVK-A again after 1.0 s"},
      {"RVK-A", 15'399'999, "pane 3: pictures of RVK-A again after 7.5 s"},
      {"RVK-A", 15'439'999, ""},
      // Another camera in the pane starts afresh, however soon.
      {"RVK-B", 15'479'999, "pane 3: first picture of RVK-B"},
      {"RVK-A", 15'519'999, "pane 3: first picture of RVK-A"},
  };
  PictureGapLog log;
  for (const auto& p : pictures) EXPECT_EQ(log.PictureShown(3, p.uid, p.atUs), p.line) << p.uid << " at " << p.atUs;
}

}  // namespace
