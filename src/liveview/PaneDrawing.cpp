// CVideoWnd: having the renderer prepare pictures on the drawing thread, and
// painting the pane (title bar, picture, recording time) on the
// user-interface thread.
#include <QPainter>

#include "camera/CMyCamera.h"
#include "controls/CSkinButton.h"
#include "controls/Mirroring.h"
#include "controls/UiMetrics.h"
#include "liveview/CVideoWnd.h"
#include "liveview/PaneArt.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "state/ProcessState.h"
#include "util/Log.h"
#include "util/WallClock.h"
#include "videolib/Clock.h"

namespace {
const QColor kTitleColour(4, 20, 32);
const QColor kSelectedFrame(190, 92, 60);
const QColor kNormalFrame(100, 100, 100);
const QColor kConnectingText(255, 0, 0);
constexpr int kIconField = 20;
constexpr int kGap = 5;

// Draws image centred in box (or nothing for a picture that failed to load).
void DrawIcon(QPainter& painter, const QImage& image, const QRect& box) {
  if (image.isNull()) return;
  const QSize size = image.deviceIndependentSize().toSize();  // "@2x" pictures cover their design size
  painter.drawImage(QPoint(box.left() + (box.width() - size.width()) / 2,
                           box.top() + (box.height() - size.height()) / 2),
                    image);
}
}  // namespace

void CVideoWnd::ScheduleRepaint() {
  if (repaintPending_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        repaintPending_ = false;
        update();
      },
      Qt::QueuedConnection);
}

void CVideoWnd::DrawPicture() {
  std::shared_lock<std::shared_mutex> inUse(cameraUse_);
  CMyCamera* camera = camera_;
  // A camera that went quiet keeps its last picture (dimmed by the notice),
  // prepared again when the pane's size or zoom changes.
  const bool showsPicture = camera && (camera->connected || sink_.LastArrivalUs() != 0);
  if (showsPicture && renderer_->Prepare(sink_)) RefreshQualityTip();
  ScheduleRepaint();
}

