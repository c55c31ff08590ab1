/*
 * The home panel's camera list: a flat QTreeWidget whose items each carry a side record (name,
 * open flag, share and LAN marks, text color) in records_, keyed by item pointer. An item's text
 * is the tree-item form of a camera name, and a camera is reached by turning that text back into a
 * name, the name into a uid through the database, and the uid into a camera through finder_.
 * Selecting, double-clicking, dragging and SetAll change the records and post grid messages to the
 * worker. Rename, MarkClosed and RemoveItem let other windows change items by name. The viewport
 * is painted here in full: the background first, then each visible row.
 */
#include "home/CTreeCtrlCamera.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "camera/CMyCamera.h"
#include "camera/CameraList.h"
#include "controls/TreeItemText.h"
#include "controls/UiMetrics.h"
#include "home/HomeIds.h"
#include "liveview/CameraSettingsMenu.h"
#include "liveview/WorkerMessages.h"
#include "store/CameraDB.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
// Used only when the background bitmap did not load.
const QColor kGradientTop(156, 189, 232);
const QColor kGradientBottom(238, 245, 255);
constexpr int kTextInset = 8;

// The last parameter of every grid message posted here: the camera's identity as the list gives
// it.
intptr_t AsParam(CMyCamera* camera) { return CCameraList::IdentityOf(camera); }
}  // namespace

CTreeCtrlCamera::CTreeCtrlCamera(QWidget* parent, CCameraDB* db, CCameraList& cameras, WorkerPoster poster)
    : QTreeWidget(parent),
      db_(db),
      post_(std::move(poster)),
      cameras_(cameras),
      finder_([list = &cameras](const std::string& uid) { return list->FindByUid(uid); }) {
  setHeaderHidden(true);
  setColumnCount(1);
  setFrameShape(QFrame::NoFrame);
  setRootIsDecorated(false);
  setIndentation(0);
  setFocusPolicy(Qt::NoFocus);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tracking delivers moves with no button held, which keeps the hover highlight current.
  viewport()->setMouseTracking(true);
  // paintEvent covers the whole viewport itself, so Qt's fill is not needed.
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:vertical { background: rgb(4, 20, 32); width: 8px; }"
                     "QScrollBar::handle:vertical { background: %1; min-height: 20px; border-radius: 4px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }")
          .arg(SkinQColor().name()));
  background_.LoadFromFile(ResourcePath(QStringLiteral("bg_leftbar_devicelist.bmp")));
  openIcon_.load(ResourcePath(QStringLiteral("icon_camera_head.png")));
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnCurrentItemChanged(current); });
}

void CTreeCtrlCamera::SetItemMetrics(int rowHeight, int iconSize) {
  rowHeight_ = rowHeight;
  iconSize_ = iconSize;
  // Existing rows take the new height here; rows added later get it in Insert.
  for (auto& [item, record] : records_) item->setSizeHint(0, QSize(0, rowHeight_));
  viewport()->update();
}

// The text set here is what Find matches later, so renaming must change both the text and the
// record.
QTreeWidgetItem* CTreeCtrlCamera::Insert(const std::string& name, bool open, bool shareMark) {
  auto* item = new QTreeWidgetItem(this);  // the tree owns its items
  item->setText(0, QString::fromStdString(MakeTreeItemText(name)));
  item->setSizeHint(0, QSize(0, rowHeight_));
  CameraItemRecord record;
  record.item = item;
  record.name = name;
  record.open = open;
  record.shareMark = shareMark;
  records_[item] = record;
  return item;
}

// Depth-first: it checks the item, then its subtree through its first child, then moves on to the
// next sibling under the same parent. It never climbs back to the parent's later siblings. For
// top-level A, B (with child B1), C, searching for C from A checks A, then B, then B1 (whose
// siblings end, giving null), then finds C.
QTreeWidgetItem* CTreeCtrlCamera::FindFrom(QTreeWidgetItem* item, const QString& text) const {
  for (; item; ) {
    if (item->text(0) == text) return item;
    if (item->childCount() > 0)
      if (QTreeWidgetItem* found = FindFrom(item->child(0), text)) return found;
    QTreeWidgetItem* parent = item->parent();
    const int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    item = index + 1 < count ? (parent ? parent->child(index + 1) : topLevelItem(index + 1)) : nullptr;
  }
  return nullptr;
}

// With no start the search covers the whole tree; on an empty tree the start is null and the
// result is null.
QTreeWidgetItem* CTreeCtrlCamera::Find(const std::string& text, QTreeWidgetItem* start) const {
  if (!start) start = topLevelItem(0);
  return FindFrom(start, QString::fromStdString(text));
}

void CTreeCtrlCamera::MarkClosed(const std::string& name) {
  QTreeWidgetItem* item = Find(MakeTreeItemText(name));
  // A name with no item gives a null key that is not in the map, so an unknown camera is ignored.
  auto found = records_.find(item);
  if (found == records_.end()) return;
  found->second.open = false;
  viewport()->update();
}

