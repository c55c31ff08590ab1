/*
 * Decides, one message at a time, what each grid worker message does to the panes and cameras,
 * acting only through IGridModel. Handle turns the camera identity in lParam back into a camera
 * for the messages that carry one, drops the message when that camera is gone, and dispatches to
 * the matching action. Open, Close, Remove, DropCamera and SwapPanes act on a camera's stored pane
 * index only when that pane really shows it. Speak and Listen keep a single talking camera.
 * SetLayout and the account switch detach panes before the layout count changes or the cameras are
 * deleted.
 */
#include "liveview/GridWorkerActions.h"

#include "liveview/GridLayout.h"
#include "liveview/PaneMoves.h"
#include "liveview/WorkerMessages.h"
#include "state/ProcessState.h"
#include "strings/TextIds.h"

bool GridWorkerActions::Handle(unsigned int message, uintptr_t wParam, intptr_t lParam) {
  // wParam passes through intptr_t so that a negative value survives; for example, a pane index of
  // -1 posted as the all-ones uintptr_t arrives as w == -1.
  const int w = static_cast<int>(static_cast<intptr_t>(wParam));
  // WM_GRID_SELECT carries a camera only when w is 1; when w is 0 its lParam is a pane's parameter
  // instead, looked up with PaneIndexOf.
  const bool carriesCamera = message == WM_GRID_OPEN_CLOSE || message == WM_GRID_OPEN_IN_PANE ||
                             (message == WM_GRID_SELECT && w == 1) || message == WM_GRID_SPEAK ||
                             message == WM_GRID_LISTEN || message == WM_GRID_PANE_CAPTURE ||
                             message == WM_GRID_PANE_RECORD || message == WM_GRID_DROP_CAMERA;
  // A camera removed while its message waited in the queue is gone: the
  // message has nothing left to act on.
  CMyCamera* camera = nullptr;
  // A zero lParam skips the lookup and leaves camera null, and every action that takes a camera
  // returns at once on null.
  if (carriesCamera && lParam != 0) {
    camera = model_.CameraFromParam(lParam);
    // Returning true keeps the loop running; only WM_GRID_QUIT returns false.
    if (!camera) return true;
  }
  switch (message) {
    case WM_GRID_QUIT:
      return false;
    case WM_GRID_OPEN_CLOSE:
      OpenClose(w, camera);
      break;
    case WM_GRID_OPEN_IN_PANE:
      Open(camera, w, ActionOpen);
      break;
    case WM_GRID_SELECT:
      if (w == 1)
        SelectCamera(camera);
      else if (w == 0)
        SelectPane(model_.PaneIndexOf(lParam));
      break;
    case WM_GRID_MOUSE_MOVE: {
      const int index = model_.PaneIndexOf(lParam);
      if (index >= 0) model_.MouseMovedOverPane(index);
      break;
    }
    case WM_GRID_MOVE:
      Move(w);
      break;
    case WM_GRID_START_POLL:
      model_.StartReconnectPoll();
      break;
    case WM_GRID_POLL_TICK:
      model_.RunReconnectPoll();
      break;
    case WM_GRID_SWITCH_ACCOUNT:
      BeginAccountSwitch();
      break;
    case WM_GRID_ACCOUNT_SWITCHED:
      FinishAccountSwitch(w);
      break;
    case WM_GRID_LAYOUT:
      SetLayout(w);
      break;
    case WM_GRID_SETTINGS_WINDOW: {
      const int index = model_.PaneIndexOf(lParam);
      if (index >= 0 && model_.PaneCamera(index) && !model_.HasSettingsWindow(index))
        model_.OpenSettingsWindow(index);
      break;
    }
    case WM_GRID_CAPTURE_ALL:
      // Only lParam 0 triggers the capture; any other value is ignored.
      if (lParam == 0) CaptureAll();
      break;
    case WM_GRID_RECORD_ALL:
      // lParam is the silent mode here: 1 stops every pane quietly, 0 applies w, and any other
      // value does nothing.
      RecordAll(w == 1, lParam);
      break;
    case WM_GRID_UPDATE_CHECK:
      model_.StartUpdateCheck(w);
      break;
    case WM_GRID_SPEAKER_FAILED: {
      const int index = model_.PaneIndexOf(lParam);
      CMyCamera* shown = index >= 0 ? model_.PaneCamera(index) : nullptr;
      // The listen button is pressed only while the camera is listening, so the press can only
      // toggle listening off, and it does so as a later message.
      if (shown && model_.Facts(shown).listening) model_.PressListenButton(index);
      break;
    }
    case WM_GRID_MIC_FAILED: {
      const int index = model_.PaneIndexOf(lParam);
      CMyCamera* shown = index >= 0 ? model_.PaneCamera(index) : nullptr;
      if (shown && model_.Facts(shown).speaking) model_.PressSpeakButton(index);
      break;
    }
    case WM_GRID_SPEAK:
      Speak(camera, static_cast<unsigned int>(w));
      break;
    case WM_GRID_LISTEN:
      Listen(camera, w == 1);
      break;
    case WM_GRID_PANE_CAPTURE:
      if (const int index = PaneShowing(camera); index >= 0) model_.Snapshot(index);
      break;
    case WM_GRID_PANE_RECORD:
      if (const int index = PaneShowing(camera); index >= 0) model_.Record(index, w == 1);
      break;
    case WM_GRID_AUTO_QUALITY:
      model_.ApplyAutoQuality();
      break;
    case WM_GRID_DROP_CAMERA:
      DropCamera(camera, w);
      break;
    case WM_GRID_SWAP_PANES:
      // The source pane travels in lParam and the destination pane in wParam.
      SwapPanes(static_cast<int>(lParam), w);
      break;
    default:
      break;
  }
  return true;
}

