/*
 * Turns the world's JSON into OnvifSettings. ReadOnvifSettings checks the "onvifCameras" list and
 * hands each entry to ReadCamera, which rejects unknown members and checks the name, sizes, frame
 * rate and port. The shared "onvif" object then sets the ports and flags. The first failure
 * returns false with a message in *error, but cameras read before it stay appended to
 * out->cameras. AddGeneratedOnvifCameras appends small made-up cameras for load tests, under the
 * same camera limit.
 */
#include "OnvifCameraConfig.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// The camera limit applies both when reading the list and when generating cameras. kMaxNameBytes
// matches the "1 to 32" in the error text.
constexpr size_t kMaxCameras = 256;
constexpr size_t kMaxNameBytes = 32;
constexpr int kMaxSide = 4096;

// The allowed characters are those matched by the control routes' [\w-]+ pattern, so every
// configured camera can be reached there. The cast to unsigned char keeps std::isalnum defined for
// bytes above 127.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

// A missing member reads as null and keeps the struct's defaults. For example, [1920, 1080]
// passes, [1921, 1080] fails on the odd width, and [8, 8] fails for being below 16.
bool ReadSize(const Json::Value& value, int* width, int* height) {
  if (value.isNull()) return true;
  if (!value.isArray() || value.size() != 2 || !value[0].isInt() || !value[1].isInt()) return false;
  const int w = value[0].asInt(), h = value[1].asInt();
  // Even sides: the encoders take 4:2:0 pictures.
  if (w < 16 || h < 16 || w > kMaxSide || h > kMaxSide || w % 2 || h % 2) return false;
  *width = w;
  *height = h;
  return true;
}

// Null keeps the current value. 0 is accepted and means "pick a port" by the rules on the config
// fields.
bool ReadPort(const Json::Value& value, int* port) {
  if (value.isNull()) return true;
  if (!value.isInt() || value.asInt() < 0 || value.asInt() > 65535) return false;
  *port = value.asInt();
  return true;
}

// Any member outside kMembers fails the whole camera, so a misspelt key is an error rather than
// being ignored.
bool ReadCamera(const Json::Value& json, OnvifCameraConfig* camera, std::string* error) {
  if (!json.isObject()) {
    *error = "an entry of onvifCameras is not an object";
    return false;
  }
  static const std::set<std::string> kMembers = {"name", "maker", "model",    "firmware", "serial", "user", "password",
                                                 "ptz",  "auth",  "mainSize", "subSize",  "fps",    "port"};
  for (const std::string& member : json.getMemberNames()) {
    if (!kMembers.count(member)) {
      *error = "onvifCameras: unknown member " + member;
      return false;
    }
  }
  // A missing name reads as "" and fails ValidName, which makes the name required.
  camera->name = json["name"].asString();
  if (!ValidName(camera->name)) {
    *error = "onvifCameras: a name of 1 to 32 letters, digits, '-' or '_' is needed";
    return false;
  }
  // A missing or non-string member leaves the struct default (for example user "admin") untouched,
  // with no error.
  auto text = [&json](const char* member, std::string* into) {
    if (json[member].isString()) *into = json[member].asString();
  };
  text("maker", &camera->maker);
  text("model", &camera->model);
  text("firmware", &camera->firmware);
  text("serial", &camera->serial);
  text("user", &camera->user);
  text("password", &camera->password);
  // With no serial given, camera "door1" gets "SIM-door1".
  if (camera->serial.empty()) camera->serial = "SIM-" + camera->name;
  // A missing "ptz" reads as null, and asBool gives false.
  camera->ptz = json["ptz"].asBool();
  // A missing "auth" means "both". Matching is exact and case-sensitive.
  const std::string auth = json.get("auth", "both").asString();
  if (auth == "digest")
    camera->auth = OnvifAuthMode::kDigest;
  else if (auth == "usernametoken")
    camera->auth = OnvifAuthMode::kUsernameToken;
  else if (auth == "both")
    camera->auth = OnvifAuthMode::kBoth;
  else {
    *error = "onvifCameras " + camera->name + ": auth is \"digest\", \"usernametoken\" or \"both\"";
    return false;
  }
  if (!ReadSize(json["mainSize"], &camera->mainWidth, &camera->mainHeight) ||
      !ReadSize(json["subSize"], &camera->subWidth, &camera->subHeight)) {
    *error = "onvifCameras " + camera->name + ": a size is [width, height], even, 16 to 4096";
    return false;
  }
  // Compares areas, not sides, and uses the defaults for any size left out. Giving only mainSize
  // [320, 180] fails, because the default sub of 640x360 (230400 pixels) is larger than 57600.
  if (camera->subWidth * camera->subHeight > camera->mainWidth * camera->mainHeight) {
    *error = "onvifCameras " + camera->name + ": the sub stream is larger than the main stream";
    return false;
  }
  // Unlike the string members, a present "fps" of the wrong type or outside 1..30 is an error.
  if (json.isMember("fps")) {
    if (!json["fps"].isInt() || json["fps"].asInt() < 1 || json["fps"].asInt() > 30) {
      *error = "onvifCameras " + camera->name + ": fps is 1 to 30";
      return false;
    }
    camera->fps = json["fps"].asInt();
  }
  if (!ReadPort(json["port"], &camera->port)) {
    *error = "onvifCameras " + camera->name + ": bad port";
    return false;
  }
  return true;
}

}  // namespace

