#pragma once
// The simulated world as the cloud side sees it: accounts with their camera
// lists, update documents and installer files.  Loaded from the world JSON;
// the control endpoint edits it while the simulator runs.
//
// Threads: every member function may be called from any server thread; one
// mutex guards all of the state.  The raw world document is immutable after
// Load so the camera side can read its own fields without a lock.
#include <json/json.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SimAppOffer.h"

struct SimAccount {
  std::string user;      // e-mail address or phone number
  std::string password;
  Json::Value cameras;   // array of the world's camera objects, camera-side fields included
};

class SimWorld {
 public:
  // Parses world JSON text; false with *error set when it is not a usable
  // world.  Files the world names (the installer) are found from baseDir.
  bool Load(const std::string& jsonText, const std::string& baseDir, std::string* error);

  const Json::Value& Raw() const { return raw_; }
  int LinkPortOr(int fallback) const;

  std::optional<SimAccount> FindAccount(const std::string& user) const;
  SimAccount FirstAccount() const;
  std::vector<SimAccount> Accounts() const;
  // Replaces an account's camera list; false when the account does not exist.
  bool SetCameras(const std::string& user, const Json::Value& cameras);
  // Adds the account or replaces its password and cameras.
  void PutAccount(const SimAccount& account);
  // Renames a camera of the account; false when the uid is not in its list.
  bool RenameCamera(const std::string& user, const std::string& uid, const std::string& newName);

  // Update documents by URL path.
  std::optional<std::string> Document(const std::string& path) const;
  void SetDocument(const std::string& path, const std::string& text);
  void RemoveDocument(const std::string& path);

  // Installer files by name, served under the installer path.
  std::optional<std::string> File(const std::string& name) const;
  void SetFile(const std::string& name, const std::string& bytes);

  // Changes the application offer with a control body (SimAppOffer.h) and
  // publishes it: the version document and the installer file, the previous
  // file withdrawn when its name changes.  "reset": true starts again from
  // the world's offer.  False with *error, and nothing changed, for a bad body.
  bool ChangeApp(const Json::Value& change, SimInstallerFacts* facts, std::string* error);
  SimInstallerFacts AppInstaller() const;

 private:
  void BuildUpdateDocuments();
  // Caller holds mutex_.
  void PublishApp(const SimAppOffer& offer, const SimAppPublication& publication, std::string bytes,
                  const SimInstallerFacts& facts);

  Json::Value raw_;  // immutable after Load
  std::string baseDir_;  // immutable after Load
  // Serialises ChangeApp calls, so the installer file is read outside mutex_
  // without two changes interleaving.
  std::mutex appEdit_;
  SimAppOffer worldOffer_;  // immutable after Load
  mutable std::mutex mutex_;  // guards everything below
  std::vector<SimAccount> accounts_;
  std::map<std::string, std::string> documents_;
  std::map<std::string, std::string> files_;
  SimAppOffer appOffer_;
  SimInstallerFacts appInstaller_;
};

// Deterministic installer bytes of the given size (a shell script padded
// with comment lines), so downloads of any size can be checked.
std::string MakeInstallerBytes(const std::string& name, size_t size);
// Lowercase hex MD5 / SHA-256 of bytes.
std::string Md5Hex(const std::string& bytes);
std::string Sha256Hex(const std::string& bytes);
// The whole of a regular file of at most maxBytes; false when it cannot be read.
bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string* bytes);
