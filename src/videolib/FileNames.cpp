/*
 * Builds the file paths for snapshots and recordings. SafeFileStem cleans the camera name.
 * TimedFilePath joins the folder, that stem and a local-time stamp, then adds a free numeric
 * suffix. FolderWritable checks that the folder can take new files.
 */
#include "videolib/FileNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace videolib {

std::string SafeFileStem(const std::string& cameraName) {
  std::string out;
  for (unsigned char c : cameraName) {
    const bool keep = c >= 0x80 || std::isalnum(c) || std::strchr(" _-.()", c) != nullptr;
    out += keep && c != 0 ? char(c) : '_';
  }
  if (out.size() > 96) {
    size_t cut = 96;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80) --cut;
    out.resize(cut);
  }
  if (out.empty()) out = "camera";
  if (out[0] == '.') out[0] = '_';
  return out;
}

std::string TimedFilePath(const std::string& folder, const std::string& cameraName,
                          std::time_t when, const std::string& extension) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "_%Y%m%d_%H%M%S", &local);
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  base += SafeFileStem(cameraName) + stamp;
  std::string path = base + extension;
  struct stat st;
  // Tries _2 up to _999; when all of them exist, the loop stops and _999 is returned anyway.
  for (int n = 2; ::stat(path.c_str(), &st) == 0 && n < 1000; ++n)
    path = base + "_" + std::to_string(n) + extension;
  return path;
}

bool FolderWritable(const std::string& folder) {
  struct stat st;
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace videolib
