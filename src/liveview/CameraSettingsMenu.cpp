#include "liveview/CameraSettingsMenu.h"

#include <QMenu>

#include "camera/CameraList.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

QMenu* PopUpCameraSettingsMenu(QWidget* owner, const QPoint& globalPos, const CMyCamera& camera,
                               const std::function<void(QMenu&)>& addMore) {
  auto* menu = new QMenu(owner);
  menu->setObjectName(QStringLiteral("CameraMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* settings = menu->addAction(QString::fromStdString(LoadText(TextId::kCameraSettings)));
  settings->setObjectName(QStringLiteral("CameraSettingsAction"));
  settings->setEnabled(camera.CanRequestSettingsWindow());
  if (camera.IsLocal()) {
    settings->setToolTip(QString::fromStdString(LoadText(TextId::kLocalCameraNoSettings)));
    menu->setToolTipsVisible(true);
  }
  const int64_t identity = CCameraList::IdentityOf(&camera);
  QObject::connect(settings, &QAction::triggered, menu, [identity] {
    cameraList.WithCamera(identity, [](CMyCamera& c) { c.RequestSettingsWindow(); });
  });
  if (addMore) addMore(*menu);
  menu->popup(globalPos);
  return menu;
}
