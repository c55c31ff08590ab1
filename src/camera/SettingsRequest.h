#pragma once
// What every "Camera Settings" command does (the camera list's menu, the
// pane's menu): ask the camera for its settings record under the Loading
// notice.  Its answer opens the settings window of the camera's pane; its
// time-out, while no window is open, says the list could not be had.
//
// Threads: any thread.
class CMyCamera;

// False (nothing sent, no notice) when the camera is not connected.
bool RequestSettingsWindow(CMyCamera& camera);
// Whether the command is offered: only for a connected camera.
bool CanRequestSettingsWindow(const CMyCamera& camera);
