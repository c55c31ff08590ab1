#include "liveview/CVideoWnd.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include "camera/CMyCamera.h"
#include "camera/CameraSession.h"
#include "camera/Services.h"
#include "util/Log.h"
#include "controls/CSkinButton.h"
#include "controls/Mirroring.h"
#include "liveview/CameraControlMenu.h"
#include "liveview/CameraSettingsMenu.h"
#include "liveview/CpuPaneRenderer.h"
#include "liveview/GridWorker.h"
#include "liveview/PaneArt.h"
#include "liveview/WorkerMessages.h"
#include "state/ProcessState.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
constexpr int kQualityHoldMs = 10000;
// The reconnecting notice counts seconds; half a second keeps it in step.
constexpr int kPaneClockMs = 500;
constexpr int kButtonIds[] = {kButtonClose,  kButtonSettings, kButtonListen, kButtonCapture,
                              kButtonRecord, kButtonSpeak,    kButtonQuality};

QString Text(int id) { return QString::fromStdString(LoadText(id)); }
}  // namespace

CVideoWnd::CVideoWnd(int index, QWidget* view, const Services& services)
    : QWidget(view),
      index_(index),
      shell_(services.shell),
      state_(*services.state),
      art_(SharedPaneArt(services.state->resourceFolder.Get())),
      cameras_(*services.cameras),
      sink_([this] { drawing_.Request(); }),
      recording_([this](bool recording) { RecordingChanged(recording); }, services.shell, *services.state),
      renderer_(std::make_unique<CpuPaneRenderer>()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setAcceptDrops(true);
  setGeometry(0, 0, 0, 0);
  for (int id : kButtonIds) {
    auto* button = new CSkinButton(this, id);
    button->setGeometry(0, 0, 16, 16);
    buttons_.push_back(button);
  }
  // Named from the start, so that a screen reader finds no nameless button
  // even on a pane the grid has not laid out yet.
  AddTooltipsOnce();
  // The settings command has no button on the pane: never placed, never enabled.
  Button(kButtonSettings)->setEnabled(false);
  Button(kButtonSettings)->hide();
  // A click uses the camera under cameraUse_, like a paint.
  auto onClick = [this](int id, void (CVideoWnd::*action)()) {
    connect(Button(id), &QAbstractButton::clicked, this, [this, action] {
      std::shared_lock<std::shared_mutex> inUse(cameraUse_);
      (this->*action)();
    });
  };
  onClick(kButtonClose, &CVideoWnd::PressCloseButton);
  onClick(kButtonListen, &CVideoWnd::PressListenButton);
  onClick(kButtonCapture, &CVideoWnd::PressCaptureButton);
  onClick(kButtonRecord, &CVideoWnd::PressRecordButton);
  // Held, the speak button talks until released; a click toggles.
  connect(Button(kButtonSpeak), &QAbstractButton::pressed, this, [this] {
    std::shared_lock<std::shared_mutex> inUse(cameraUse_);
    SpeakButtonPressed();
  });
  connect(Button(kButtonSpeak), &QAbstractButton::released, this, [this] {
    std::shared_lock<std::shared_mutex> inUse(cameraUse_);
    SpeakButtonReleased();
  });
  onClick(kButtonQuality, &CVideoWnd::PressQualityButton);

  qualityHold_.setSingleShot(true);
  qualityHold_.setInterval(kQualityHoldMs);
  connect(&qualityHold_, &QTimer::timeout, this, [this] {
    std::shared_lock<std::shared_mutex> inUse(cameraUse_);
    qualityChoice_ = -1;
    RefreshQualityTip();
    update();
  });

  paneClock_.setInterval(kPaneClockMs);
  connect(&paneClock_, &QTimer::timeout, this, &CVideoWnd::PaneClockTick);

  // A visible child from the start; with an empty rectangle it shows nothing.
  show();
}

CVideoWnd::~CVideoWnd() {
  drawing_.Stop();
  // The grid closes a shown camera before it destroys its pane.
  if (camera_.load()) WriteLog("pane %d destroyed with its camera still attached", index_);
}

