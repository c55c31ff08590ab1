// The camera list refresh: the account's sign-in is sent again and its
// camera array merged with the cameras already listed.  Cameras already in
// the list stay exactly as they are (a new name or password in the cloud
// waits for the next sign-in); new ones are added closed; cameras the
// account no longer has leave the list through the worker, which closes
// their pane first.  Their tree items stay, marked closed.  A reply that
// arrives after Sign Out (or after a later refresh started) changes nothing:
// each refresh carries the account epoch it began in.  The new cameras'
// deviceInfo rows are written on the account tool's request thread (a commit
// waits for the disk); refreshFinished follows once they are.
#include <QMetaObject>
#include <set>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/CommandChannel.h"
#include "cloud/CameraServerTool.h"
#include "cloud/SignedInAccount.h"
#include "controls/CPictureEx.h"
#include "controls/CSkinButton.h"
#include "controls/UiMetrics.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CTreeCtrlCamera.h"
#include "home/HomeIds.h"
#include "liveview/WorkerMessages.h"
#include "state/ProcessState.h"
#include "strings/Hud.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/Log.h"

using namespace home;

namespace {
constexpr int kRefreshNoticeMs = 1000;
}  // namespace

CDlgHomeDeviceManage::~CDlgHomeDeviceManage() {
  if (replyLink_) replyLink_->Forget();
}

std::shared_ptr<ReplyGuard<CDlgHomeDeviceManage>> CDlgHomeDeviceManage::ReplyLink() {
  if (!replyLink_) replyLink_ = std::make_shared<ReplyGuard<CDlgHomeDeviceManage>>(this);
  return replyLink_;
}

bool CDlgHomeDeviceManage::QueueOnRequestThread(std::function<void()> work, std::function<void()> skipped) {
  CameraServerTool* tool = services_.accountTool;
  return tool && tool->RunInQueue(std::move(work), std::move(skipped));
}

void CDlgHomeDeviceManage::ShowRefreshAnimation() {
  if (!refreshAnimation_) {
    CSkinButton* refresh = Button(kRefreshButton);
    refreshAnimation_ = new CPictureEx(refresh->parentWidget(), kRefreshAnimationId, refresh->geometry());
    refreshAnimation_->Load(ResourcePath(QStringLiteral("gif_leftbar_moverefresh.gif")));
    LayOutMovePad();
  }
  refreshAnimation_->ShowPicture();
  refreshAnimation_->raise();
  refreshAnimation_->Draw();
}

void CDlgHomeDeviceManage::RefreshCameraList() {
  // One refresh at a time: a click while one runs is already answered by it.
  if (refreshRunning_) return;
  ShowRefreshAnimation();
  CameraServerTool* tool = services_.accountTool;
  if (!tool) {
    FinishRefresh(-1, {}, accountEpoch_);
    return;
  }
  refreshRunning_ = true;
  std::shared_ptr<ReplyGuard<CDlgHomeDeviceManage>> link = ReplyLink();
  const std::string password = services_.account ? services_.account->Password() : std::string();
  const uint64_t epoch = accountEpoch_;
  // Queued for the tool's request thread: nothing here waits for the network.
  tool->SignIn(nullptr, state_.loginUserName.Get(), password,
               [link, epoch](int code, const std::string&, const Json::Value& reply, void*) {
                 // Request thread: parse here, merge on the panel's thread.
                 std::vector<DeviceEntry> accepted;
                 if (code == 0) accepted = AcceptedDeviceEntries(reply, EntryCheck::ListedModel);
                 link->Post([code, accepted, epoch](CDlgHomeDeviceManage& panel) {
                   panel.FinishRefresh(code, accepted, epoch);
                 });
               });
}

void CDlgHomeDeviceManage::EndAccountEpoch() {
  ++accountEpoch_;
  // The running refresh answers the old account; the next click may start one.
  refreshRunning_ = false;
  if (refreshAnimation_) {
    refreshAnimation_->Stop();
    refreshAnimation_->HidePicture();
  }
}

void CDlgHomeDeviceManage::PruneLeaving() {
  std::set<int64_t> still;
  cameras_.ForEach([&](CMyCamera& camera) {
    if (leaving_.count(camera.serial)) still.insert(camera.serial);
    return true;
  });
  leaving_.swap(still);
}

CMyCamera* CDlgHomeDeviceManage::FindListedCamera(const std::string& uid) {
  if (uid.empty()) return nullptr;
  PruneLeaving();
  CMyCamera* found = nullptr;
  cameras_.ForEach([&](CMyCamera& camera) {
    if (camera.uid == uid && !leaving_.count(camera.serial)) {
      found = &camera;
      return false;
    }
    return true;
  });
  return found;
}

