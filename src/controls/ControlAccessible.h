#pragma once
// Screen-reader access to windowless controls.  They are no widgets, so Qt
// knows nothing of them: a host widget (any IControlHost with hosted
// controls) gets an accessible interface that lists its visible interactive
// controls after its child widgets, each with a role (push button, check
// box, editable text), its accessible name, state, place on screen and
// default action (the control's Activate).  A CSkinTab strip likewise lists
// its tabs (page tabs named by SetItemName, selected state, press action).
//
// Threads: user-interface thread only, like the controls.
class IControlHost;

// Installs the interface factory once per process; CControlList and
// CSkinTab call it.
void InstallControlAccessibility();

// Tells an active screen reader that the keyboard focus moved to control `id`.
void NotifyAccessibleFocus(IControlHost& host, int id);
