/*
 * Builds the per-user and program folder paths: the data, pictures and videos folders with
 * "Ravik/" appended, and the program and resource folders found from /proc/self/exe. The Get*
 * functions for the per-user folders create what they return and ignore failures, so a caller
 * always gets a path.
 */
#include "platform/Folders.h"

#include "platform/AppIdentity.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <system_error>

// An empty path becomes "/".
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

namespace {

std::string AppFolder(const std::string& parent) { return WithSlash(parent) + appName + "/"; }

// Errors are swallowed; the path comes back whether or not it now exists.
std::string Created(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

std::string CreatedAppFolder(const std::string& parent) { return Created(AppFolder(parent)); }

// The xdg-user-dirs variable when set (tests and some sessions export it),
// else what Qt reads from user-dirs.dirs, else the usual default below HOME.
std::string UserFolder(const char* variable, QStandardPaths::StandardLocation location,
                       const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value) return value;
  const QString found = QStandardPaths::writableLocation(location);
  // A result equal to the home folder counts as no folder, so the fallback below HOME is used.
  if (!found.isEmpty() && found != QDir::homePath()) return found.toStdString();
  return QDir::homePath().toStdString() + "/" + fallback;
}

}  // namespace

std::string GetDataFolder() {
  return CreatedAppFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString());
}

std::string DefaultPicFolderPath() {
  return AppFolder(UserFolder("XDG_PICTURES_DIR", QStandardPaths::PicturesLocation, "Pictures"));
}

std::string DefaultVideoFolderPath() {
  return AppFolder(UserFolder("XDG_VIDEOS_DIR", QStandardPaths::MoviesLocation, "Videos"));
}

std::string GetDefaultPicFolder() { return Created(DefaultPicFolderPath()); }

std::string GetDefaultVideoFolder() { return Created(DefaultVideoFolderPath()); }

std::string GetInstallFolder() {
  const std::string folder = GetDataFolder() + "Install/";
  std::error_code ignored;
  // One level is enough, since GetDataFolder has just created the parent.
  std::filesystem::create_directory(folder, ignored);
  return folder;
}

// "/usr/bin/ravik" gives "/usr/bin/"; a path without "/" gives "".
std::string ProgramFolderFromExecutable(const std::string& executablePath) {
  const size_t slash = executablePath.rfind('/');
  return slash == std::string::npos ? std::string() : executablePath.substr(0, slash + 1);
}

std::string GetProgramFolder() {
  std::error_code error;
  // Any error reading the link gives an empty folder.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : ProgramFolderFromExecutable(executable.string());
}

std::string ResourceFolderFor(const std::string& programFolder) {
  const std::string beside = programFolder + "Resources/";
  // An unreadable program folder keeps the old relative lookup.
  if (programFolder.empty()) return beside;
  std::error_code ignored;
  if (std::filesystem::is_directory(beside, ignored)) return beside;
  // "/usr/bin/" has the parent path "/usr/bin", whose parent is the prefix.
  const std::filesystem::path prefix = std::filesystem::path(programFolder).parent_path().parent_path();
  const std::string installed = WithSlash(prefix.string()) + "share/ravik/";
  // When neither folder exists, the build-tree path is returned anyway.
  return std::filesystem::is_directory(installed, ignored) ? installed : beside;
}

std::string GetResourceFolder() { return ResourceFolderFor(GetProgramFolder()); }
