#pragma once
// The window side of the process-wide HUD: requests made on any thread
// through strings/Hud.h are queued, as one copied request each, to the UI
// thread, which closes the notice showing and opens the new one over the
// HUD owner.  Without an owner nothing is shown.
#include <QWidget>

#include "strings/Hud.h"

class CMessageBoxHud;

// UI thread, after the QApplication exists.  Installs the service into
// strings/Hud.h; calling it again replaces nothing and is harmless.
void InstallHudService();
// UI thread.  After it returns no request reaches the windows any more.
void RemoveHudService();

// UI thread.  The window HUDs are centred over; returns the previous owner
// so that a window that takes the HUD while open can give it back.
QWidget* SetHudOwner(QWidget* owner);
QWidget* GetHudOwner();

// The notice showing now, or null.  UI thread.
CMessageBoxHud* CurrentHud();

// What the installed service does with one request; any thread.  Lets a
// caller pass a request whose duration differs from the fixed forms.
void PostHudRequest(const HudRequest& request);
