/*
 * Returns the desktop entry id given by the RAVIK_DESKTOP_ID macro.
 */
#include "platform/AppIdentity.h"

const char* DesktopEntryId() { return RAVIK_DESKTOP_ID; }
