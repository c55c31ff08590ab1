#include "platform/AppIdentity.h"

#include "util/Versions.h"

std::string ApplicationUserModelId() { return "Velmor.Domiva.Ravik." + GetFileVersionText(); }
