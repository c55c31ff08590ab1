/*
 * Removes a folder tree depth first. Each failure is ignored, so the remaining entries are still
 * tried.
 */
#include "util/FileSystem.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

void DeleteFolderTree(const std::string& path) {
  if (path.empty()) return;
  std::error_code error;
  const fs::path folder(path);
  if (fs::is_symlink(fs::symlink_status(folder, error))) {
    fs::remove(folder, error);  // the link goes, never what it points to
    return;
  }
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code entryError;
    // A link to a folder is removed as a link and is never descended into.
    if (it->is_directory(entryError) && !it->is_symlink(entryError))
      DeleteFolderTree(it->path().string());
    else
      fs::remove(it->path(), entryError);
  }
  fs::remove(folder, error);
}
