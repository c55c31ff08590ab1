#pragma once
// The cameras of a sign-in reply: the one rule every consumer (login dialog,
// automatic sign-in at start-up, camera-list refresh) applies to the "arr"
// entries.  Pure; any thread.
#include <json/json.h>

#include <string>
#include <vector>

struct DeviceEntry {
  std::string deviceName;
  std::string devicePass;
  std::string uid;
  int isShare = 0;
  int deviceType = 0;
  int owner = 0;          // 1 when the account owns the camera (isShare 0)
  std::string modelCode;  // ModelCodeOf(deviceType)
};

// The longest texts a camera entry may carry, in bytes: the link carries a
// UID of at most 64; names and passwords are kept to what the windows and
// the camera's own fields hold.  Longer ones are refused, never cut.
constexpr size_t kMaxDeviceUidBytes = 64;
constexpr size_t kMaxDeviceNameBytes = 64;
constexpr size_t kMaxDevicePassBytes = 64;

// Which entries count as cameras besides having a uid and a password.
enum class EntryCheck {
  ListedModel,    // login dialog and list refresh: the model code is in the model table
  NonZeroType,    // automatic sign-in at start-up: deviceType is not 0
};

// The accepted entries of reply["arr"] in reply order; others are skipped
// silently, except an entry with a text longer than its field, which is
// skipped with one log line.  Members that are missing or of another type
// read as empty / 0.
std::vector<DeviceEntry> AcceptedDeviceEntries(const Json::Value& reply, EntryCheck check);
