/*
 * Turns the PTZ service's preset answers into Reply values: ReadSoapAnswer finds the named
 * response in the PTZ namespace and sets the failure, and without that element the value stays
 * empty; tokens and names are read by namespace URI.
 */
#include "onvif/PtzReplies.h"

#include "onvif/Namespaces.h"

namespace onvif {

Reply<std::vector<PtzPreset>> ParsePresets(std::string_view reply) {
  Reply<std::vector<PtzPreset>> result;
  XmlTree tree;
  const XmlElement* answer = nullptr;
  result.failure = ReadSoapAnswer(reply, ns::kPtz, "GetPresetsResponse", tree, answer);
  if (!answer) return result;
  for (const XmlElement* preset : tree.Children(*answer, ns::kPtz, "Preset")) {
    std::string token = AttributeValue(*preset, "token");
    if (token.empty()) continue;
    // The name is read in the schema namespace, not the PTZ one.
    result.value.push_back({std::move(token), tree.PathText(*preset, ns::kSchema, {"Name"})});
  }
  return result;
}

Reply<std::string> ParseSetPreset(std::string_view reply) {
  Reply<std::string> result;
  XmlTree tree;
  const XmlElement* answer = nullptr;
  result.failure = ReadSoapAnswer(reply, ns::kPtz, "SetPresetResponse", tree, answer);
  if (!answer) return result;
  result.value = tree.PathText(*answer, ns::kPtz, {"PresetToken"});
  if (result.value.empty()) result.failure.error = ReplyError::kUnexpected;
  return result;
}

}  // namespace onvif