void CVideoWnd::paintEvent(QPaintEvent*) {
  std::shared_lock<std::shared_mutex> inUse(cameraUse_);
  if (buttonsNeedLayout_.exchange(false) || width() != laidOutTitleWidth_) LayOutButtons();
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  CMyCamera* camera = camera_;
  const bool connected = camera && camera->connected;
  if (toolbarShown_ && !zoomed_) PaintTitleBar(painter, camera, connected);
  if (connected || (camera && sink_.LastArrivalUs() != 0)) {
    if (const auto captureUs = renderer_->Draw(painter, PictureRect().topLeft())) {
      sink_.CountShown(*captureUs);
      // The camera's clock may step (a day, or from 1970 after a boot): the
      // figure is unknown then, never minus a day.
      const auto latency =
          *captureUs > 0 ? latency_.Sample(*captureUs, WallClockUs(), videolib::MonotonicUs()) : std::nullopt;
      statsOverlay_.PictureShown(latency ? *latency : -1);
      const std::string line = pictureGaps_.PictureShown(index_, camera->uid, videolib::MonotonicUs());
      if (!line.empty()) WriteLog("%s", line.c_str());
    }
  }
  PaintOverlays(painter, camera);
  if (camera) PaintRecordingOverlay(painter, *camera);
  if (camera) PaintSoundOverlay(painter, *camera);
  if (!zoomed_) {
    painter.setPen(selected_ ? kSelectedFrame : kNormalFrame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void CVideoWnd::PaintTitleBar(QPainter& painter, CMyCamera* camera, bool connected) {
  const PaneArt& art = art_;
  const QRect title = TitleRect();
  // Laid out left to right and shown through the kit's rule: a right-to-left
  // pane reads from its right edge.  The icons are pictures of things and
  // keep their faces.
  const auto shown = [this](const QRect& r) { return VisualRect(this, r); };
  painter.fillRect(title, kTitleColour);
  painter.setFont(MakeUiFont(-14));

  const int model = camera ? camera->modelIndex : 0;
  const int isHD = camera ? camera->isHD.load() : -1;
  const QImage& quality = art.toolbar[ShowsHdIcon(qualityChoice_, isHD) ? kIconResolutionHD : kIconResolutionSD];
  const int qualityWidth = model == kModelWithoutQuality ? 0 : (quality.isNull() ? 16 : quality.width());
  int x = title.left() + kGap;
  if (connected) {
    if (model != kModelWithoutQuality) DrawIcon(painter, quality, shown(QRect(x, title.top(), qualityWidth, title.height())));
    x += qualityWidth + kGap;
    if (camera->IsLocal()) {
      // A camera on the local network has no Wi-Fi signal or battery to
      // tell: the LAN picture stands in the place of both.
      DrawIcon(painter, art.lan, shown(QRect(x, title.top(), kIconField, title.height())));
      x += 2 * (kIconField + kGap);
    } else {
      const int networkType = camera->networkType;
      const int bars = apiGetSignalLevel(networkType, camera->signalValue);
      DrawIcon(painter, art.signal[SignalIconIndex(networkType, bars)], shown(QRect(x, title.top(), kIconField, title.height())));
      x += kIconField + kGap;
      DrawIcon(painter, art.battery[BatteryIconIndex(camera->batteryLevel)], shown(QRect(x, title.top(), kIconField, title.height())));
      x += kIconField + kGap;
    }
    const int rateWidth = painter.fontMetrics().horizontalAdvance(QStringLiteral("999KB/s"));
    painter.setPen(Qt::white);
    painter.drawText(shown(QRect(x, title.top(), rateWidth, title.height())), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(RateText(camera->bitRate1, camera->bitRate2)));
    x += rateWidth;
  } else if (camera) {
    x += qualityWidth;
    painter.setPen(kConnectingText);
    // A camera refused for showing another key stays down until the user acts: say why.
    const bool identityChanged = camera->identityChanged.load() != 0;
    const QString state = QString::fromStdString(
        LoadText(identityChanged ? TextId::kCameraIdentityChanged : TextId::kConnecting));
    const int stateWidth = identityChanged ? painter.fontMetrics().horizontalAdvance(state) + kGap : 80;
    painter.drawText(shown(QRect(x, title.top(), stateWidth, title.height())), Qt::AlignLeft | Qt::AlignVCenter,
                     state);
    x += stateWidth;
  }

  const QRect closeBox = Button(kButtonClose)->geometry();
  DrawIcon(painter, art.toolbar[kIconClose], closeBox);
  if (connected && (title.width() > 340 || mouseOver_)) {
    DrawIcon(painter, art.toolbar[camera->recording ? kIconRecordStart : kIconRecordStop],
             Button(kButtonRecord)->geometry());
    DrawIcon(painter, art.toolbar[kIconCapture], Button(kButtonCapture)->geometry());
    DrawIcon(painter, art.toolbar[camera->listening ? kIconMuteStart : kIconMuteStop],
             Button(kButtonListen)->geometry());
    DrawIcon(painter, art.toolbar[camera->speaking ? kIconSpeakStart : kIconSpeakStop],
             Button(kButtonSpeak)->geometry());
  }
  if (camera) {
    const int nameEnd = LayoutGeometry(Button(kButtonClose)).left() - kGap;
    const QRect nameBox = shown(QRect(x + kGap, title.top(), nameEnd - (x + kGap), title.height()));
    if (nameBox.width() > 0) {
      painter.setPen(Qt::white);
      const QString name = QString::fromStdString(camera->DeviceName());
      painter.drawText(nameBox, Qt::AlignCenter,
                       painter.fontMetrics().elidedText(name, Qt::ElideRight, nameBox.width()));
    }
  }
}

void CVideoWnd::PaintRecordingOverlay(QPainter& painter, CMyCamera& camera) {
  if (state_.autoRecordVideo || !camera.recording) return;
  const int seconds = camera.recordSeconds;
  const QString text = QString::fromStdString(RecordingTimeText(seconds));
  painter.setFont(MakeUiFont(-20));
  const QFontMetrics metrics = painter.fontMetrics();
  const int top = (toolbarShown_ && !zoomed_ ? kTitleHeight : 0) + 4;
  const int right = width() - 10;
  const int textWidth = metrics.horizontalAdvance(text);
  painter.setPen(Qt::white);
  // The time sits at the trailing top corner: top left in a right-to-left pane.
  painter.drawText(VisualRect(this, QRect(right - textWidth, top, textWidth, metrics.height())),
                   Qt::AlignCenter, text);
  if (seconds % 2 != 0) return;
  const QImage& dot = art_.recordingDot;
  const QSize dotSize = dot.isNull() ? QSize(10, 10) : dot.deviceIndependentSize().toSize();
  const QRect dotBox = VisualRect(this, QRect(right - textWidth - 3 - dotSize.width(),
                                              top + (metrics.height() - dotSize.height()) / 2,
                                              dotSize.width(), dotSize.height()));
  if (dot.isNull()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(230, 30, 30));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(dotBox);
  } else {
    painter.drawImage(dotBox.topLeft(), dot);
  }
}
