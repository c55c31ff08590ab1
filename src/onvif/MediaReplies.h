#pragma once
// The media service's answers, read into plain values, and the choice of a
// main and a sub stream among the profiles.  Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

#include "onvif/SoapReply.h"

namespace onvif {

struct MediaProfile {
  std::string token;
  std::string name;
  std::string encoding;  // as the camera names it: "H264", "H265", "JPEG", ...
  int width = 0;         // 0 x 0 for a profile without a video encoder
  int height = 0;
  std::string ptzConfigurationToken;  // "" when the profile cannot move the camera
  bool HasPtz() const { return !ptzConfigurationToken.empty(); }
};

// Profiles without a token are left out: nothing can be asked of them.
Reply<std::vector<MediaProfile>> ParseProfiles(std::string_view reply);
// The address in a GetStreamUri / GetSnapshotUri answer; an empty one is kUnexpected.
Reply<std::string> ParseStreamUri(std::string_view reply);
Reply<std::string> ParseSnapshotUri(std::string_view reply);

// Indexes into the profiles: main = the most pixels, sub = the fewest (the
// first of equals), both -1 when no profile has video.  With one video
// profile both name it.
struct StreamChoice {
  int main = -1;
  int sub = -1;
};
StreamChoice ChooseStreams(const std::vector<MediaProfile>& profiles);

}  // namespace onvif
