// CVideoWndManager as the grid worker's model.  Worker thread: widget
// changes go to the user-interface thread as queued calls (OnUi), never
// waited for.
#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/CameraSessions.h"
#include "cloud/SignedInAccount.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/WorkerMessages.h"
#include "state/ProcessState.h"
#include "store/CameraDB.h"
#include "strings/Hud.h"
#include "util/Log.h"

void CVideoWndManager::SelectPane(int index) {
  CVideoWnd* next = Pane(index);
  // A missing pane leaves the selection untouched.
  if (!next) return;
  // The atomic exchange stores the new index and returns the old one in one step. Because the old
  // pane is deselected before the new one is selected, choosing the pane that is already selected
  // still leaves it selected.
  const int old = selected_.exchange(index);
  if (CVideoWnd* previous = Pane(old)) previous->SetSelected(false);
  next->SetSelected(true);
}

void CVideoWndManager::LayOut(int layoutCount) {
  // Only queued: the worker goes on at once, before the panes are placed.
  OnUi([this, layoutCount] { LayOutNow(layoutCount); });
}

void CVideoWndManager::InvalidateView() {
  OnUi([this] {
    if (view_) view_->update();
  });
}

void CVideoWndManager::PostToWorker(unsigned int message, uintptr_t wParam, intptr_t lParam) {
  // The message waits in the worker's queue behind the one being handled, which SetLayout's queued
  // closes rely on.
  worker_.Post(message, wParam, lParam);
}

void CVideoWndManager::MouseMovedOverPane(int) {
  OnUi([this] { ShowTitleBarsOnMouse(); });
}

int CVideoWndManager::PaneIndexOf(intptr_t pane) const {
  // All 32 slots are scanned, comparing each pane's parameter; -1 when none matches.
  for (int i = 0; i < kPaneCount; ++i)
    if (panes_[i] && panes_[i]->AsParam() == pane) return i;
  return -1;
}

CMyCamera* CVideoWndManager::PaneCamera(int index) const {
  CVideoWnd* pane = Pane(index);
  return pane ? pane->Camera() : nullptr;
}

void CVideoWndManager::Attach(int index, CMyCamera* camera, bool keep) {
  CVideoWnd* pane = Pane(index);
  // A null pane or camera, or a missing sessions service, makes the attach a silent no-op.
  if (pane && camera && services_.sessions) services_.sessions->Attach(*pane, *camera, keep);
}

void CVideoWndManager::Detach(int index, bool keep) {
  CVideoWnd* pane = Pane(index);
  if (pane && services_.sessions) services_.sessions->Detach(*pane, keep);
}

void CVideoWndManager::ExchangePanes(int a, int b) {
  CVideoWnd* first = Pane(a);
  CVideoWnd* second = Pane(b);
  // Exchanging a pane with itself does nothing. Otherwise the sessions, the picture objects and
  // the quality pins are exchanged, and both panes re-mark their buttons.
  if (!first || !second || a == b) return;
  // The subscriptions move; the sessions, their links, recordings and sound
  // go on undisturbed.
  if (services_.sessions) services_.sessions->Exchange(*first, *second);
  first->ExchangePictureObject(*second);
  first->ExchangeQualityPin(*second);
  first->MarkButtonsForLayout();
  second->MarkButtonsForLayout();
}

int CVideoWndManager::Snapshot(int index) {
  CVideoWnd* pane = Pane(index);
  // A missing pane reports 0, the same as a pane without a camera, which CaptureAll counts as
  // nothing captured.
  return pane ? pane->Snapshot() : 0;
}

int CVideoWndManager::Record(int index, bool start) {
  CVideoWnd* pane = Pane(index);
  // A missing pane reports -1, the "no camera" answer that RecordAll counts as no reply.
  if (!pane) return -1;
  return start ? pane->StartRecording() : pane->StopRecordingNow();
}

void CVideoWndManager::PressListenButton(int index) {
  if (CVideoWnd* pane = Pane(index)) pane->PressListenButton();
}

void CVideoWndManager::PressSpeakButton(int index) {
  if (CVideoWnd* pane = Pane(index)) pane->PressSpeakButton();
}

bool CVideoWndManager::HasSettingsWindow(int index) const {
  CVideoWnd* pane = Pane(index);
  return pane && pane->HasSettingsWindow();
}

void CVideoWndManager::OpenSettingsWindow(int index) {
  CVideoWnd* pane = Pane(index);
  if (!pane) return;
  pane->SetSettingsWindowOpen(true);
  CloseHud();
  // The flag is set at once on the worker, so another settings request that comes before the
  // user-interface thread acts already sees a window open. The pane is looked up again there by
  // index, and without a hook the window counts as closed at once, which clears the flag.
  OnUi([this, index] {
    CVideoWnd* shown = Pane(index);
    if (!shown) return;
    if (hooks_.openSettingsWindow)
      hooks_.openSettingsWindow(*shown);
    else
      SettingsWindowClosed(index);  // no window to wait for
  });
}

CMyCamera* CVideoWndManager::CameraFromParam(intptr_t param) const {
  // Only the worker removes cameras, so the camera found stays for this message.
  return services_.cameras->FindByIdentity(param);
}

intptr_t CVideoWndManager::ParamOf(const CMyCamera* camera) const {
  return CCameraList::IdentityOf(camera);
}