void GridWorkerActions::OpenClose(int action, CMyCamera* camera) {
  switch (action) {
    case ActionOpen:
    case ActionOpenKeep:
      Open(camera, -1, action);
      break;
    case ActionClose:
    case ActionCloseAll:
      Close(camera);
      break;
    case ActionRemove:
      Remove(camera);
      break;
    default:
      break;
  }
}

// Returns the pane only when the camera's stored index and that pane's camera agree; for example,
// a stored index 3 whose pane now shows another camera gives -1.
int GridWorkerActions::PaneShowing(CMyCamera* camera) const {
  if (!camera) return -1;
  const CameraFacts facts = model_.Facts(camera);
  if (!facts.inPane || facts.videoWndIndex < 0 || facts.videoWndIndex >= kPaneCount) return -1;
  return model_.PaneCamera(facts.videoWndIndex) == camera ? facts.videoWndIndex : -1;
}

// Only the panes of the current layout are searched; for example, with layout 4 and panes 0 to 3
// all taken, the result is -1 even if pane 7 is empty.
int GridWorkerActions::FirstFreePane() const {
  const int count = model_.LayoutCount();
  for (int i = 0; i < count && i < kPaneCount; ++i)
    if (!model_.PaneCamera(i)) return i;
  return -1;
}

// A camera already in a pane is only retried, and only for ActionOpenKeep. A stored pane
// (paneIndex >= 0) is used when it lies inside the layout and is empty; otherwise the first free
// pane is used. For example, a stored pane 6 under layout 4 falls back to FirstFreePane.
void GridWorkerActions::Open(CMyCamera* camera, int paneIndex, int action) {
  if (!camera) return;
  const CameraFacts facts = model_.Facts(camera);
  if (!facts.hasUid) return;
  if (facts.inPane) {
    if (action == ActionOpenKeep) model_.RetryCamera(camera);
    return;
  }

  const bool reopening = paneIndex >= 0;
  // A stored pane outside the current layout has no size; opening there
  // would connect a camera nobody can see, so it counts as taken.
  int target = -1;
  if (reopening && paneIndex < model_.LayoutCount() && paneIndex < kPaneCount &&
      !model_.PaneCamera(paneIndex))
    target = paneIndex;
  if (target < 0) target = FirstFreePane();

  if (target < 0) {
    // With no room, a reopen at the stored pane gives up quietly. A plain open in the single-pane
    // layout replaces the shown camera. Anything else only marks the camera's tree item closed.
    if (reopening) return;
    if (model_.LayoutCount() == 1 && action == ActionOpen) {
      CMyCamera* old = model_.PaneCamera(0);
      // The replaced camera forgets its stored pane and shows closed in the tree before its pane
      // is detached and handed over.
      model_.MarkTreeItemClosed(old);
      model_.StoreVideoWndIndex(old, -1);
      model_.Detach(0, false);
      model_.Attach(0, camera, false);
      return;
    }
    model_.MarkTreeItemClosed(camera);
    return;
  }
  model_.Attach(target, camera, false);
  if (model_.SelectedIndex() != target) model_.SelectPane(target);
}

// The stored index is set to -1 and the tree item marked closed even when no pane showed the
// camera, which is what the close queued by SetLayout relies on.
void GridWorkerActions::Close(CMyCamera* camera) {
  if (!camera || !model_.Facts(camera).hasUid) return;
  const int index = model_.Facts(camera).videoWndIndex;
  // Only the pane that really shows this camera is detached, so a stale
  // stored index can never close somebody else's camera.
  if (index >= 0 && index < kPaneCount && model_.PaneCamera(index) == camera)
    model_.Detach(index, false);
  model_.StoreVideoWndIndex(camera, -1);
  model_.MarkTreeItemClosed(camera);
}

