#pragma once
// The context menu of a camera (its entry in the camera list, the pane that
// shows it): "Camera Settings", which does what the pane's settings command
// does (offered only while the camera is connected), and "Forget the
// camera's identity" (after a confirmation; for a camera that was reset).
//
// Threads: user-interface thread.
#include <QPoint>
#include <cstdint>
#include <functional>

class QMenu;
class QWidget;
class CCameraList;
class CMyCamera;

// Pops the menu up at globalPos without waiting for it (the menu deletes
// itself when it closes).  The camera is looked up again in cameras (which
// outlives the menu) when the command is chosen, so a camera that left the
// list meanwhile is skipped.  addMore adds the owner's own commands after it
// (the pane's statistics toggle).
QMenu* PopUpCameraSettingsMenu(QWidget* owner, const QPoint& globalPos, const CMyCamera& camera,
                               CCameraList& cameras, const std::function<void(QMenu&)>& addMore = {});
