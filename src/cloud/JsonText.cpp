/*
 * Parses JSON from the network with comments dropped and nesting capped at kMaxJsonDepth; any
 * parse failure or JsonCpp exception gives false with root reset to null.
 */
#include "cloud/JsonText.h"

#include <memory>

bool ParseJsonText(const std::string& text, Json::Value& root) {
  root = Json::Value();
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["stackLimit"] = kMaxJsonDepth;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    if (reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return true;
  } catch (const Json::Exception&) {
  }
  root = Json::Value();
  return false;
}
