#include "SimWorld.h"

#include <openssl/evp.h>

#include <memory>

#include "util/Hex.h"

namespace {
const char kUpdateRoot[] = "/cameraServer2/update/";
const char kFirmwareRoot[] = "/cameraServer2/update/beta/upgrade/ipc/";
const char kAppVersionPath[] = "/cameraServer2/update/upgrade/pc/version.txt";

std::string Text(const Json::Value& v, const char* name, const std::string& fallback = "") {
  return v.isObject() && v[name].isString() ? v[name].asString() : fallback;
}
}  // namespace

bool SimWorld::Load(const std::string& jsonText, std::string* error) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(jsonText.data(), jsonText.data() + jsonText.size(), &root, &errors)) {
    if (error) *error = "world file is not JSON: " + errors;
    return false;
  }
  if (!root.isObject() || !root["accounts"].isArray() || root["accounts"].empty()) {
    if (error) *error = "world file needs a non-empty \"accounts\" array";
    return false;
  }
  std::vector<SimAccount> accounts;
  for (const Json::Value& a : root["accounts"]) {
    SimAccount account;
    account.user = Text(a, "user");
    account.password = Text(a, "password");
    account.cameras = a.isObject() && a["cameras"].isArray() ? a["cameras"] : Json::Value(Json::arrayValue);
    if (account.user.empty()) {
      if (error) *error = "every account needs a \"user\"";
      return false;
    }
    accounts.push_back(std::move(account));
  }
  raw_ = root;
  std::lock_guard<std::mutex> lock(mutex_);
  accounts_ = std::move(accounts);
  BuildUpdateDocuments();
  return true;
}

int SimWorld::LinkPortOr(int fallback) const {
  return raw_["linkPort"].isInt() ? raw_["linkPort"].asInt() : fallback;
}

void SimWorld::BuildUpdateDocuments() {
  const Json::Value& firmware = raw_["firmware"];
  std::string ipc = kFirmwareRoot;
  documents_[ipc + "kestro/version.txt"] =
      Text(firmware["kestro"], "version", "1.2.3_20180101");
  documents_[ipc + "kestro/release_en.txt"] = Text(firmware["kestro"], "notesEn", "Kestro firmware notes");
  documents_[ipc + "kestro/release_zh.txt"] = Text(firmware["kestro"], "notesZh", "Kestro 固件说明");
  documents_[ipc + "pallun/release_en.txt"] = Text(firmware["pallun"], "notesEn", "Pallun firmware notes");
  documents_[ipc + "pallun/release_zh.txt"] = Text(firmware["pallun"], "notesZh", "Pallun 固件说明");

  const Json::Value& app = raw_["app"];
  std::string installName = Text(app, "installName", "RavikSetup");
  size_t size = app["installerSize"].isUInt() ? app["installerSize"].asUInt() : 65536u;
  std::string fileName = installName + ".run";
  std::string bytes = MakeInstallerBytes(fileName, size);
  files_[fileName] = bytes;
  Json::Value version;
  version["newVersion"] = Text(app, "newVersion", "1.0.0.2");
  version["MD5"] = Md5Hex(bytes);
  version["updateContent"] = Text(app, "updateContent", "Bug fixes");
  version["installName"] = installName;
  documents_[kAppVersionPath] = Json::writeString(Json::StreamWriterBuilder(), version);

  // Extra documents given verbatim, by path under the update root.
  const Json::Value& extra = raw_["documents"];
  if (extra.isObject()) {
    for (const std::string& path : extra.getMemberNames()) {
      if (extra[path].isString() && path.rfind(kUpdateRoot, 0) == 0) documents_[path] = extra[path].asString();
    }
  }
}

std::optional<SimAccount> SimWorld::FindAccount(const std::string& user) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const SimAccount& a : accounts_) {
    if (a.user == user) return a;
  }
  return std::nullopt;
}

SimAccount SimWorld::FirstAccount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accounts_.front();
}

std::vector<SimAccount> SimWorld::Accounts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return accounts_;
}

bool SimWorld::SetCameras(const std::string& user, const Json::Value& cameras) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (SimAccount& a : accounts_) {
    if (a.user == user) {
      a.cameras = cameras;
      return true;
    }
  }
  return false;
}

void SimWorld::PutAccount(const SimAccount& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (SimAccount& a : accounts_) {
    if (a.user == account.user) {
      a = account;
      return;
    }
  }
  accounts_.push_back(account);
}

bool SimWorld::RenameCamera(const std::string& user, const std::string& uid, const std::string& newName) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (SimAccount& a : accounts_) {
    if (a.user != user) continue;
    for (Json::Value& camera : a.cameras) {
      if (camera.isObject() && camera["uid"].isString() && camera["uid"].asString() == uid) {
        camera["deviceName"] = newName;
        return true;
      }
    }
  }
  return false;
}

std::optional<std::string> SimWorld::Document(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = documents_.find(path);
  if (it == documents_.end()) return std::nullopt;
  return it->second;
}

void SimWorld::SetDocument(const std::string& path, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  documents_[path] = text;
}

void SimWorld::RemoveDocument(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  documents_.erase(path);
}

std::optional<std::string> SimWorld::File(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void SimWorld::SetFile(const std::string& name, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[name] = bytes;
}

std::string MakeInstallerBytes(const std::string& name, size_t size) {
  std::string bytes = "#!/bin/sh\necho 'simulated installer " + name + "'\nexit 0\n";
  uint32_t seed = 2166136261u;
  for (char c : name) seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
  std::string line;
  while (bytes.size() < size) {
    seed = seed * 1664525u + 1013904223u;
    line = "# " + std::to_string(seed) + "\n";
    bytes += line;
  }
  bytes.resize(size);
  return bytes;
}

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  return HexText(digest, length);
}
