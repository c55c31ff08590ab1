#pragma once
// Opens the camera settings window of a pane over the main window: the view
// and the home panel are disabled while it is open, the pane routes its
// camera's answers to the window's answer thread, and when the window
// closes the pane forgets it and the two are enabled again.
//
// Threads: user-interface thread (the grid hands the request over).
#include "camera/Services.h"

class CMainFrame;
class CVideoWnd;

void OpenCameraSettingsWindow(CMainFrame& frame, const Services& services, CVideoWnd& pane);
