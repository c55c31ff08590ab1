/*
 * Reads the media service's answers into MediaProfile values and stream addresses, and picks main
 * and sub streams by pixel count. Each parser reads the envelope with ReadSoapAnswer and stops
 * with that failure when no answer element is found. Sides are checked here, so ChooseStreams can
 * treat a zero product as a profile without video.
 */
#include "onvif/MediaReplies.h"

#include <charconv>

#include "onvif/Namespaces.h"

namespace onvif {
namespace {

// Picture sides beyond this are no camera's; such a value reads as 0.
constexpr int kMaxPictureSide = 65536;

// Takes whole-text decimal only: "1920" gives 1920, while "1920px", "", "-5", 70000 or a number
// too big for int give 0.
int Side(const std::string& text) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return 0;
  return value > 0 && value <= kMaxPictureSide ? value : 0;
}

Reply<std::string> ParseMediaUri(std::string_view reply, std::string_view answerName) {
  Reply<std::string> result;
  XmlTree tree;
  const XmlElement* answer = nullptr;
  result.failure = ReadSoapAnswer(reply, ns::kMedia, answerName, tree, answer);
  if (!answer) return result;
  const XmlElement* media = tree.Child(*answer, ns::kMedia, "MediaUri");
  result.value = media ? tree.PathText(*media, ns::kSchema, {"Uri"}) : std::string();
  // An empty or missing Uri is kUnexpected even when the envelope was read.
  if (result.value.empty()) result.failure.error = ReplyError::kUnexpected;
  return result;
}

// long long keeps 65536 x 65536 from overflowing int.
long long Pixels(const MediaProfile& profile) { return static_cast<long long>(profile.width) * profile.height; }

}  // namespace

Reply<std::vector<MediaProfile>> ParseProfiles(std::string_view reply) {
  Reply<std::vector<MediaProfile>> result;
  XmlTree tree;
  const XmlElement* answer = nullptr;
  result.failure = ReadSoapAnswer(reply, ns::kMedia, "GetProfilesResponse", tree, answer);
  if (!answer) return result;
  for (const XmlElement* element : tree.Children(*answer, ns::kMedia, "Profiles")) {
    MediaProfile profile;
    profile.token = AttributeValue(*element, "token");
    if (profile.token.empty()) continue;
    profile.name = tree.PathText(*element, ns::kSchema, {"Name"});
    if (const XmlElement* encoder = tree.Child(*element, ns::kSchema, "VideoEncoderConfiguration")) {
      profile.encoding = tree.PathText(*encoder, ns::kSchema, {"Encoding"});
      profile.width = Side(tree.PathText(*encoder, ns::kSchema, {"Resolution", "Width"}));
      profile.height = Side(tree.PathText(*encoder, ns::kSchema, {"Resolution", "Height"}));
      // Either side 0 makes both 0, so a profile has a full resolution or none, and Pixels gives 0
      // for it.
      if (profile.width == 0 || profile.height == 0) profile.width = profile.height = 0;
    }
    if (const XmlElement* ptz = tree.Child(*element, ns::kSchema, "PTZConfiguration")) {
      profile.ptzConfigurationToken = AttributeValue(*ptz, "token");
    }
    result.value.push_back(std::move(profile));
  }
  return result;
}

Reply<std::string> ParseStreamUri(std::string_view reply) { return ParseMediaUri(reply, "GetStreamUriResponse"); }

Reply<std::string> ParseSnapshotUri(std::string_view reply) { return ParseMediaUri(reply, "GetSnapshotUriResponse"); }

StreamChoice ChooseStreams(const std::vector<MediaProfile>& profiles) {
  StreamChoice choice;
  for (int index = 0; index < static_cast<int>(profiles.size()); ++index) {
    const long long pixels = Pixels(profiles[index]);
    if (pixels == 0) continue;
    // The strict comparisons keep the first of equals. Sides 1920x1080, 640x360 and 0x0 give main
    // 0 and sub 1, and a single video profile makes both the same index.
    if (choice.main < 0 || pixels > Pixels(profiles[choice.main])) choice.main = index;
    if (choice.sub < 0 || pixels < Pixels(profiles[choice.sub])) choice.sub = index;
  }
  return choice;
}

}  // namespace onvif
