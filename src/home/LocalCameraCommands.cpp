// CDlgHomeDeviceManage: adding, editing and removing cameras on the local
// network.  A saved camera is stored first (deviceInfo with isLocal 1 and
// localCameraUrl) and then listed; an edited one replaces the listed camera
// of its uid (its pane closes; the new object opens its new URLs).
#include <QMessageBox>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "camera/LocalCameras.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CDlgLocalCamera.h"
#include "home/CTreeCtrlCamera.h"
#include "store/CameraDB.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "util/AppState.h"
#include "util/Log.h"
#include "util/UrlCredentials.h"

void CDlgHomeDeviceManage::AddLocalCamera() {
  if (AppState().loginState != LoginSignedIn) return;  // a local camera belongs to an account
  LocalCameraRecord empty;
  auto* dialog = new CDlgLocalCamera(this, empty);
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
  record.password = camera->devicePass;
  record.userName = AppState().loginUserName.Get();
  record.mainUrl = camera->local->mainUrl;
  record.secondUrl = camera->local->secondUrl;
  record.user = camera->local->user;
  auto* dialog = new CDlgLocalCamera(this, record);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this,
          [this, dialog, uid] { SaveLocalCamera(dialog->Record(), uid); });
  dialog->open();
}

void CDlgHomeDeviceManage::SaveLocalCamera(LocalCameraRecord record, const std::string& replacedUid) {
  if (AppState().loginState != LoginSignedIn) return;
  if (record.uid.empty()) record.uid = NewLocalCameraUid();
  record.userName = AppState().loginUserName.Get();
  if (db_ && !db_->SaveLocalCamera(record)) return;  // logged by the store; nothing listed
  WriteLog("Local camera %s saved (%s)", record.uid.c_str(), RedactUrl(record.mainUrl).c_str());
  if (!replacedUid.empty()) {
    if (CMyCamera* old = FindListedCamera(replacedUid)) {
      tree_->RemoveItem(old->DeviceName());
      RemoveListedCamera(old);
    }
  }
  AddLocalCameras({record}, cameraList, services_.commands);
  tree_->SetLanMark(tree_->Insert(record.name, false, false));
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
    if (db_) db_->DeleteLocalCamera(uid);
    tree_->RemoveItem(listed->DeviceName());
    RemoveListedCamera(listed);
    WriteLog("Local camera %s removed", uid.c_str());
  });
  ask->open();
}