void CDlgHomeDeviceManage::RemoveListedCamera(CMyCamera* camera) {
  // Even a camera without a pane goes through the worker: a message about
  // it (an open from the tree) may still wait in the worker's queue, and
  // the worker must meet the camera before it is deleted, never after.
  leaving_.insert(camera->serial);
  if (!post_ || !post_(WM_GRID_OPEN_CLOSE, static_cast<uintptr_t>(ActionRemove),
                       CCameraList::IdentityOf(camera))) {
    leaving_.erase(camera->serial);
    if (camera->commands) camera->commands->DropPendingCommands(camera->uid);
    cameras_.Remove(camera);
  }
}

void CDlgHomeDeviceManage::FinishRefresh(int code, const std::vector<DeviceEntry>& accepted, uint64_t epoch) {
  // A reply for an account that was signed out since (the list, the tree
  // and deviceInfo now belong to the next one) changes nothing.
  if (epoch != accountEpoch_) {
    WriteLog("Camera list reply of an earlier sign-in ignored");
    return;
  }
  refreshRunning_ = false;
  if (refreshAnimation_) {
    refreshAnimation_->Stop();
    refreshAnimation_->HidePicture();
  }
  if (state_.loginState != LoginSignedIn) {
    WriteLog("Camera list reply ignored: nobody is signed in");
    return;
  }
  if (code != 0) {
    emit refreshFinished(code);
    return;
  }
  ShowHudSuccess(std::string(), LoadText(TextId::kRefreshListDone), kRefreshNoticeMs);

  bool changed = false;
  std::set<std::string> acceptedUids;
  std::vector<DeviceEntry> added;
  for (const DeviceEntry& entry : accepted) {
    // A uid listed twice in one reply still makes one camera.
    if (!acceptedUids.insert(entry.uid).second) continue;
    if (!FindListedCamera(entry.uid)) added.push_back(entry);
  }
  if (!added.empty()) {
    AddCamerasFromDeviceEntries(added, cameras_, nullptr, state_.loginUserName.Get(),
                                services_.commands);
    for (const DeviceEntry& entry : added) tree_->Insert(entry.deviceName, false, entry.owner == 1);
    changed = true;
  }

  std::vector<CMyCamera*> gone;
  cameras_.ForEach([&](CMyCamera& camera) {
    // Local cameras are not the cloud's to remove.
    if (!camera.IsLocal() && !acceptedUids.count(camera.uid) && !leaving_.count(camera.serial))
      gone.push_back(&camera);
    return true;
  });
  for (CMyCamera* camera : gone) {
    WriteLog("Camera %s left the account's list", camera->uid.c_str());
    RemoveListedCamera(camera);
    changed = true;
  }
  if (changed) tree_->viewport()->update();
  StoreNewCameras(added, epoch);
}

void CDlgHomeDeviceManage::StoreNewCameras(const std::vector<DeviceEntry>& added, uint64_t epoch) {
  if (added.empty() || !db_) {
    emit refreshFinished(0);
    return;
  }
  std::vector<std::pair<int64_t, DeviceEntry>> rows;  // by camera identity
  for (const DeviceEntry& entry : added)
    if (CMyCamera* camera = FindListedCamera(entry.uid))
      rows.emplace_back(CCameraList::IdentityOf(camera), entry);
  std::shared_ptr<ReplyGuard<CDlgHomeDeviceManage>> link = ReplyLink();
  CCameraDB* db = db_;
  CCameraList* cameras = &cameras_;  // the application's: it outlives the request thread's work
  const std::string user = state_.loginUserName.Get();
  const auto finished = [link, epoch] {
    link->Post([epoch](CDlgHomeDeviceManage& panel) {
      if (epoch == panel.accountEpoch_) emit panel.refreshFinished(0);
    });
  };
  const auto store = [rows, db, cameras, user, finished] {
    for (const auto& [identity, entry] : rows) {
      // A camera that left the list meanwhile (Sign Out) gets no row; the
      // check is not held over the write, so the list is never held up by
      // the disk (the next sign-in clears rows of an account left since).
      if (!cameras->FindByIdentity(identity)) continue;
      SaveDeviceEntry(*db, entry, user);
    }
    finished();
  };
  // Without a request thread (never after a reply, which came from it) the
  // rows are still written rather than lost.
  if (!QueueOnRequestThread(store, finished)) store();
}
