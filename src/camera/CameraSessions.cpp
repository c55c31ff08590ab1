/*
 * Keeps one CameraSession per camera serial and records which session each view shows, so views
 * can attach, detach and swap cameras while sessions open on first use and close when their last
 * view leaves without keep. Both maps change only under mutex_, but subscribing, opening and
 * closing run after the lock is released. The status thread started here passes each message to
 * the session named by its mailbox. Pending-command calls go to the command channel when one was
 * given.
 */
#include "camera/CameraSessions.h"

#include "camera/CMyCamera.h"
#include "camera/CameraConnection.h"
#include "camera/CameraList.h"
#include "camera/CommandChannel.h"

CameraSessions::CameraSessions(CCameraList& cameras, CommandChannel* commands)
    : cameras_(cameras), commands_(commands) {
  // A message with a null mailbox is passed over without acting on it.
  status_.Start([](const ThreadMessage& m) {
    // Each message names its session by its mailbox; a closed mailbox's
    // messages never get here.
    if (auto* session = reinterpret_cast<CameraSession*>(m.mailbox)) session->HandleStatusMessage(m);
    return true;
  });
}

CameraSessions::~CameraSessions() {
  std::map<int64_t, std::unique_ptr<CameraSession>> open;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The sessions are swapped out under the lock and closed outside it, so mutex_ is not held
    // while any session closes.
    open.swap(sessions_);
    watching_.clear();
  }
  for (auto& [serial, session] : open) session->Close();
  open.clear();
  // The status thread is joined only after every session has been closed.
  status_.Join(true);
}

void CameraSessions::Attach(ICameraView& view, CMyCamera& camera, bool keep) {
  CameraSession* session = nullptr;
  bool watchesOther = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = watching_.find(&view);
    // Only a view showing a different camera is detached first; attaching a view again to the same
    // camera reuses its session without a Detach.
    watchesOther = it != watching_.end() && &it->second->Camera() != &camera;
  }
  if (watchesOther) Detach(view, keep);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<CameraSession>& slot = sessions_[camera.serial];
    // The first view of a serial creates the session; later views of that camera share it.
    if (!slot) slot = std::make_unique<CameraSession>(camera, &status_);
    session = slot.get();
    watching_[&view] = session;
  }
  session->Subscribe(view);
  view.SetSession(session);
  // A view outside the grid (index -1) leaves the camera's recorded pane unchanged.
  if (view.ViewIndex() >= 0) camera.videoWndIndex = view.ViewIndex();
  camera.inPane = 1;
  session->Open();
  view.SessionAttached();
}

void CameraSessions::Detach(ICameraView& view, bool keep) {
  CameraSession* session = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = watching_.find(&view);
    if (it != watching_.end()) {
      session = it->second;
      watching_.erase(it);
    }
  }
  // Nothing of the camera reaches the view any more before the session may
  // close, so a view never shows a camera that is half closed.
  if (session) session->Unsubscribe(view);
  view.SetSession(nullptr);
  view.SessionDetached();
  // Two panes on one camera: the first detach leaves ViewCount at 1 and returns here; the second
  // finds 0 and closes the session.
  if (!session || keep || session->ViewCount() != 0) return;
  session->Close();
  std::unique_ptr<CameraSession> closed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(session->Camera().serial);
    // The pointer check makes sure the entry still holds this session and not another one made for
    // the same serial since.
    if (it != sessions_.end() && it->second.get() == session) {
      // Moved out so the session is destroyed at scope end, after the lock is released.
      closed = std::move(it->second);
      sessions_.erase(it);
    }
  }
}

void CameraSessions::Exchange(ICameraView& a, ICameraView& b) {
  if (&a == &b) return;
  CameraSession* ofA = nullptr;
  CameraSession* ofB = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto itA = watching_.find(&a);
    auto itB = watching_.find(&b);
    if (itA != watching_.end()) ofA = itA->second;
    if (itB != watching_.end()) ofB = itB->second;
    // Both entries are erased first, so a view whose partner watched nothing ends up with no
    // entry.
    watching_.erase(&a);
    watching_.erase(&b);
    if (ofB) watching_[&a] = ofB;
    if (ofA) watching_[&b] = ofA;
  }
  // Both views leave their sessions before either joins the other one.
  if (ofA) ofA->Unsubscribe(a);
  if (ofB) ofB->Unsubscribe(b);
  if (ofB) ofB->Subscribe(a);
  if (ofA) ofA->Subscribe(b);
  a.SetSession(ofB);
  b.SetSession(ofA);
  // The camera now shown in a grid pane records that pane's index.
  if (ofB && a.ViewIndex() >= 0) ofB->Camera().videoWndIndex = a.ViewIndex();
  if (ofA && b.ViewIndex() >= 0) ofA->Camera().videoWndIndex = b.ViewIndex();
}

CameraSession* CameraSessions::Find(const CMyCamera& camera) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sessions_.find(camera.serial);
  return it == sessions_.end() ? nullptr : it->second.get();
}

size_t CameraSessions::OpenCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t open = 0;
  // Only sessions that report themselves open are counted, not every map entry.
  for (const auto& [serial, session] : sessions_)
    if (session->IsOpen()) ++open;
  return open;
}

void CameraSessions::RunReconnectPoll(const std::function<bool()>& keepRunning) {
  ReconnectPollTick(cameras_, keepRunning);
}

void CameraSessions::SweepPendingCommands() {
  // Without a command channel these pending-command calls do nothing.
  if (commands_) commands_->SweepPendingCommands();
}

void CameraSessions::DropPendingCommands(CMyCamera& camera) {
  if (commands_) commands_->DropPendingCommands(camera.uid);
}

void CameraSessions::ClearPendingCommands() {
  if (commands_) commands_->ClearPendingCommands();
}