void CTreeCtrlCamera::Rename(const std::string& oldName, const std::string& newName) {
  QTreeWidgetItem* item = Find(MakeTreeItemText(oldName));
  auto found = records_.find(item);
  if (found == records_.end()) return;
  found->second.name = newName;
  item->setText(0, QString::fromStdString(MakeTreeItemText(newName)));
  viewport()->update();
}

// Only items whose camera is found with a uid take part. Any nonzero value marks them open, and
// the value goes to the worker shifted by two.
void CTreeCtrlCamera::SetAll(int value) {
  QTreeWidgetItemIterator it(this);
  for (; *it; ++it) {
    CMyCamera* camera = CameraOfItem(*it);
    if (!camera || camera->uid.empty()) continue;
    // operator[] adds a default record for an item that had none.
    records_[*it].open = value != 0;
    if (post_) post_(WM_GRID_OPEN_CLOSE, static_cast<uintptr_t>(value + 2), AsParam(camera));
  }
  viewport()->update();
}

void CTreeCtrlCamera::ClearItems() {
  // Cleared first because clear() deletes the item it points to.
  hovered_ = nullptr;
  records_.clear();
  // Clearing moves the current item; the selection must not reach the worker.
  const QSignalBlocker quiet(this);
  clear();
  viewport()->update();
}

const CameraItemRecord* CTreeCtrlCamera::Record(QTreeWidgetItem* item) const {
  auto found = records_.find(item);
  return found == records_.end() ? nullptr : &found->second;
}

// Returns null without a database, for a name with no uid, or for a uid the list does not hold.
CMyCamera* CTreeCtrlCamera::CameraOfItem(QTreeWidgetItem* item) const {
  if (!item || !db_) return nullptr;
  const std::string name = NameOfTreeItemText(item->text(0).toStdString());
  const std::string uid = db_->GetUidByName(name);
  if (uid.empty() || !finder_) return nullptr;
  return finder_(uid);
}

void CTreeCtrlCamera::OnCurrentItemChanged(QTreeWidgetItem* current) {
  CMyCamera* camera = CameraOfItem(current);
  // Posted for each change of current item, including changes made by code; ClearItems and
  // RemoveItem block signals for that reason.
  if (camera && !camera->uid.empty() && post_) post_(WM_GRID_SELECT, 1, AsParam(camera));
}

void CTreeCtrlCamera::SetHovered(QTreeWidgetItem* item) {
  if (item == hovered_) return;
  hovered_ = item;
  viewport()->update();
}

void CTreeCtrlCamera::contextMenuEvent(QContextMenuEvent* event) {
  CMyCamera* camera = CameraOfItem(itemAt(event->pos()));
  // Cameras that are not local get the shared settings menu; everything else gets the local menu.
  if (camera && !camera->IsLocal()) {
    PopUpCameraSettingsMenu(this, event->globalPos(), *camera, cameras_);
    event->accept();
    return;
  }
  // Empty space, or a camera on the local network: adding, editing, removing.
  QMenu menu(this);
  menu.addAction(QString::fromStdString(LoadText(TextId::kAddLocalCamera)), this,
                 [this] { emit addLocalCameraRequested(); });
  // The uid is captured by value, so the actions do not depend on the camera object still
  // existing.
  if (camera) {
    const QString uid = QString::fromStdString(camera->uid);
    menu.addAction(QString::fromStdString(LoadText(TextId::kLocalCameraEdit)), this,
                   [this, uid] { emit editLocalCameraRequested(uid); });
    menu.addAction(QString::fromStdString(LoadText(TextId::kLocalCameraRemove)), this,
                   [this, uid] { emit removeLocalCameraRequested(uid); });
  }
  menu.exec(event->globalPos());
  event->accept();
}

void CTreeCtrlCamera::SetLanMark(QTreeWidgetItem* item) {
  if (!records_.count(item)) return;
  records_[item].lanMark = true;
  viewport()->update();
}

void CTreeCtrlCamera::RemoveItem(const std::string& name) {
  QTreeWidgetItem* item = Find(MakeTreeItemText(name));
  if (!item) return;
  if (hovered_ == item) hovered_ = nullptr;
  records_.erase(item);
  // Deleting the current item would move the selection and post a select message to the worker.
  const QSignalBlocker quiet(this);
  delete item;  // the tree owned it
  viewport()->update();
}

// The base handler is not called: selecting and toggling expansion happen here, and the press is
// kept for a possible drag.
void CTreeCtrlCamera::mousePressEvent(QMouseEvent* event) {
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  pressedItem_ = item;
  dragStart_.Press(*event);
  if (item) {
    setCurrentItem(item);
    if (item->childCount() > 0) item->setExpanded(!item->isExpanded());
  }
  viewport()->update();
}

void CTreeCtrlCamera::mouseReleaseEvent(QMouseEvent*) { viewport()->update(); }

