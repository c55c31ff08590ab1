/*
 * Builds a camera's context menu and pops it up without waiting; the menu deletes itself on close.
 * The actions capture the list and the camera's identity, not the camera, and look the camera up
 * again through WithCamera when chosen. Forgetting the identity first opens a non-modal Yes/No box
 * that also deletes itself, and the identity is forgotten only on Yes. The caller's addMore adds
 * its own commands last.
 */
#include "liveview/CameraSettingsMenu.h"

#include <QMenu>
#include <QMessageBox>

#include "camera/CameraList.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

QMenu* PopUpCameraSettingsMenu(QWidget* owner, const QPoint& globalPos, const CMyCamera& camera,
                               CCameraList& cameras, const std::function<void(QMenu&)>& addMore) {
  CCameraList* list = &cameras;
  auto* menu = new QMenu(owner);
  menu->setObjectName(QStringLiteral("CameraMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* settings = menu->addAction(QString::fromStdString(LoadText(TextId::kCameraSettings)));
  settings->setObjectName(QStringLiteral("CameraSettingsAction"));
  // A local camera also gets a tooltip telling why it has no settings.
  settings->setEnabled(camera.CanRequestSettingsWindow());
  if (camera.IsLocal()) {
    settings->setToolTip(QString::fromStdString(LoadText(TextId::kLocalCameraNoSettings)));
    // QMenu shows its actions' tooltips only when this is switched on.
    menu->setToolTipsVisible(true);
  }
  const int64_t identity = CCameraList::IdentityOf(&camera);
  QObject::connect(settings, &QAction::triggered, menu, [list, identity] {
    list->WithCamera(identity, [](CMyCamera& c) { c.RequestSettingsWindow(); });
  });
  // The camera was reset and made a new key: its next sign-in is trusted again.
  QAction* forget = menu->addAction(QString::fromStdString(LoadText(TextId::kCameraForgetIdentity)));
  forget->setObjectName(QStringLiteral("CameraForgetIdentityAction"));
  forget->setEnabled(!camera.uid.empty());
  // Connected with owner as context, not the menu, because the confirmation opens after the menu
  // has closed.
  QObject::connect(forget, &QAction::triggered, owner, [owner, list, identity] {
    std::string name;
    list->WithCamera(identity, [&name](CMyCamera& c) { name = c.DeviceName(); });
    if (name.empty()) return;  // the camera left the list meanwhile
    auto* box = new QMessageBox(QMessageBox::Question, QString(),
                                QString::asprintf(LoadText(TextId::kCameraForgetIdentityConfirm).c_str(),
                                                  name.c_str()),
                                QMessageBox::Yes | QMessageBox::No, owner);
    box->setObjectName(QStringLiteral("CameraForgetIdentityConfirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, owner, [box, list, identity] {
      // Anything but Yes, including closing the box, leaves the identity alone.
      if (box->standardButton(box->clickedButton()) != QMessageBox::Yes) return;
      list->WithCamera(identity, [](CMyCamera& c) { c.ForgetIdentity(); });
    });
    box->open();
  });
  if (addMore) addMore(*menu);
  // Returns at once; the actions run later from the event loop.
  menu->popup(globalPos);
  return menu;
}
