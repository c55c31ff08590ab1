/*
 * Checks a version document field by field and refuses anything malformed before it compares the
 * packed versions; the offer is filled only when the offered version is newer.
 */
#include "cloud/AppUpdate.h"

#include "cloud/JsonText.h"
#include "util/Log.h"

namespace {
// A member that is present and a text; anything else reads as empty (a
// hostile document may put an object where a text belongs).
std::string Member(const Json::Value& root, const char* name) {
  // On a const value a missing member reads as null, so looking up a name adds nothing to the
  // document.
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

int ReadAppVersionDocument(const std::string& text, const std::string& programVersion, AppUpdateOffer& offer) {
  if (text.empty()) return kAppUpdateUnknown;
  Json::Value root;
  if (!ParseJsonText(text, root) || !root.isObject()) return kAppUpdateUnknown;
  const std::string newVersion = Member(root, "newVersion");
  const std::string digest = Member(root, "MD5");
  const std::string installName = Member(root, "installName");
  if (newVersion.empty() || digest.empty() || installName.empty()) return kAppUpdateUnknown;
  if (!IsPlainInstallName(installName)) {
    WriteLog("Update document refused: the installer name is not a plain file name");
    return kAppUpdateUnknown;
  }
  for (const char* optional : {"SHA256", "Ed25519"}) {
    // The const view keeps a missing optional member from being added; an absent member is null
    // and allowed, while a number or an object refuses the whole document.
    const Json::Value& v = static_cast<const Json::Value&>(root)[optional];
    if (!v.isNull() && !v.isString()) return kAppUpdateUnknown;
  }
  int offered = 0;
  if (!PackAppVersionText(newVersion, offered)) return kAppUpdateUnknown;
  int own = 0;
  // A running version without four parts leaves own at 0, so any well-formed offer counts as
  // newer.
  PackAppVersionText(programVersion, own);
  if (!(own < offered)) return kAppUpdateCurrent;
  offer.installName = installName;
  offer.digest = digest;
  offer.content = Member(root, "updateContent");
  offer.sha256 = Member(root, "SHA256");
  offer.signature = Member(root, "Ed25519");
  return kAppUpdateOffered;
}

