// CVideoWnd: talking to the camera by holding the speak button or the talk
// key, the sound level meter, and the notice of a missing or busy microphone.
#include <QPainter>
#include <QTimer>
#include <chrono>

#include "camera/CMyCamera.h"
#include "camera/CameraSession.h"
#include "camera/CameraList.h"
#include "liveview/CVideoWnd.h"
#include "liveview/GridWorker.h"
#include "liveview/PaneSoundOverlay.h"
#include "liveview/WorkerMessages.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
// How long the microphone notice stays; the repaint timer below fires 50 ms later, so
// MicrophoneNotice already returns 0 by then.
constexpr int kMicNoticeMs = 4000;

// A steady clock, so a wall-clock change neither stretches nor cuts the notice or the button
// timings.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// Key push-to-talk starts only on a connected camera; pushToTalk_ gets whether the camera already
// speaks and returns the action that ApplyTalkAction turns into a message.
void CVideoWnd::BeginPushToTalk() {
  CMyCamera* camera = camera_;
  if (camera && camera->connected) ApplyTalkAction(pushToTalk_.KeyPressed(camera->speaking != 0));
}

// The release is passed on even without a camera so pushToTalk_ sees every release;
// ApplyTalkAction then drops it when there is no camera.
void CVideoWnd::EndPushToTalk() { ApplyTalkAction(pushToTalk_.KeyReleased()); }

// Unlike the key, the button needs only a camera, not a connection; the press and release carry
// NowMs times for pushToTalk_.
void CVideoWnd::SpeakButtonPressed() {
  CMyCamera* camera = camera_;
  if (camera) ApplyTalkAction(pushToTalk_.ButtonPressed(camera->speaking != 0, NowMs()));
}

void CVideoWnd::SpeakButtonReleased() { ApplyTalkAction(pushToTalk_.ButtonReleased(NowMs())); }

// StartHeld sends kSpeakHeld, Latch sends kSpeakStart, and any other action but None sends
// kSpeakStop; None or no camera sends nothing.
void CVideoWnd::ApplyTalkAction(PanePushToTalk::Action action) {
  CMyCamera* camera = camera_;
  if (!camera || action == PanePushToTalk::Action::None) return;
  uintptr_t mode = kSpeakStop;
  switch (action) {
    case PanePushToTalk::Action::StartHeld: mode = kSpeakHeld; break;
    case PanePushToTalk::Action::Latch: mode = kSpeakStart; break;
    default: break;
  }
  // The tip names the next step: after a stop it offers to start speaking, otherwise to stop.
  SetTipLater(kButtonSpeak, mode == kSpeakStop ? TextId::kStartSpeaking : TextId::kStopSpeaking);
  // The camera goes by identity, not address, so the worker can look it up and skip one that is
  // gone.
  PostToGridWorker(WM_GRID_SPEAK, mode, CCameraList::IdentityOf(camera));
  ScheduleRepaint();
}

// busy picks the busy text over the missing one, and the deadline is four seconds from now.
void CVideoWnd::MicrophoneFailed(bool busy) {
  micNotice_ = busy ? TextId::kMicrophoneBusy : TextId::kMicrophoneMissing;
  micNoticeUntilMs_ = NowMs() + kMicNoticeMs;
  // The notice goes when its time is up even on a pane with no new picture.
  QMetaObject::invokeMethod(
      this, [this] { QTimer::singleShot(kMicNoticeMs + 50, this, [this] { update(); }); }, Qt::QueuedConnection);
  ScheduleRepaint();
  // The grid worker is told as well, apart from this pane's own notice.
  PostToWorker(WM_GRID_MIC_FAILED);
}

// Zero means no notice; past the deadline it is zero whatever micNotice_ holds.
int CVideoWnd::MicrophoneNotice() const { return NowMs() < micNoticeUntilMs_ ? micNotice_.load() : 0; }

// The notice is painted even when the camera is idle; the level meter shows only while connected
// and speaking or listening, the microphone's level taking precedence over the heard one.
void CVideoWnd::PaintSoundOverlay(QPainter& painter, CMyCamera& camera) {
  const QRect picture = PictureRect();
  if (const int notice = MicrophoneNotice())
    PaintPaneNotice(painter, picture, QString::fromStdString(LoadText(notice)));
  if (!camera.connected || !(camera.speaking || camera.listening)) return;
  CameraSession* session = session_;
  // Without a session there are no levels, so no meter.
  if (!session) return;
  int microphone = 0, heard = 0;
  session->SoundLevels(&microphone, &heard);
  if (camera.speaking)
    PaintLevelMeter(painter, picture, microphone, true);
  else
    PaintLevelMeter(painter, picture, heard, false);
}
