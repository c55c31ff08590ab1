/*
 * Decides for each shown picture whether a log line is due, remembering only the last camera and
 * the time of its last picture.
 */
#include "liveview/PictureGapLog.h"

#include <cstdio>

std::string PictureGapLog::PictureShown(int paneIndex, const std::string& uid, int64_t nowUs) {
  char line[160];
  line[0] = '\0';
  if (uid != uid_) {
    std::snprintf(line, sizeof line, "pane %d: first picture of %s", paneIndex, uid.c_str());
    uid_ = uid;
  } else if (nowUs - lastUs_ >= kLoggedPictureGapUs) {
    std::snprintf(line, sizeof line, "pane %d: pictures of %s again after %.1f s", paneIndex, uid.c_str(),
                  double(nowUs - lastUs_) / 1e6);
  }
  // Updated on every picture, so a gap is measured from the previous picture; e.g. 2.0 s then 3.5
  // s logs "after 1.5 s".
  lastUs_ = nowUs;
  return line;
}
