#pragma once
// What points Ravik's cloud clients at a test's own simulator, and the
// smallest world a simulator starts with: one account, no cameras.
//
// Threads: any; no state.
#include <json/json.h>

#include <string>

#include "cloud/CloudSettings.h"
#include "support/RavikSimProcess.h"

inline CloudSettings CloudSettingsFor(const SimProcess& sim) {
  CloudSettings s;
  s.accountHost = "localhost";
  s.accountPort = sim.CloudPort();
  s.secondModelHost = "localhost";
  s.secondModelPort = sim.CloudPort();
  s.installerHost = "localhost";
  s.installerPort = sim.DownloadPort();
  s.caFile = sim.CaFile();
  s.connectTimeoutSeconds = 30;
  s.stallTimeoutSeconds = 4;  // short, yet above any pause of a loaded CI machine
  return s;
}

inline Json::Value OneAccountWorld(const std::string& user, const std::string& password) {
  Json::Value account;
  account["user"] = user;
  account["password"] = password;
  account["cameras"] = Json::Value(Json::arrayValue);
  Json::Value world;
  world["accounts"].append(account);
  return world;
}