CameraFacts CVideoWndManager::Facts(const CMyCamera* camera) const {
  CameraFacts facts;
  // A null camera gives the defaults: no uid, not in a pane, index -1, no sound.
  if (!camera) return facts;
  facts.hasUid = !camera->uid.empty();
  facts.inPane = camera->inPane != 0;
  facts.videoWndIndex = camera->videoWndIndex;
  facts.listening = camera->listening != 0;
  facts.speaking = camera->speaking != 0;
  return facts;
}

void CVideoWndManager::SetSpeaking(CMyCamera* camera, bool on) {
  // The camera must not be null; it is dereferenced without a check.
  if (on) {
    camera->speaking = 1;
    apiCameraStartSoundToDevice(camera->cameraHandle, 0);
  } else {
    apiCameraStopSoundToDevice(camera->cameraHandle, 0);
    camera->speaking = 0;
  }
}

void CVideoWndManager::SetListening(CMyCamera* camera, bool on) {
  // The camera must not be null; it is dereferenced without a check.
  if (on) {
    camera->listening = 1;
    apiCameraStartSoundFromDevice(camera->cameraHandle, 0);
  } else {
    camera->listening = 0;
    apiCameraStopSoundFromDevice(camera->cameraHandle, 0);
  }
}

void CVideoWndManager::MarkTreeItemClosed(CMyCamera* camera) {
  if (!camera || !hooks_.markTreeItemClosed) return;
  // The uid, not the camera, crosses over: the camera may be gone by then.
  OnUi([this, uid = camera->uid] { hooks_.markTreeItemClosed(uid); });
}

void CVideoWndManager::StoreVideoWndIndex(CMyCamera* camera, int index) {
  // The index is stored by uid; -1 means the camera reopens in no particular pane.
  if (camera && services_.database) services_.database->SetVideoWndIndex(camera->uid, index);
}

void CVideoWndManager::RemoveCamera(CMyCamera* camera) {
  // Pending commands are dropped before the camera list removes the camera.
  if (services_.sessions) services_.sessions->DropPendingCommands(*camera);
  services_.cameras->Remove(camera);
}

void CVideoWndManager::ShowError(int textId) { ShowHudError(textId); }

void CVideoWndManager::StartReconnectPoll() {
  pollEnabled_ = true;
  OnUi([this] {
    // The isActive check lets repeated starts leave a running timer alone instead of restarting
    // its interval.
    if (!pollTimer_.isActive()) pollTimer_.start();
  });
}

void CVideoWndManager::RunReconnectPoll() {
  pollTickQueued_ = false;
  if (services_.sessions)
    services_.sessions->RunReconnectPoll([this] { return pollEnabled_.load(); });
  // The tick has just counted recordSeconds: all-day recording cuts and starts files.
  for (int i = 0; i < kPaneCount && pollEnabled_; ++i)
    if (CVideoWnd* pane = Pane(i)) pane->RecordingTick();
  // Every stage after the sessions' poll checks pollEnabled_, so a tick that runs after
  // StopReconnectPoll skips the remaining recording ticks and the quality pass.
  if (pollEnabled_) ApplyAutoQuality();
}

void CVideoWndManager::StopReconnectPoll() {
  pollEnabled_ = false;
  // The flag is cleared on the worker at once, while the timer stops later on the user-interface
  // thread.
  OnUi([this] { pollTimer_.stop(); });
}

void CVideoWndManager::StartUpdateCheck(int kind) {
  OnUi([this, kind] {
    if (hooks_.startUpdateCheck) hooks_.startUpdateCheck(kind);
  });
}

void CVideoWndManager::ClearAccountRecords() {
  // Pending commands are cleared first, then the account's password, then the stored device list.
  if (services_.sessions) services_.sessions->ClearPendingCommands();
  // Signed out: nothing may sign a request with the old account's password.
  if (services_.account) services_.account->Forget();
  if (CCameraDB* db = services_.database) db->ClearDeviceInfo();
}

void CVideoWndManager::DeleteAllCameras() { services_.cameras->Clear(); }

void CVideoWndManager::RequestLogin() {
  OnUi([this] {
    if (hooks_.prepareLogin) hooks_.prepareLogin();
    // Without a dialog hook, the current loginState is posted back unchanged; either way it
    // returns as wParam of WM_GRID_ACCOUNT_SWITCHED.
    const int state = hooks_.runLoginDialog ? hooks_.runLoginDialog() : services_.state->loginState.load();
    Post(WM_GRID_ACCOUNT_SWITCHED, static_cast<uintptr_t>(state), 0);
  });
}

void CVideoWndManager::SignedInAgain() {
  WriteLog("Switch account\xEF\xBC\x9A%s", services_.state->loginUserName.Get().c_str());
  OnUi([this] {
    if (hooks_.signedInAgain) hooks_.signedInAgain();
  });
}

void CVideoWndManager::ForgetPassword() {
  // Only the user name is kept; both stored credential strings are saved empty.
  if (CCameraDB* db = services_.database) db->SaveUserInfo(services_.state->loginUserName.Get(), "", "", 1, 0);
}

void CVideoWndManager::MinimiseMainWindow() {
  OnUi([this] {
    if (hooks_.minimiseMainWindow) hooks_.minimiseMainWindow();
  });
}

void CVideoWndManager::RetryCamera(CMyCamera* camera) {
  // Only a camera that is not connected is retried now; a connected camera is left alone.
  if (camera && !camera->connected) camera->RetryNow();
}
