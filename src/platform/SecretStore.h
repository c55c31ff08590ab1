#pragma once
// Where the remembered password lives when the desktop offers a secret
// store: one entry per account under the service name "Ravik".  The keyring
// backend answers over D-Bus, so every call here runs on the user-interface
// thread, which runs the event loop the answers arrive on.
#include <memory>
#include <optional>
#include <string>

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Each call reports whether the store did what was asked.
  virtual bool Write(const std::string& account, const std::string& password) = 0;
  // nullopt when the entry is missing or the store failed.
  virtual std::optional<std::string> Read(const std::string& account) = 0;
  virtual bool Remove(const std::string& account) = 0;
};

// The desktop's Secret Service through QtKeychain, or null when no service
// owns (or can be started for) "org.freedesktop.secrets" on the session bus:
// a bare server or CI machine has none, and asking the keychain there would
// only wait for a time-out.
std::unique_ptr<SecretStore> OpenDesktopSecretStore();
