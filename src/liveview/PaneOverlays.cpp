// CVideoWnd: what the pane draws over its picture besides the recording
// time (statistics, zoom factor, the reconnecting notice) and the mouse's
// digital zoom.  The pane clock runs while the pane shows a camera: it keeps
// the notice's seconds current and samples the statistics once a second.
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "camera/CMyCamera.h"
#include "camera/CameraSession.h"
#include "liveview/CVideoWnd.h"
#include "liveview/PaneReconnectNotice.h"
#include "videolib/Clock.h"

namespace {
constexpr int64_t kStatsPeriodUs = 1'000'000;
constexpr int kFactorFontPixels = 14;
constexpr double kNotchDelta = 120.0;  // angle delta of one wheel notch
}  // namespace

void CVideoWnd::OverlaysFollowCamera(bool attached) {
  CMyCamera* camera = camera_;
  reconnects_.Reset(attached && camera && camera->connected);
  sink_.ForgetArrivals();
  renderer_->SetPart(PaneZoom().Part());
  QMetaObject::invokeMethod(
      this,
      [this, attached] {
        zoom_.Reset();
        panFrom_.reset();
        statsOverlay_.Reset();
        latency_ = CaptureLatency{};  // another camera, another clock
        statsSampledUs_ = 0;
        noticeSecond_ = -1;
        if (attached)
          paneClock_.start();
        else
          paneClock_.stop();
      },
      Qt::QueuedConnection);
}

void CVideoWnd::SetStatisticsShown(bool shown) {
  if (statisticsShown_ == shown) return;
  statisticsShown_ = shown;
  statsOverlay_.Reset();
  statsSampledUs_ = 0;
  // The first sample is the baseline the next one measures from.
  if (shown) SampleStatistics(videolib::MonotonicUs());
  update();
}

void CVideoWnd::SampleStatistics(int64_t nowUs) {
  std::shared_lock<std::shared_mutex> inUse(cameraUse_);
  CMyCamera* camera = camera_;
  CameraSession* session = session_;
  VelmorCameraStats stats{};
  if (!camera || !session || !session->Statistics(&stats)) {
    statsOverlay_.Reset();
    return;
  }
  // Counted afresh when the pane watches another session.
  statsOverlay_.Sample(nowUs, session, stats, camera->pictureWidth, camera->pictureHeight, reconnects_.Count());
  statsSampledUs_ = nowUs;
}

void CVideoWnd::PaneClockTick() {
  const int64_t now = videolib::MonotonicUs();
  const int64_t quiet = QuietUs(sink_.LastArrivalUs(), now);
  const int64_t second = quiet < 0 ? -1 : quiet / 1'000'000;
  bool repaint = second != noticeSecond_;
  if (statisticsShown_ && now - statsSampledUs_ >= kStatsPeriodUs) {
    SampleStatistics(now);
    repaint = true;
  }
  if (repaint) update();
}

QString CVideoWnd::ReconnectNotice() const {
  if (!camera_.load()) return {};
  const int64_t quiet = QuietUs(sink_.LastArrivalUs(), videolib::MonotonicUs());
  return quiet < 0 ? QString() : ReconnectNoticeText(quiet);
}

void CVideoWnd::PaintOverlays(QPainter& painter, CMyCamera* camera) {
  if (!camera) return;
  const QRect picture = PictureRect();
  if (zoom_.Active()) {
    QFont font = painter.font();
    font.setPixelSize(kFactorFontPixels);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // In the trailing bottom corner: bottom left when the pane reads right to left.
    painter.drawText(picture.adjusted(8, 0, -8, -6), Qt::AlignTrailing | Qt::AlignBottom,
                     PaneZoom::FactorText(zoom_.Factor()));
  }
  const int64_t quiet = QuietUs(sink_.LastArrivalUs(), videolib::MonotonicUs());
  noticeSecond_ = quiet < 0 ? -1 : quiet / 1'000'000;
  if (quiet >= 0) PaintReconnectNotice(painter, picture, quiet);
  if (statisticsShown_) statsOverlay_.Paint(painter, picture);
}

void CVideoWnd::ResetZoom() {
  panFrom_.reset();
  if (!zoom_.Active()) return;
  zoom_.Reset();
  ApplyZoom();
}

void CVideoWnd::ApplyZoom() {
  renderer_->SetPart(zoom_.Part());
  RequestRepaint();
}

void CVideoWnd::wheelEvent(QWheelEvent* event) {
  // Only a picture can be enlarged; elsewhere the wheel is the view's.
  const QRect picture = PictureRect();
  if (!camera_.load() || !sink_.HasPicture() || !picture.contains(event->position().toPoint()))
    return event->ignore();
  const QPointF at = event->position() - QPointF(picture.topLeft());
  if (zoom_.WheelAt(at, QSizeF(picture.size()), event->angleDelta().y() / kNotchDelta)) ApplyZoom();
  event->accept();
}

bool CVideoWnd::PanWithMouse(QMouseEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // Left unhandled: the view behind still sees the press (its side
      // buttons lie over a pane), and the moves come here all the same.
      if (event->button() == Qt::LeftButton && zoom_.Active()) panFrom_ = event->position();
      return false;
    case QEvent::MouseMove: {
      if (!panFrom_ || !(event->buttons() & Qt::LeftButton)) return false;
      const QPointF delta = event->position() - *panFrom_;
      panFrom_ = event->position();
      if (zoom_.PanBy(delta, QSizeF(PictureRect().size()))) ApplyZoom();
      event->accept();
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!panFrom_ || event->button() != Qt::LeftButton) return false;
      panFrom_.reset();
      event->accept();
      return true;
    default:
      return false;
  }
}