CSkinButton* CVideoWnd::Button(int id) const {
  for (CSkinButton* button : buttons_)
    if (button->Id() == id) return button;
  return nullptr;
}

QRect CVideoWnd::TitleRect() const { return QRect(0, 0, width(), kTitleHeight); }

QRect CVideoWnd::PictureRect() const {
  QRect r = rect();
  if (zoomed_) return r;
  if (toolbarShown_) r.setTop(kTitleHeight);
  return r.adjusted(2, 2, -2, -2);
}

void CVideoWnd::SetPaneRect(const PaneRect& r) {
  rect_ = r.IsEmpty() ? PaneRect{} : r;
  ShowAt(rect_.ToQRect());
}

void CVideoWnd::ShowAt(const QRect& geometry) {
  setGeometry(geometry.isValid() ? geometry : QRect());
  UpdatePictureTarget();
  RequestRepaint();
}

void CVideoWnd::UpdatePictureTarget() {
  const QRect picture = PictureRect();
  renderer_->SetTargetSize(picture.isValid() ? picture.size() : QSize());
  update();
}

void CVideoWnd::RequestRepaint() {
  if (!drawing_.Request()) ScheduleRepaint();
}

void CVideoWnd::SetSelected(bool selected) {
  if (selected_.exchange(selected) == selected) return;
  ScheduleRepaint();
  // The keys and the pad move the selected pane's camera: a hold ends with it.
  if (!selected) QMetaObject::invokeMethod(this, [this] { StopCameraMove(); }, Qt::QueuedConnection);
}

void CVideoWnd::SetToolbarShown(bool shown) {
  if (toolbarShown_.exchange(shown) == shown) return;
  buttonsNeedLayout_ = true;
  QMetaObject::invokeMethod(this, [this] { UpdatePictureTarget(); RequestRepaint(); }, Qt::QueuedConnection);
}

void CVideoWnd::SetZoomed(bool zoomed) {
  if (zoomed_.exchange(zoomed) == zoomed) return;
  buttonsNeedLayout_ = true;
  UpdatePictureTarget();
  RequestRepaint();
}

void CVideoWnd::AddTooltipsOnce() {
  if (tooltipsAdded_) return;
  tooltipsAdded_ = true;
  Button(kButtonClose)->setToolTip(Text(TextId::kClose));
  Button(kButtonSettings)->setToolTip(Text(TextId::kSetting));
  Button(kButtonListen)->setToolTip(Text(TextId::kStartListening));
  Button(kButtonCapture)->setToolTip(Text(TextId::kCapture));
  Button(kButtonRecord)->setToolTip(Text(TextId::kStartRecording));
  Button(kButtonSpeak)->setToolTip(Text(TextId::kStartSpeaking));
  Button(kButtonQuality)->setToolTip(QStringLiteral("HD"));
}

void CVideoWnd::SetTipLater(int buttonId, int textId) { SetTipTextLater(buttonId, Text(textId)); }

void CVideoWnd::SetTipTextLater(int buttonId, const QString& text) {
  QMetaObject::invokeMethod(
      this, [this, buttonId, text] { Button(buttonId)->setToolTip(text); }, Qt::QueuedConnection);
}

void CVideoWnd::SetSession(CameraSession* session) {
  CMyCamera* camera = session ? &session->Camera() : nullptr;
  session_ = session;
  camera_ = camera;
  sink_.Watch(session ? session->Pictures() : nullptr);
  { std::unique_lock<std::shared_mutex> drained(cameraUse_); }  // readers of the old camera are done
  // An empty pane has nothing to prepare: its paints need no drawing thread.
  if (camera)
    drawing_.Start([this] { DrawPicture(); });
  else
    drawing_.Stop();
}

