#pragma once
// Drag and drop on the grid: what a dragged camera (from the camera list) or
// a dragged pane carries, and the worker request a drop on a pane makes.  A
// camera dropped on a pane opens there and the camera it showed closes; a
// pane dropped on another exchanges the two cameras through the worker's
// move, so the stored pane indexes follow.  Drops land only on panes: the
// grid's background and everything else accept none.
//
// What is carried names things of this process only (a camera's identity, a
// pane index), so it carries the process id too, and a drag from another
// Ravik is refused instead of acting on whatever its numbers happen to name.
//
// Threads: user-interface thread (drags and drops are Qt events).
#include <QPoint>
#include <cstdint>
#include <optional>

class QMimeData;
class QMouseEvent;
class QWidget;

inline constexpr char kCameraMimeType[] = "application/x-ravik-camera";
inline constexpr char kPaneMimeType[] = "application/x-ravik-pane";

// New drag payloads; the caller (QDrag) owns them.
QMimeData* NewCameraDragData(int64_t cameraIdentity);
QMimeData* NewPaneDragData(int paneIndex);

struct DropRequest {
  unsigned int message;
  uintptr_t wParam;
  intptr_t lParam;
};

// The grid worker request a drop of `data` on pane `target` makes; none for
// foreign data, another process's drag, or a pane dropped on itself.
std::optional<DropRequest> DropRequestFor(const QMimeData* data, int target);

// When a press and move on a widget become a drag: the left button held over
// more than the platform's drag distance.  UI thread.
class DragStartTracker {
 public:
  void Press(const QMouseEvent& event);
  // True once per press, when the move starts the drag.
  bool Moved(const QMouseEvent& event);

 private:
  std::optional<QPoint> pressedAt_;
};
