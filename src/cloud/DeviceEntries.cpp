/*
 * Turns the "arr" array of a sign-in reply into DeviceEntry records. Each member is read with a
 * type check, so a missing or wrongly typed member reads as empty or 0. Entries without a uid or
 * password, with an overlong text, or of an unaccepted model are then dropped.
 */
#include "cloud/DeviceEntries.h"

#include "cloud/CameraModels.h"
#include "util/Log.h"

namespace {
std::string StringMember(const Json::Value& entry, const char* name) {
  const Json::Value& v = entry[name];
  return v.isString() ? v.asString() : std::string();
}

int IntMember(const Json::Value& entry, const char* name) {
  const Json::Value& v = entry[name];
  // A number sent as a string, such as "1", reads as 0.
  return v.isInt() ? v.asInt() : 0;
}

// The field that is too long, or null.
const char* OverlongField(const DeviceEntry& entry) {
  // Checked in this order, so an entry whose uid and name are both too long is reported as "uid".
  if (entry.uid.size() > kMaxDeviceUidBytes) return "uid";
  if (entry.deviceName.size() > kMaxDeviceNameBytes) return "deviceName";
  if (entry.devicePass.size() > kMaxDevicePassBytes) return "devicePass";
  return nullptr;
}
}  // namespace

std::vector<DeviceEntry> AcceptedDeviceEntries(const Json::Value& reply, EntryCheck check) {
  std::vector<DeviceEntry> accepted;
  if (!reply.isObject()) return accepted;
  const Json::Value& list = reply["arr"];
  if (!list.isArray()) return accepted;
  for (const Json::Value& item : list) {
    if (!item.isObject()) continue;
    DeviceEntry entry;
    entry.deviceName = StringMember(item, "deviceName");
    entry.devicePass = StringMember(item, "devicePass");
    entry.uid = StringMember(item, "uid");
    entry.isShare = IntMember(item, "isShare");
    entry.deviceType = IntMember(item, "deviceType");
    // Only isShare 0 means the account owns the camera; any other value, such as 2, gives owner 0.
    entry.owner = entry.isShare == 0 ? 1 : 0;
    entry.modelCode = ModelCodeOf(entry.deviceType);
    // This runs before the length check, so an entry missing either field is dropped without a log
    // line.
    if (entry.devicePass.empty() || entry.uid.empty()) continue;
    if (const char* field = OverlongField(entry)) {
      // The uid only when it is short enough to name; never the password.
      WriteLog("Camera entry refused: %s too long (uid %s)", field,
               entry.uid.size() <= kMaxDeviceUidBytes ? entry.uid.c_str() : "-");
      continue;
    }
    // ListedModel needs the derived model code to have a row in the model table. NonZeroType only
    // needs a deviceType other than 0, so a type with no model row passes at start-up sign-in but
    // not in the dialog or the list refresh.
    bool known = check == EntryCheck::ListedModel ? FindModelRow(entry.modelCode) >= 0
                                                  : entry.deviceType != 0;
    if (known) accepted.push_back(std::move(entry));
  }
  return accepted;
}