void CTreeCtrlCamera::mouseDoubleClickEvent(QMouseEvent*) {
  QTreeWidgetItem* item = currentItem();
  CMyCamera* camera = CameraOfItem(item);
  if (!camera || camera->uid.empty()) return;
  // An item without a record gets one here, so its item field is set too.
  CameraItemRecord& record = records_[item];
  record.item = item;
  record.open = !record.open;
  viewport()->update();
  // The message follows the flag just toggled: open on the first double click, close on the next.
  if (post_) post_(WM_GRID_OPEN_CLOSE, record.open ? ActionOpen : ActionClose, AsParam(camera));
}

void CTreeCtrlCamera::mouseMoveEvent(QMouseEvent* event) {
  // Past the drag threshold the pressed item, not the one under the cursor, is dragged, and
  // hovering is not updated.
  if (dragStart_.Moved(*event)) return StartCameraDrag(pressedItem_);
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  SetHovered(item);
}

void CTreeCtrlCamera::StartCameraDrag(QTreeWidgetItem* item) {
  // The item is looked up again: the list may have been refilled since the press.
  CMyCamera* camera = item && records_.count(item) ? CameraOfItem(item) : nullptr;
  if (!camera || camera->uid.empty()) return;
  auto* drag = new QDrag(this);  // Qt deletes it after exec
  drag->setMimeData(NewCameraDragData(CCameraList::IdentityOf(camera)));
  // The list may change while the blocking exec runs, so the record is checked again before it is
  // marked open.
  if (drag->exec(Qt::CopyAction) == Qt::IgnoreAction || !records_.count(item)) return;
  // Dropped on a pane: the camera opens there, as after a double click.
  records_[item].open = true;
  viewport()->update();
}

void CTreeCtrlCamera::leaveEvent(QEvent* event) {
  SetHovered(nullptr);
  QTreeWidget::leaveEvent(event);
}

void CTreeCtrlCamera::wheelEvent(QWheelEvent* event) {
  QTreeWidget::wheelEvent(event);
  viewport()->update();
}

void CTreeCtrlCamera::scrollContentsBy(int dx, int dy) {
  // The background is stretched over the viewport, not scrolled with the rows, so all of it is
  // redrawn.
  QTreeWidget::scrollContentsBy(dx, dy);
  viewport()->update();
}

void CTreeCtrlCamera::PaintBackground(QPainter& painter) const {
  const QRect area = viewport()->rect();
  if (background_.IsLoaded()) {
    background_.DrawStretched(painter, 0, 0, false, area);
    return;
  }
  QLinearGradient gradient(area.topLeft(), area.bottomLeft());
  gradient.setColorAt(0, kGradientTop);
  gradient.setColorAt(1, kGradientBottom);
  painter.fillRect(area, gradient);
}

void CTreeCtrlCamera::PaintItem(QPainter& painter, QTreeWidgetItem* item, const QRect& row) const {
  const CameraItemRecord* record = Record(item);
  // Only rows without children get the hover fill.
  if (item == hovered_ && item->childCount() == 0) painter.fillRect(row, SkinQColor());
  const bool topLevel = item->parent() == nullptr;
  const bool open = record && record->open;
  QString text = QString::fromStdString(record ? record->name : NameOfTreeItemText(item->text(0).toStdString()));
  if (record && record->shareMark)
    text = QStringLiteral("%1 (%2)").arg(text, QString::fromStdString(LoadText(TextId::kShare)));
  if (record && record->lanMark)
    text = QStringLiteral("%1 (%2)").arg(text, QString::fromStdString(LoadText(TextId::kLanMark)));

  painter.setFont(topLevel ? MakeUiFont(16, 600) : MakeUiFont(12));
  // Top-level rows and rows without a record are white; others use their record's color.
  painter.setPen(topLevel || !record ? QColor(Qt::white) : record->textColor);
  QRect textRect = row.adjusted(kTextInset, 0, 0, 0);
  // When the camera is open, the right end of the row is left for the icon, and the text is elided
  // before it.
  textRect.setRight(viewport()->width() - 1 - (open ? iconSize_ : 0));
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
  if (open && !openIcon_.isNull()) {
    const QRect icon(viewport()->width() - iconSize_, row.top() + (row.height() - iconSize_) / 2, iconSize_,
                     iconSize_);
    painter.drawImage(icon, openIcon_);
  }
}

void CTreeCtrlCamera::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  PaintBackground(painter);
  const int bottom = viewport()->height();
  // Rows are walked from the one at the viewport's top edge, and the walk stops at the first row
  // that starts below the bottom. If nothing is at the top, only the background is drawn.
  for (QTreeWidgetItem* item = itemAt(0, 0); item; item = itemBelow(item)) {
    const QRect row = visualItemRect(item);
    if (row.top() >= bottom) break;
    PaintItem(painter, item, QRect(0, row.top(), viewport()->width(), row.height()));
  }
}
