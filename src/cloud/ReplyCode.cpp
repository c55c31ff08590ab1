#include "cloud/ReplyCode.h"

#include <charconv>

#include "cloud/JsonText.h"

int ResultCodeOfReply(const std::string& body, Json::Value& reply) {
  if (!ParseJsonText(body, reply)) return kCloudNoReply;
  if (!reply.isObject() || !reply.isMember("ret")) return kCloudNoReply;
  const Json::Value& ret = reply["ret"];
  // A real with an integral value (204.0) also passes isInt(); only integers count.
  if ((ret.type() == Json::intValue || ret.type() == Json::uintValue) && ret.isInt()) return ret.asInt();
  if (ret.isString()) {
    // Some services quote their numbers: the whole text must be one decimal integer.
    const std::string text = ret.asString();
    int value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (!text.empty() && error == std::errc() && end == last) return value;
  }
  return kCloudNoReply;
}
