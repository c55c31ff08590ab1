#pragma once
// Folder routines that need no toolkit.
#include <string>

// Removes the folder with everything below it.  Failures are ignored and the
// rest is still removed; a symbolic link is removed, never followed.
void DeleteFolderTree(const std::string& path);
