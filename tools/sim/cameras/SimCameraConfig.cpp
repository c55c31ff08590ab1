/*
 * Turns the world file's account lists into one config per distinct camera UID. Each optional
 * numeric or size field is checked against a range, and a bad value keeps the struct's default and
 * adds a warning naming the UID, while a missing field falls back silently. The whole entry is
 * kept for the command handler, with the world's published firmware version added to its upgrade
 * section.
 */
#include "SimCameraConfig.h"

#include <set>

namespace {
int IntField(const Json::Value& c, const char* key, int fallback, int low, int high,
             std::vector<std::string>* warnings) {
  if (!c.isMember(key)) return fallback;
  const Json::Value& v = c[key];
  // The range check runs on the 64-bit value, so a huge number is rejected rather than wrapped by
  // the int cast. For example, videoFps 90 warns that videoFps must be an integer 1..60, and fps
  // stays 25.
  if (v.isIntegral() && v.asInt64() >= low && v.asInt64() <= high) return int(v.asInt64());
  warnings->push_back(c.get("uid", "?").asString() + ": " + key + " must be an integer " +
                      std::to_string(low) + ".." + std::to_string(high));
  return fallback;
}

void SizeField(const Json::Value& c, const char* key, int* width, int* height,
               std::vector<std::string>* warnings) {
  if (!c.isMember(key)) return;
  const Json::Value& v = c[key];
  if (v.isArray() && v.size() == 2 && v[0].isIntegral() && v[1].isIntegral()) {
    int w = v[0].asInt(), h = v[1].asInt();
    // Even sizes: 4:2:0 chroma needs them.
    if (w >= 16 && h >= 16 && w <= 4096 && h <= 4096 && w % 2 == 0 && h % 2 == 0) {
      *width = w;
      *height = h;
      return;
    }
  }
  warnings->push_back(c.get("uid", "?").asString() + ": " + key +
                      " must be [width, height], even, 16..4096");
}
}  // namespace

std::vector<SimCameraConfig> ReadSimCameraConfigs(const Json::Value& world,
                                                  std::vector<std::string>* warnings) {
  std::vector<SimCameraConfig> out;
  std::set<std::string> seen;
  const Json::Value& accounts = world["accounts"];
  if (!accounts.isArray()) return out;
  for (const Json::Value& account : accounts) {
    const Json::Value& cameras = account["cameras"];
    if (!cameras.isArray()) continue;
    for (const Json::Value& c : cameras) {
      // Entries without a usable UID are skipped without a warning.
      if (!c.isObject() || !c["uid"].isString() || c["uid"].asString().empty()) continue;
      SimCameraConfig cfg;
      cfg.uid = c["uid"].asString();
      // The first entry with a UID wins; a later one under another account is ignored whole, even
      // if its fields differ.
      if (!seen.insert(cfg.uid).second) continue;
      cfg.name = c.get("deviceName", "").asString();
      cfg.password = c.get("devicePass", "").asString();
      cfg.fps = IntField(c, "videoFps", cfg.fps, 1, 60, warnings);
      std::string quality = c.get("videoQuality", "HD").asString();
      // Any value other than "SD", including a misspelling, selects HD.
      cfg.quality = quality == "SD" ? 0 : 1;
      SizeField(c, "hdSize", &cfg.hdWidth, &cfg.hdHeight, warnings);
      SizeField(c, "sdSize", &cfg.sdWidth, &cfg.sdHeight, warnings);
      cfg.hdKbps = IntField(c, "hdKbps", cfg.hdKbps, 50, 20000, warnings);
      cfg.sdKbps = IntField(c, "sdKbps", cfg.sdKbps, 50, 20000, warnings);
      cfg.loopSeconds = IntField(c, "loopSeconds", cfg.loopSeconds, 1, 20, warnings);
      cfg.battery = IntField(c, "battery", cfg.battery, 0, 255, warnings);
      cfg.networkType = IntField(c, "networkType", cfg.networkType, 0, 255, warnings);
      cfg.signal = IntField(c, "signal", cfg.signal, 0, 100, warnings);
      cfg.firmware = uint32_t(IntField(c, "firmwareValue", 0, 0, 0x7fffffff, warnings));
      cfg.toneHz = IntField(c, "toneHz", cfg.toneHz, 50, 3900, warnings);
      cfg.online = c.get("online", true).asBool();
      cfg.maxSessions = IntField(c, "maxSessions", cfg.maxSessions, 1, 64, warnings);
      cfg.statusIntervalMs = IntField(c, "statusIntervalMs", cfg.statusIntervalMs, 200, 600000, warnings);
      cfg.json = c;
      // A server-mode upgrade brings the published version unless the camera names its own.
      const std::string published = world["firmware"]["kestro"].get("version", "").asString();
      if (!published.empty() && !c["upgrade"].isMember("kestroFirmware"))
        cfg.json["upgrade"]["kestroFirmware"] = published.substr(0, published.find('_'));
      out.push_back(std::move(cfg));
    }
  }
  return out;
}
