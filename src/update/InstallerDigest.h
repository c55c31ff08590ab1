#pragma once
// Whether a downloaded installer is the file the version document published.
//
// Threads: any thread but the user-interface thread (it reads the whole file).
#include <string>

// True when the file at path has the MD5 digest md5 and, when sha256 is not
// empty, the SHA-256 digest sha256; hexadecimal digests compare in either
// letter case.  False for an unreadable file.
bool InstallerMatches(const std::string& path, const std::string& md5, const std::string& sha256);
