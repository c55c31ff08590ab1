#pragma once
// The per-user and program folders.  Every path ends with "/".  The per-user
// folders follow XDG (tests point HOME and XDG_* at temporary folders).
// Any thread may call; the results are not cached.
#include <string>

// XDG data home + "Ravik/", created (with missing parents: a fresh account
// may have no ~/.local/share yet).  Creation failures are ignored.
std::string GetDataFolder();
// XDG pictures / videos folder + "Ravik/", created likewise.
std::string GetDefaultPicFolder();
std::string GetDefaultVideoFolder();
// The same paths, not created: for a caller that uses them only when no
// other folder is chosen (and creates them then).
std::string DefaultPicFolderPath();
std::string DefaultVideoFolderPath();
// GetDataFolder() + "Install/", created.
std::string GetInstallFolder();
// The folder of the running executable; empty when it cannot be read, so
// that paths built on it become relative to the working directory.
std::string GetProgramFolder();
// The pictures' folder: ResourceFolderFor(GetProgramFolder()) (not created).
std::string GetResourceFolder();
// programFolder + "Resources/" (the build tree) unless only the installed
// layout's folder exists: <prefix>/share/ravik/ for a program in <prefix>/bin/.
std::string ResourceFolderFor(const std::string& programFolder);

// path with one "/" at its end: added when missing ("/" stays "/").
std::string WithSlash(std::string path);

// The folder part of an executable path, "/" included; empty without one.
std::string ProgramFolderFromExecutable(const std::string& executablePath);
