/*
 * Builds the deployment settings from the defaults, then the INI file, then the environment, with
 * each later source overriding earlier ones field by field. Keys() lists each setting's INI key
 * and variable in Field order, so Load can cast an index straight to a Field for Assign, which
 * parses ports and stores strings.
 */
#include "platform/DeploymentSettings.h"

#include "platform/AppIdentity.h"
#include "util/Log.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>

namespace {

// Must stay in the order of Keys(), because Load casts a key's index to Field.
enum Field { CloudHost, CloudPort, UpdateHost, UpdatePort, InstallerHost, InstallerPort, LinkServer, CaFile, InstallCommand, UpdateKeyFile };

// Stores one value; source names the key or variable only for the log line. Strings are stored as
// given, so an empty host in the file clears the default.
void Assign(DeploymentSettings& settings, Field field, const std::string& value, const char* source) {
  auto port = [&](int& target) {
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    // "8443" gives 8443; "84a" stops at 'a' and is rejected, as are "", "0" and "70000". A
    // rejected value leaves the earlier one in place.
    if (value.empty() || *end != 0 || number < 1 || number > 65535) {
      WriteLog("Deployment setting %s ignored: \"%s\" is not a port", source, value.c_str());
      return;
    }
    target = static_cast<int>(number);
  };
  switch (field) {
    case CloudHost: settings.cloudHost = value; break;
    case CloudPort: port(settings.cloudPort); break;
    case UpdateHost: settings.updateHost = value; break;
    case UpdatePort: port(settings.updatePort); break;
    case InstallerHost: settings.installerHost = value; break;
    case InstallerPort: port(settings.installerPort); break;
    case LinkServer: settings.linkServer = value; break;
    case CaFile: settings.caFile = value; break;
    case InstallCommand:
      // An empty command keeps the previous one instead of clearing it.
      if (!value.empty()) settings.installCommand = value;
      break;
    case UpdateKeyFile: settings.updateKeyFile = value; break;
  }
}

}  // namespace

const std::vector<DeploymentSettings::Key>& DeploymentSettings::Keys() {
  // In the order of Field.
  static const std::vector<Key> keys = {
      {"cloud/host", "RAVIK_CLOUD_HOST", "host of the cloud account service (default localhost)"},
      {"cloud/port", "RAVIK_CLOUD_PORT", "HTTPS port of the cloud account service (default 8443)"},
      {"update/host", "RAVIK_UPDATE_HOST", "host of the second camera model's update documents (default localhost)"},
      {"update/port", "RAVIK_UPDATE_PORT", "HTTPS port of that host (default 8443)"},
      {"update/installerHost", "RAVIK_INSTALLER_HOST", "host that serves installer downloads (default localhost)"},
      {"update/installerPort", "RAVIK_INSTALLER_PORT", "HTTP port of the installer host (default 8899)"},
      {"link/server", "RAVIK_LINK_SERVER", "host:port of the camera link server (default 127.0.0.1:8600)"},
      {"cloud/caFile", "RAVIK_CA_FILE", "PEM file of an extra certificate authority trusted for the cloud"},
      {"update/installCommand", "RAVIK_INSTALL_COMMAND",
       "command that installs a downloaded update, <file> standing for the package\n"
       "                        (default pkexec apt-get install -y --allow-downgrades <file>)"},
      {"update/keyFile", "RAVIK_UPDATE_KEY_FILE",
       "PEM file of an Ed25519 public key that update packages may be signed\n"
       "                        with, beside the one Ravik is built with"},
  };
  return keys;
}

std::string DeploymentSettings::DefaultConfigPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() + "/" + appName +
         "/" + appName + ".conf";
}

DeploymentSettings DeploymentSettings::Load(const std::string& configPath) {
  DeploymentSettings settings;
  // An empty path means the per-user file.
  const QString path = QString::fromStdString(configPath.empty() ? DefaultConfigPath() : configPath);
  const std::vector<Key>& keys = Keys();
  if (QFileInfo::exists(path)) {
    QSettings file(path, QSettings::IniFormat);
    for (size_t i = 0; i < keys.size(); ++i) {
      const QString key = QString::fromLatin1(keys[i].iniKey);
      if (file.contains(key))
        Assign(settings, static_cast<Field>(i), file.value(key).toString().trimmed().toStdString(), keys[i].iniKey);
    }
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    const char* value = std::getenv(keys[i].variable);
    // An unset or empty variable is skipped, so it cannot clear a value taken from the file.
    if (value && *value) Assign(settings, static_cast<Field>(i), value, keys[i].variable);
  }
  return settings;
}