// A missing "onvifCameras" is null with size 0, so a world without cameras succeeds with none.
bool ReadOnvifSettings(const Json::Value& world, OnvifSettings* out, std::string* error) {
  const Json::Value& list = world["onvifCameras"];
  if (!list.isNull() && !list.isArray()) {
    *error = "onvifCameras is not a list";
    return false;
  }
  // The count is checked before any entry is read, so an oversized list appends nothing.
  if (list.size() > kMaxCameras) {
    *error = "onvifCameras: at most " + std::to_string(kMaxCameras) + " cameras";
    return false;
  }
  // Names must be unique across the list; the second camera with the same name fails the read.
  std::set<std::string> names;
  for (const Json::Value& entry : list) {
    OnvifCameraConfig camera;
    if (!ReadCamera(entry, &camera, error)) return false;
    if (!names.insert(camera.name).second) {
      *error = "onvifCameras: the name " + camera.name + " is used twice";
      return false;
    }
    // Appends to whatever out->cameras already holds.
    out->cameras.push_back(camera);
  }
  const Json::Value& shared = world["onvif"];
  // Without an "onvif" object the OnvifSettings defaults stay: free ports, streams on, and
  // discovery port -1 (no responder).
  if (shared.isNull()) return true;
  if (!shared.isObject()) {
    *error = "onvif is not an object";
    return false;
  }
  if (!ReadPort(shared["basePort"], &out->basePort) || !ReadPort(shared["rtspPort"], &out->rtspPort)) {
    *error = "onvif: bad port";
    return false;
  }
  // The port is read through a local variable so that -1 survives when the member is absent. A
  // member present as null still sets 0, which starts a responder on a free port.
  if (shared.isMember("discoveryPort")) {
    int port = 0;
    if (!ReadPort(shared["discoveryPort"], &port)) {
      *error = "onvif: bad discoveryPort";
      return false;
    }
    out->discoveryPort = port;
  }
  // Missing members give streams on and multicast off.
  out->streams = shared.get("streams", true).asBool();
  out->multicast = shared.get("multicast", false).asBool();
  return true;
}

// Stops once the list holds kMaxCameras, counting configured cameras. With 250 configured and
// count 10, only cam01 to cam06 are added. Names depend only on i, and no uniqueness check runs
// here.
void AddGeneratedOnvifCameras(int count, OnvifSettings* settings) {
  for (int i = 1; i <= count && settings->cameras.size() < kMaxCameras; ++i) {
    char name[16];
    // %02d gives cam01 to cam99, then cam100 and up. The longest, "cam256", fits the 16 bytes.
    std::snprintf(name, sizeof name, "cam%02d", i);
    OnvifCameraConfig camera;
    camera.name = name;
    camera.serial = std::string("SIM-") + name;
    camera.model = "RS-100";
    // i % 3 == 1 gives PTZ to cam01, cam04, cam07 and so on.
    camera.ptz = i % 3 == 1;
    // Uses 640x360 main, 320x180 sub and 10 fps instead of the struct's 1280x720, 640x360 and 15.
    camera.mainWidth = 640;
    camera.mainHeight = 360;
    camera.subWidth = 320;
    camera.subHeight = 180;
    camera.fps = 10;
    settings->cameras.push_back(camera);
  }
}
