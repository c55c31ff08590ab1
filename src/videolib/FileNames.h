#pragma once
// Names of snapshot and recording files: camera name plus local time, with
// every character that is unsafe in a file name replaced.
#include <ctime>
#include <string>

namespace videolib {

// Keeps letters, digits, UTF-8 text and " _-.()"; everything else (slashes,
// control characters, shell and Windows-reserved characters) becomes "_".
// A leading dot is replaced too, so a name never hides the file or walks up.
std::string SafeFileStem(const std::string& cameraName);
// folder + "/" + stem + "_YYYYMMDD_HHMMSS" + extension, with "_2", "_3", ...
// added when such a file already exists.
std::string TimedFilePath(const std::string& folder, const std::string& cameraName,
                          std::time_t when, const std::string& extension);
// The folder exists and this process may create files in it.
bool FolderWritable(const std::string& folder);

}  // namespace videolib
