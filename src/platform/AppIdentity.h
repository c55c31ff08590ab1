#pragma once
#include <string>

// The program's name: its folders, its configuration file, its keyring
// entries and its log lines are named after it.
inline constexpr char appName[] = "Ravik";

// "Velmor.Domiva.Ravik.<a.b.c.d>": the identity desktops group the
// windows of this build under (set as the desktop file name).
std::string ApplicationUserModelId();
