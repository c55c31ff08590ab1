#include "SimWorld.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <fstream>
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

bool SimWorld::Load(const std::string& jsonText, const std::string& baseDir, std::string* error) {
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
  SimAppOffer offer;
  SimAppPublication truthful;
  std::string bytes;
  if (!ApplyAppChange(root.get("app", Json::Value()), baseDir, true, &offer, &truthful, error) ||
      !InstallerBytes(offer, &bytes, error)) {
    return false;
  }
  raw_ = root;
  baseDir_ = baseDir;
  worldOffer_ = offer;
  const SimInstallerFacts facts = InstallerFacts(offer, bytes);
  std::lock_guard<std::mutex> lock(mutex_);
  accounts_ = std::move(accounts);
  BuildUpdateDocuments();
  PublishApp(offer, truthful, std::move(bytes), facts);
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

  // Extra documents given verbatim, by path under the update root.
  const Json::Value& extra = raw_["documents"];
  if (extra.isObject()) {
    for (const std::string& path : extra.getMemberNames()) {
      if (extra[path].isString() && path.rfind(kUpdateRoot, 0) == 0) documents_[path] = extra[path].asString();
    }
  }
}

bool SimWorld::ChangeApp(const Json::Value& change, SimInstallerFacts* facts, std::string* error) {
  std::lock_guard<std::mutex> edit(appEdit_);
  SimAppOffer offer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    offer = appOffer_;
  }
  if (change.isMember("reset")) {
    if (!change["reset"].isBool()) {
      if (error) *error = "app \"reset\" must be true or false";
      return false;
    }
    if (change["reset"].asBool()) offer = worldOffer_;
  }
  SimAppPublication publication;
  std::string bytes;
  if (!ApplyAppChange(change, baseDir_, false, &offer, &publication, error) || !InstallerBytes(offer, &bytes, error)) {
    return false;
  }
  *facts = InstallerFacts(offer, bytes);
  std::lock_guard<std::mutex> lock(mutex_);
  PublishApp(offer, publication, std::move(bytes), *facts);
  return true;
}

SimInstallerFacts SimWorld::AppInstaller() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return appInstaller_;
}

void SimWorld::PublishApp(const SimAppOffer& offer, const SimAppPublication& publication, std::string bytes,
                          const SimInstallerFacts& facts) {
  if (!appInstaller_.name.empty() && appInstaller_.name != facts.name) files_.erase(appInstaller_.name);
  files_[facts.name] = std::move(bytes);
  if (publication.removed) documents_.erase(kAppVersionPath);
  else documents_[kAppVersionPath] = AppVersionDocument(offer, facts, publication);
  appOffer_ = offer;
  appInstaller_ = facts;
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

namespace {
std::string DigestHex(const std::string& bytes, const EVP_MD* kind) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, kind, nullptr);
  return HexText(digest, length);
}
}  // namespace

std::string Md5Hex(const std::string& bytes) { return DigestHex(bytes, EVP_md5()); }

std::string Sha256Hex(const std::string& bytes) { return DigestHex(bytes, EVP_sha256()); }

bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string* bytes) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > maxBytes) {
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text(static_cast<size_t>(info.st_size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that grew since stat is cut at the size seen; one that shrank fails.
  if (in.gcount() != static_cast<std::streamsize>(text.size())) return false;
  *bytes = std::move(text);
  return true;
}