void CVideoWnd::SessionAttached() {
  RefreshQualityTip();
  StopQualityHoldTimer();
  sink_.SetHasPicture(false);
  OverlaysFollowCamera(true);
  MarkButtonsForLayout();
  RequestRepaint();
  // An ONVIF camera learns its profiles and clock now, so its pad and menu are ready.
  QMetaObject::invokeMethod(this, [this] {
    if (onvifcam::CameraControl* control = OnvifControl()) control->Learn([](const onvif::CallResult&) {});
  }, Qt::QueuedConnection);
}

void CVideoWnd::SessionDetached() {
  qualityChoice_ = -1;  // back to "automatic"
  qualityPinned_ = false;
  StopQualityHoldTimer();
  sink_.SetHasPicture(false);
  OverlaysFollowCamera(false);
  MarkButtonsForLayout();
  RequestRepaint();
  QMetaObject::invokeMethod(this, [this] { StopCameraMove(); }, Qt::QueuedConnection);
}

void CVideoWnd::ConnectionChanged() {
  if (CMyCamera* camera = camera_) {
    reconnects_.Update(camera->connected != 0);
    // A camera whose picture is lost is stopped rather than left turning unseen.
    if (!camera->connected) QMetaObject::invokeMethod(this, [this] { StopCameraMove(); }, Qt::QueuedConnection);
  }
  MarkButtonsForLayout();
  RequestRepaint();
}

void CVideoWnd::SpeakerFailed() { PostToWorker(WM_GRID_SPEAKER_FAILED); }

void CVideoWnd::SettingsArrived() { PostToWorker(WM_GRID_SETTINGS_WINDOW); }

void CVideoWnd::MarkButtonsForLayout() {
  buttonsNeedLayout_ = true;
  ScheduleRepaint();
}

void CVideoWnd::StopQualityHoldTimer() {
  QMetaObject::invokeMethod(this, [this] { qualityHold_.stop(); }, Qt::QueuedConnection);
}

bool CVideoWnd::QualityHoldRunning() const { return qualityHold_.isActive(); }

void CVideoWnd::RefreshQualityTip() {
  CMyCamera* camera = camera_;
  if (!camera || camera->recording) return;
  const int tip = QualityTipFor(camera->isHD);
  if (lastQualityTip_.exchange(tip) != tip) SetTipLater(kButtonQuality, tip);
}

void CVideoWnd::LayOutButtons() {
  const QRect title = TitleRect();
  if (title.width() != laidOutTitleWidth_) {
    laidOutTitleWidth_ = title.width();
    const int r = title.right() + 1;
    const int t = title.top() + 2;
    // Left-to-right places; the kit's rule mirrors them in a right-to-left pane.
    MoveWidget(Button(kButtonClose), QPoint(r - 25, t));
    MoveWidget(Button(kButtonRecord), QPoint(r - 50, t));
    MoveWidget(Button(kButtonCapture), QPoint(r - 75, t));
    MoveWidget(Button(kButtonListen), QPoint(r - 100, t));
    MoveWidget(Button(kButtonSpeak), QPoint(r - 125, t));
    MoveWidget(Button(kButtonQuality), QPoint(5, t));
  }
  ApplyButtonState();
}

void CVideoWnd::ApplyButtonState() {
  CMyCamera* camera = camera_;
  const bool connected = camera && camera->connected;
  const PaneButtonState s =
      ButtonStateFor(toolbarShown_, connected, zoomed_, camera ? camera->modelIndex : 0);
  Button(kButtonClose)->setEnabled(s.close);
  Button(kButtonSettings)->setEnabled(false);
  Button(kButtonListen)->setEnabled(s.listen);
  Button(kButtonCapture)->setEnabled(s.capture);
  Button(kButtonRecord)->setEnabled(s.record);
  // Nothing to speak to over RTSP: the button stays off and says why.
  const bool local = camera && camera->IsLocal();
  Button(kButtonSpeak)->setEnabled(s.speak && !local);
  const QString noSpeak = Text(TextId::kLocalCameraNoSpeak);
  if (local)
    Button(kButtonSpeak)->setToolTip(noSpeak);
  else if (Button(kButtonSpeak)->toolTip() == noSpeak)
    Button(kButtonSpeak)->setToolTip(Text(TextId::kStartSpeaking));
  Button(kButtonQuality)->setEnabled(s.quality);
  // Buttons are click areas over the icons the pane draws; a hidden title
  // bar or a zoomed pane has none to click.
  const bool visible = toolbarShown_ && !zoomed_;
  for (CSkinButton* button : buttons_)
    if (button->Id() != kButtonSettings) button->setVisible(visible);
}