void GridWorkerActions::Remove(CMyCamera* camera) {
  if (!camera || !model_.Facts(camera).hasUid) return;
  // Closing first detaches the pane before RemoveCamera drops the camera's commands and deletes
  // it.
  Close(camera);
  // The talking camera must not outlive its object.
  if (model_.TalkingCamera() == camera) model_.SetTalkingCamera(nullptr);
  model_.RemoveCamera(camera);
}

void GridWorkerActions::SelectCamera(CMyCamera* camera) {
  if (!camera) return;
  const CameraFacts facts = model_.Facts(camera);
  if (!facts.inPane || !facts.hasUid || facts.videoWndIndex < 0 || facts.videoWndIndex >= kPaneCount)
    return;
  if (model_.SelectedIndex() != facts.videoWndIndex) model_.SelectPane(facts.videoWndIndex);
}

void GridWorkerActions::SelectPane(int index) {
  if (index < 0 || index >= kPaneCount) return;
  if (model_.SelectedIndex() != index) model_.SelectPane(index);
}

void GridWorkerActions::Move(int direction) {
  const int s = model_.SelectedIndex();
  const int t = MoveTarget(model_.LayoutCount(), s, direction);
  // A negative target from MoveTarget means there is no neighbour in that direction, so nothing
  // moves.
  if (t < 0) return;
  Exchange(s, t);
}

// Both cameras are read before ExchangePanes swaps them. Afterwards each is re-attached, with
// keep, to the pane it now sits in, and the selection follows the moved camera to t.
void GridWorkerActions::Exchange(int s, int t) {
  CMyCamera* moved = model_.PaneCamera(s);
  CMyCamera* displaced = model_.PaneCamera(t);
  model_.ExchangePanes(s, t);
  model_.SelectPane(t);
  // Re-attaching with keep only re-points the callbacks and pane indices:
  // connections, recordings and sound go on undisturbed.
  if (moved) model_.Attach(t, moved, true);
  if (displaced) model_.Attach(s, displaced, true);
}

bool GridWorkerActions::InLayout(int index) const {
  return index >= 0 && index < model_.LayoutCount() && index < kPaneCount;
}

void GridWorkerActions::SwapPanes(int from, int to) {
  // Both panes must lie inside the current layout and be different, and at least one must show a
  // camera.
  if (!InLayout(from) || !InLayout(to) || from == to) return;
  if (!model_.PaneCamera(from) && !model_.PaneCamera(to)) return;
  Exchange(from, to);
  // Stored at once: the next start reopens each camera where it was dropped.
  if (CMyCamera* camera = model_.PaneCamera(to)) model_.StoreVideoWndIndex(camera, to);
  if (CMyCamera* camera = model_.PaneCamera(from)) model_.StoreVideoWndIndex(camera, from);
}

// A camera shown elsewhere is swapped into place. A camera flagged inPane but shown nowhere is
// ignored. Otherwise the target's current camera is closed (its index set to -1, its tree item
// marked closed), and the dropped camera is attached there, stored and selected.
void GridWorkerActions::DropCamera(CMyCamera* camera, int index) {
  if (!camera || !InLayout(index) || !model_.Facts(camera).hasUid) return;
  // A camera already shown moves, taking its connection along.
  if (const int shownAt = PaneShowing(camera); shownAt >= 0) {
    SwapPanes(shownAt, index);
    return;
  }
  if (model_.Facts(camera).inPane) return;  // on its way into or out of a pane
  if (CMyCamera* old = model_.PaneCamera(index)) Close(old);
  model_.Attach(index, camera, false);
  model_.StoreVideoWndIndex(camera, index);
  if (model_.SelectedIndex() != index) model_.SelectPane(index);
}

// For example, going from 9 to 4 panes detaches panes 4 to 8 and queues a close for each. If pane
// 6 was selected, the selection moves to pane 3, the last pane of the new layout. LayOut is only
// queued for the user-interface thread; the count the worker reads changes at SetLayoutCount.
void GridWorkerActions::SetLayout(int layoutCount) {
  const int old = model_.LayoutCount();
  // An unknown count would leave every pane without size and the grid with
  // a count no table knows, so it is refused as a whole.
  if (layoutCount == old || !IsKnownLayout(layoutCount)) return;
  model_.LayOut(layoutCount);
  const int selected = model_.SelectedIndex();
  bool selectionDropped = false;
  for (int i = layoutCount; i < old && i < kPaneCount; ++i) {
    CMyCamera* camera = model_.PaneCamera(i);
    // The queued close finds the camera already out of its pane and only
    // stores its pane index and marks its tree item.
    model_.PostToWorker(WM_GRID_OPEN_CLOSE, static_cast<uintptr_t>(ActionClose),
                        model_.ParamOf(camera));
    if (i == selected) selectionDropped = true;
    if (camera) model_.Detach(i, false);
  }
  if (selectionDropped) model_.SelectPane(layoutCount - 1);
  model_.SetLayoutCount(layoutCount);
  model_.InvalidateView();
}

