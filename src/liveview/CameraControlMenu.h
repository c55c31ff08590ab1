#pragma once
// An ONVIF camera's commands in its pane menu: the state of its sign-in and
// clock as last learnt (a refused password, a clock off by more than
// onvifcam::kClockTolerance), "Synchronise the camera's clock", and for a
// camera that moves its presets and home position.  A camera not learnt
// yet shows the moving commands; choosing one learns it first and a camera
// without PTZ then says so.
//
// Threads: user-interface thread.  The answers change nothing once the
// control (the camera) or the owner is gone.
class QMenu;
class QWidget;
namespace onvifcam {
class CameraControl;
}

void AddCameraControlCommands(QMenu& menu, QWidget* owner, onvifcam::CameraControl& control);
