#include "cloud/AppUpdate.h"

#include <json/json.h>

#include <memory>
#include <vector>

#include "cloud/CameraServerTool.h"
#include "cloud/CloudSettings.h"
#include "util/Log.h"

const char kAppVersionPath[] = "/cameraServer2/update/upgrade/pc/version.txt";

namespace {
std::vector<std::string> SplitAtDots(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '.') parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

// Leading decimal digits, wrapping like the packing itself.
unsigned LeadingNumber(const std::string& part) {
  unsigned value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    value = value * 10u + unsigned(c - '0');
  }
  return value;
}

// A member that is present and a text; anything else reads as empty (a
// hostile document may put an object where a text belongs).
std::string Member(const Json::Value& root, const char* name) {
  const Json::Value& v = root[name];
  return v.isString() ? v.asString() : std::string();
}
}  // namespace

bool IsPlainInstallName(const std::string& name) {
  constexpr size_t kMaxLength = 128;
  if (name.empty() || name.size() > kMaxLength || name[0] == '.' || name[0] == '-') return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-' || c == '+' || c == '~';
    if (!plain) return false;
  }
  return true;
}

bool PackAppVersionText(const std::string& text, int& packed) {
  const std::vector<std::string> parts = SplitAtDots(text);
  if (parts.size() != 4) return false;
  unsigned value = 0;
  for (const std::string& part : parts) value = value * 256u + LeadingNumber(part);
  packed = static_cast<int>(value);
  return true;
}

int ReadAppVersionDocument(const std::string& text, const std::string& programVersion, AppUpdateOffer& offer) {
  if (text.empty()) return kAppUpdateUnknown;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["stackLimit"] = 64;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject())
    return kAppUpdateUnknown;
  const std::string newVersion = Member(root, "newVersion");
  const std::string digest = Member(root, "MD5");
  const std::string installName = Member(root, "installName");
  if (newVersion.empty() || digest.empty() || installName.empty()) return kAppUpdateUnknown;
  if (!IsPlainInstallName(installName)) {
    WriteLog("Update document refused: the installer name is not a plain file name");
    return kAppUpdateUnknown;
  }
  const Json::Value& sha256 = root["SHA256"];
  if (!sha256.isNull() && !sha256.isString()) return kAppUpdateUnknown;
  int offered = 0;
  if (!PackAppVersionText(newVersion, offered)) return kAppUpdateUnknown;
  int own = 0;
  PackAppVersionText(programVersion, own);
  if (!(own < offered)) return kAppUpdateCurrent;
  offer.installName = installName;
  offer.digest = digest;
  offer.content = Member(root, "updateContent");
  offer.sha256 = Member(root, "SHA256");
  return kAppUpdateOffered;
}

int CheckAppUpdate(CameraServerTool* tool, AppUpdateOffer& offer, const std::string& programVersion) {
  if (!tool) return kAppUpdateUnknown;
  std::string text;
  if (tool->FetchText(UpdateDocumentUrl(kAppVersionPath), text) != 1) return kAppUpdateUnknown;
  return ReadAppVersionDocument(text, programVersion, offer);
}
