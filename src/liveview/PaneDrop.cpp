/*
 * Moves cameras and panes between panes by drag and drop and turns a drop into a grid worker
 * message. Drag data is tagged with this process's id, so a payload from another process is
 * refused. DragStartTracker decides when a left-button press has moved far enough to start a drag,
 * and the pane then carries its own index. dragEnterEvent, dragMoveEvent and dropEvent each accept
 * only what DropRequestFor turns into a request, and the drop posts that request.
 */
#include "liveview/PaneDrop.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <unistd.h>

#include "liveview/CVideoWnd.h"
#include "liveview/GridLayout.h"
#include "liveview/GridWorker.h"
#include "liveview/WorkerMessages.h"

namespace {
// The payload text is "pid:value". For example, pane index 3 dragged from process 1200 becomes
// "1200:3".
QByteArray Payload(int64_t value) {
  return QByteArray::number(static_cast<qint64>(getpid())) + ':' + QByteArray::number(static_cast<qint64>(value));
}

// The value of a payload this process made, or none.
std::optional<int64_t> ValueOf(const QMimeData* data, const char* type) {
  if (!data || !data->hasFormat(QLatin1String(type))) return std::nullopt;
  const QList<QByteArray> parts = data->data(QLatin1String(type)).split(':');
  bool pidOk = false, valueOk = false;
  // There must be exactly two parts, both must parse, and the pid must be this process's. "1200:3"
  // read in process 1200 gives 3, and in any other process gives none.
  if (parts.size() != 2 || parts[0].toLongLong(&pidOk) != getpid() || !pidOk) return std::nullopt;
  const int64_t value = parts[1].toLongLong(&valueOk);
  if (!valueOk) return std::nullopt;
  return value;
}
}  // namespace

QMimeData* NewCameraDragData(int64_t cameraIdentity) {
  auto* data = new QMimeData;
  data->setData(QLatin1String(kCameraMimeType), Payload(cameraIdentity));
  return data;
}

QMimeData* NewPaneDragData(int paneIndex) {
  auto* data = new QMimeData;
  data->setData(QLatin1String(kPaneMimeType), Payload(paneIndex));
  return data;
}

std::optional<DropRequest> DropRequestFor(const QMimeData* data, int target) {
  // Targets outside 0..kPaneCount-1 are refused.
  if (target < 0 || target >= kPaneCount) return std::nullopt;
  // A camera payload is checked before a pane payload and needs a positive identity. The target
  // pane goes in wParam and the identity in lParam.
  if (const auto camera = ValueOf(data, kCameraMimeType); camera && *camera > 0)
    return DropRequest{WM_GRID_DROP_CAMERA, static_cast<uintptr_t>(target), static_cast<intptr_t>(*camera)};
  // A pane payload must name a different valid pane, so dropping a pane onto itself yields no
  // request and the drag is refused there.
  if (const auto pane = ValueOf(data, kPaneMimeType); pane && *pane >= 0 && *pane < kPaneCount && *pane != target)
    return DropRequest{WM_GRID_SWAP_PANES, static_cast<uintptr_t>(target), static_cast<intptr_t>(*pane)};
  return std::nullopt;
}

// Only a left-button press arms the tracker, and any other button disarms it.
void DragStartTracker::Press(const QMouseEvent& event) {
  if (event.button() == Qt::LeftButton)
    pressedAt_ = event.position().toPoint();
  else
    pressedAt_.reset();
}

bool DragStartTracker::Moved(const QMouseEvent& event) {
  // A move with no armed press, or with the left button no longer held, disarms the tracker.
  if (!pressedAt_ || !(event.buttons() & Qt::LeftButton)) {
    pressedAt_.reset();
    return false;
  }
  // Below the platform's drag distance the press stays armed. Past it the tracker disarms, so one
  // press starts at most one drag.
  if ((event.position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return false;
  pressedAt_.reset();
  return true;
}

// --- the pane's side

void CVideoWnd::StartPaneDrag() {
  // A full-screen pane has no other pane to land on; an empty one has nothing to carry.
  if (zoomed_ || !camera_.load()) return;
  auto* drag = new QDrag(this);  // Qt deletes it after exec
  drag->setMimeData(NewPaneDragData(index_));
  const QImage front = FrontPicture();
  // The drag picture is the pane's front picture scaled to 160 pixels wide, and it is left out
  // when there is no picture.
  if (!front.isNull()) drag->setPixmap(QPixmap::fromImage(front.scaledToWidth(160, Qt::FastTransformation)));
  drag->exec(Qt::MoveAction);
}

void CVideoWnd::dragEnterEvent(QDragEnterEvent* event) {
  // Accepting only what DropRequestFor accepts makes the cursor show refusal over the source pane
  // itself and for foreign data.
  if (DropRequestFor(event->mimeData(), index_))
    event->acceptProposedAction();
  else
    event->ignore();
}

void CVideoWnd::dragMoveEvent(QDragMoveEvent* event) {
  if (DropRequestFor(event->mimeData(), index_))
    event->acceptProposedAction();
  else
    event->ignore();
}

void CVideoWnd::dropEvent(QDropEvent* event) {
  const auto request = DropRequestFor(event->mimeData(), index_);
  if (!request) return event->ignore();
  PostToGridWorker(request->message, request->wParam, request->lParam);
  event->acceptProposedAction();
}