void CVideoWnd::ExchangeQualityPin(CVideoWnd& other) {
  const bool mine = qualityPinned_;
  qualityPinned_ = other.qualityPinned_.exchange(mine);
}

QImage CVideoWnd::FrontPicture() const { return renderer_->FrontPicture(); }

void CVideoWnd::SetSettingsWindowOpen(bool open) { settingsWindowOpen_ = open; }

void CVideoWnd::PostToWorker(unsigned int message) { PostToGridWorker(message, 0, AsParam()); }

void CVideoWnd::mouseMoveEvent(QMouseEvent* event) {
  // A left drag on a zoomed picture pans it; only a whole picture is dragged to another pane.
  if (dragStart_.Moved(*event) && !zoom_.Active()) {
    StartPaneDrag();
    return event->accept();
  }
  // A zoomed pane fills the screen without title bars; a move must not bring them back.
  if (!zoomed_) PostToGridWorker(WM_GRID_MOUSE_MOVE, static_cast<uintptr_t>(index_), AsParam());
  if (PanWithMouse(event)) return;
  event->ignore();
}

void CVideoWnd::mousePressEvent(QMouseEvent* event) {
  dragStart_.Press(*event);
  emit clickedPane(index_);
  PanWithMouse(event);
  event->ignore();
}

void CVideoWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (PanWithMouse(event)) return;
  event->ignore();
}

void CVideoWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  // With the picture zoomed in, a double click is the way back out of it,
  // not into full screen.
  if (zoom_.Active()) {
    ResetZoom();
    return event->accept();
  }
  // The user looking closer at a camera that is away wants it back now, not
  // at its next scheduled attempt.
  {
    std::shared_lock<std::shared_mutex> inUse(cameraUse_);
    CMyCamera* camera = camera_;
    if (camera && !camera->connected) camera->RetryNow();
  }
  emit doubleClickedPane(index_);
  event->ignore();
}

void CVideoWnd::contextMenuEvent(QContextMenuEvent* event) {
  // The pane's settings button stays hidden; its command lives in this menu.
  std::shared_lock<std::shared_mutex> inUse(cameraUse_);
  CMyCamera* camera = camera_;
  // An ONVIF camera offers its own commands even while its picture is away:
  // a refused password or a wrong clock is what the user came to see.
  const bool onvif = camera && camera->IsLocal() && !camera->local->deviceUrl.empty();
  if (!camera || (!camera->connected && !onvif)) return event->ignore();
  inUse.unlock();  // OnvifControl reads the camera under its own lock
  onvifcam::CameraControl* control = onvif ? OnvifControl() : nullptr;
  inUse.lock();
  if (camera != camera_) return event->ignore();  // the pane's camera changed meanwhile
  PopUpCameraSettingsMenu(this, event->globalPos(), *camera, cameras_, [this, control](QMenu& menu) {
    QAction* statistics = menu.addAction(Text(TextId::kStatistics));
    statistics->setObjectName(QStringLiteral("StatisticsAction"));
    statistics->setCheckable(true);
    statistics->setChecked(statisticsShown_);
    connect(statistics, &QAction::triggered, this, &CVideoWnd::statisticsToggleRequested);
    if (control) AddCameraControlCommands(menu, this, *control);
  });
  event->accept();
}

void CVideoWnd::enterEvent(QEnterEvent* event) {
  mouseOver_ = true;
  update();
  QWidget::enterEvent(event);
}

void CVideoWnd::leaveEvent(QEvent* event) {
  mouseOver_ = false;
  update();
  QWidget::leaveEvent(event);
}
