#pragma once
#include <string>

// "Velmor.Domiva.Ravik.<a.b.c.d>": the identity desktops group the
// windows of this build under (set as the desktop file name).
std::string ApplicationUserModelId();
