#include "home/CDlgHomeTool.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "camera/CMyCamera.h"
#include "controls/CSkinTab.h"
#include "controls/Mirroring.h"
#include "controls/TreeItemText.h"
#include "home/CDlgHomeDeviceManage.h"
#include "home/CTreeCtrlCamera.h"
#include "home/HomeIds.h"
#include "store/CameraDB.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

CDlgHomeTool::CDlgHomeTool(QWidget* parent, const Services& services, WorkerPoster poster)
    : QWidget(parent), db_(services.database) {
  setObjectName(QStringLiteral("HomeTool"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    taskbarHeight_ = screen->geometry().height() - screen->availableGeometry().height();
  edgeHeight_ = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  frameWidth_ = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);

  tab_ = new CSkinTab(this, home::kHomeToolTabId);
  panel_ = new CDlgHomeDeviceManage(this, services, std::move(poster));
  // The one page has no icon: its picture files are empty names.
  tab_->SetIconSize(24);
  tab_->AddItem(QString(), QString(), QString(), panel_);
  tab_->SetItemName(0, QString::fromStdString(LoadText(TextId::kHomeTab)));
  tab_->SetSelectedIndex(0);
}

void CDlgHomeTool::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The header keeps its own size; the panel takes the whole client area.
  PlaceWidget(tab_, QRect(0, 0, tab_->HeaderSize().width(), 0));
  panel_->setGeometry(rect());
  update();
}

void CDlgHomeTool::RenameCamera(const std::string& oldName, const std::string& newName) {
  panel_->Tree()->Rename(oldName, newName);
}

void CDlgHomeTool::MarkCameraClosed(const std::string& name) { panel_->Tree()->MarkClosed(name); }

void CDlgHomeTool::MarkCameraClosedByUid(const std::string& uid) {
  // The camera may already be gone; the tree's own lookup runs backwards
  // from the item names, so find the item whose name maps to this uid.
  CTreeCtrlCamera* tree = panel_->Tree();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tree->topLevelItem(i);
    const CameraItemRecord* record = tree->Record(item);
    if (record && record->open && db_ && db_->GetUidByName(record->name) == uid) tree->MarkClosed(record->name);
  }
}