// Any mode other than kSpeakStart or kSpeakHeld stops the talk: the camera's sound is stopped only
// if it is speaking, and the talking camera is then cleared.
void GridWorkerActions::Speak(CMyCamera* camera, unsigned int mode) {
  if (!camera) return;
  if (mode != kSpeakStart && mode != kSpeakHeld) {
    if (model_.Facts(camera).speaking) {
      model_.SetSpeaking(camera, false);
      model_.SetTalkingCamera(nullptr);
    }
    return;
  }
  // One camera talks at a time; a click after a hold keeps the same camera talking.
  CMyCamera* talking = model_.TalkingCamera();
  if (talking && talking != camera && model_.Facts(talking).speaking) model_.SetSpeaking(talking, false);
  // The toggle keeps speaking and listening apart: every listener is asked to
  // stop.  Push-to-talk leaves them on; the library mutes the talked-to
  // camera's sound while it talks, and it is heard again on release.
  const int count = model_.LayoutCount();
  for (int i = 0; i < count && i < kPaneCount && mode == kSpeakStart; ++i) {
    CMyCamera* other = model_.PaneCamera(i);
    if (other && model_.Facts(other).listening) model_.PressListenButton(i);
  }
  // Speaking starts only when it is not already on, so a repeated start or hold on the talking
  // camera never restarts the library's sound.
  if (!model_.Facts(camera).speaking) model_.SetSpeaking(camera, true);
  model_.SetTalkingCamera(camera);
}

// Stopping clears listening only when it is on. Starting to listen while another camera talks
// presses that camera's speak button, and that camera's talk stops as a later message.
void GridWorkerActions::Listen(CMyCamera* camera, bool start) {
  if (!camera) return;
  if (!start) {
    if (model_.Facts(camera).listening) model_.SetListening(camera, false);
    return;
  }
  CMyCamera* talking = model_.TalkingCamera();
  if (talking) {
    const CameraFacts facts = model_.Facts(talking);
    if (facts.speaking && facts.videoWndIndex >= 0 && facts.videoWndIndex < kPaneCount)
      model_.PressSpeakButton(facts.videoWndIndex);
  }
  if (!model_.Facts(camera).listening) model_.SetListening(camera, true);
}

void GridWorkerActions::CaptureAll() {
  bool anyCamera = false;
  for (int i = 0; i < kPaneCount; ++i)
    if (model_.Snapshot(i) == 1) anyCamera = true;
  if (!anyCamera) model_.ShowError(TextId::kNoCameraStarted);
}

void GridWorkerActions::RecordAll(bool start, intptr_t silent) {
  // The silent stop asks every pane to stop and never shows an error.
  if (silent == 1) {
    for (int i = 0; i < kPaneCount; ++i) model_.Record(i, false);
    return;
  }
  if (silent != 0) return;
  bool anyAnswered = false;
  for (int i = 0; i < kPaneCount; ++i)
    if (model_.Record(i, start) != -1) anyAnswered = true;
  // The error appears only when every pane answered -1, that is, none had a camera or could change
  // state.
  if (!anyAnswered) model_.ShowError(TextId::kNoCameraStarted);
}

void GridWorkerActions::BeginAccountSwitch() {
  // The order matters. The poll flag drops first, so a tick still queued skips its recording and
  // quality stages. Panes are detached before DeleteAllCameras, and the talking camera is cleared
  // so no pointer outlives its object. The login result returns as WM_GRID_ACCOUNT_SWITCHED.
  model_.StopReconnectPoll();
  model_.ClearAccountRecords();
  for (int i = 0; i < kPaneCount; ++i)
    if (model_.PaneCamera(i)) model_.Detach(i, false);
  model_.SetTalkingCamera(nullptr);
  model_.DeleteAllCameras();
  model_.RequestLogin();
}

void GridWorkerActions::FinishAccountSwitch(int loginState) {
  // Signing in again restarts the poll that BeginAccountSwitch stopped. Leaving keeps only the
  // account name. An undecided login minimises the main window. Any other state does nothing.
  switch (loginState) {
    case LoginSignedIn:
      model_.SignedInAgain();
      model_.StartReconnectPoll();
      break;
    case LoginLeave:
      model_.ForgetPassword();
      break;
    case LoginUndecided:
      model_.MinimiseMainWindow();
      break;
    default:
      break;
  }
}
