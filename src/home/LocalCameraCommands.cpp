// CDlgHomeDeviceManage: adding, editing and removing cameras on the local
// network.  A saved camera is stored first (deviceInfo with isLocal 1 and
// localCameraUrl) and then listed; an edited one replaces the listed camera
// of its uid (the new object opens its new URLs in the same pane).  Their
// rows are written on the account tool's request thread.
#include <QMessageBox>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/LocalCameras.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CDlgLocalCamera.h"
#include "home/CTreeCtrlCamera.h"
#include "home/LocalCameraSecrets.h"
#include "liveview/WorkerMessages.h"
#include "state/ProcessState.h"
#include "store/CameraDB.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/Log.h"
#include "videolib/UrlCredentials.h"

namespace {

// The listed local cameras' addresses, for the search to mark them; the
// camera being edited is no other camera.
AddedCameras AddedLocalCameras(CCameraList& cameras, const std::string& exceptUid) {
  AddedCameras added;
  cameras.ForEach([&](CMyCamera& camera) {
    if (!camera.IsLocal() || camera.uid == exceptUid) return true;
    if (!camera.local->deviceUrl.empty()) added.deviceUrls.push_back(camera.local->deviceUrl);
    added.streamUrls.push_back(camera.local->mainUrl);
    if (!camera.local->secondUrl.empty()) added.streamUrls.push_back(camera.local->secondUrl);
    return true;
  });
  return added;
}

}  // namespace

void CDlgHomeDeviceManage::AddLocalCamera() {
  if (state_.loginState != LoginSignedIn) return;  // a local camera belongs to an account
  LocalCameraRecord empty;
  auto* dialog = new CDlgLocalCamera(this, empty, AddedLocalCameras(cameras_, ""));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] { SaveLocalCamera(dialog->Record(), ""); });
  dialog->open();
}

void CDlgHomeDeviceManage::EditLocalCamera(const std::string& uid) {
  CMyCamera* camera = FindListedCamera(uid);
  if (!camera || !camera->IsLocal()) return;
  LocalCameraRecord record;
  record.uid = camera->uid;
  record.name = camera->DeviceName();
  record.password = camera->ConnectPassword();
  record.userName = state_.loginUserName.Get();
  record.mainUrl = camera->local->mainUrl;
  record.secondUrl = camera->local->secondUrl;
  record.user = camera->local->user;
  record.deviceUrl = camera->local->deviceUrl;
  auto* dialog = new CDlgLocalCamera(this, record, AddedLocalCameras(cameras_, uid));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this,
          [this, dialog, uid] { SaveLocalCamera(dialog->Record(), uid); });
  dialog->open();
}

void CDlgHomeDeviceManage::SaveLocalCamera(LocalCameraRecord record, const std::string& replacedUid) {
  if (state_.loginState != LoginSignedIn) return;
  if (record.uid.empty()) record.uid = NewLocalCameraUid();
  record.userName = state_.loginUserName.Get();
  // The password goes into the desktop's secret store where one runs; the
  // rows then hold none.  The listed camera keeps it in memory.
  LocalCameraRecord row = record;
  MovePasswordToSecretStore(services_.secrets, row);
  // The rows are written on the account tool's request thread (the disk
  // never holds up this one); the camera is listed when they are, and not
  // at all when the account was left meanwhile or the write failed.
  CCameraDB* db = db_;
  if (!db) {
    ListSavedLocalCamera(record, replacedUid);
    return;
  }
  std::shared_ptr<ReplyGuard<CDlgHomeDeviceManage>> link = ReplyLink();
  const uint64_t epoch = accountEpoch_;
  const auto store = [db, row] { return db->SaveLocalCamera(row); };  // a failure is logged by the store
  const bool queued = QueueOnRequestThread([store, link, epoch, record, replacedUid] {
    if (!store()) return;
    link->Post([epoch, record, replacedUid](CDlgHomeDeviceManage& panel) {
      if (epoch == panel.accountEpoch_) panel.ListSavedLocalCamera(record, replacedUid);
    });
  });
  // Without a request thread the rows are still written rather than lost.
  if (!queued && store()) ListSavedLocalCamera(record, replacedUid);
}

void CDlgHomeDeviceManage::ListSavedLocalCamera(const LocalCameraRecord& record, const std::string& replacedUid) {
  WriteLog("Local camera %s saved (%s)", record.uid.c_str(), RedactUrl(record.mainUrl).c_str());
  // An edited camera is a new object with the new URLs; the pane that showed
  // the old one shows the new one.
  int pane = -1;
  if (!replacedUid.empty()) {
    CMyCamera* old = FindListedCamera(replacedUid);
    if (!old) return;  // removed while its edit was written: it stays removed
    if (old->inPane.load()) pane = old->videoWndIndex.load();
    tree_->RemoveItem(old->DeviceName());
    RemoveListedCamera(old);
  }
  AddLocalCameras({record}, cameras_, services_.commands);
  tree_->SetLanMark(tree_->Insert(record.name, pane >= 0, false));
  if (pane >= 0)
    if (CMyCamera* added = FindListedCamera(record.uid))
      Post(WM_GRID_OPEN_IN_PANE, static_cast<uintptr_t>(pane), CCameraList::IdentityOf(added));
  tree_->viewport()->update();
}

void CDlgHomeDeviceManage::RemoveLocalCamera(const std::string& uid) {
  CMyCamera* camera = FindListedCamera(uid);
  if (!camera || !camera->IsLocal()) return;
  const std::string name = camera->DeviceName();
  const std::string format = LoadText(TextId::kLocalCameraRemoveAsk);
  const QString question = QString::fromStdString(format).replace("%s", QString::fromStdString(name));
  auto* ask = new QMessageBox(QMessageBox::Question, QString::fromStdString(LoadText(TextId::kLocalCameraRemove)),
                              question, QMessageBox::Yes | QMessageBox::No, this);
  ask->setAttribute(Qt::WA_DeleteOnClose);
  connect(ask, &QMessageBox::accepted, this, [this, uid] {
    CMyCamera* listed = FindListedCamera(uid);
    if (!listed) return;  // gone meanwhile
    if (CCameraDB* db = db_) {
      // Off this thread, after any save of it still queued.
      const auto erase = [db, uid] { db->DeleteLocalCamera(uid); };
      if (!QueueOnRequestThread(erase)) erase();
    }
    tree_->RemoveItem(listed->DeviceName());
    RemoveListedCamera(listed);
    ForgetLocalCameraPassword(services_.secrets, uid);
    if (hooks_.localCameraRemoved) hooks_.localCameraRemoved(uid);
    WriteLog("Local camera %s removed", uid.c_str());
  });
  ask->open();
}
