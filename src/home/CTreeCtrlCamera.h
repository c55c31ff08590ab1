#pragma once
// The camera list of the home panel: one top-level item per camera, drawn by
// the control itself (name, share mark, hover fill and the open icon of a
// camera meant to be shown in a pane).  A double click opens or closes the
// camera, a selection selects its pane; both go to the grid worker.  A
// camera dragged onto a pane opens there (liveview/PaneDrop.h).
//
// Threads: user-interface thread only.  Cameras are looked up afresh for
// every action (name → deviceInfo uid → camera), never kept, so an item may
// outlive its camera safely.
#include <QImage>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <string>

#include "controls/CBitmapEx.h"
#include "home/WorkerPost.h"
#include "liveview/PaneDrop.h"

class CCameraDB;
class CCameraList;
class CMyCamera;

struct CameraItemRecord {
  QTreeWidgetItem* item = nullptr;
  QColor textColor{Qt::white};  // child items only; top-level text is always white
  std::string name;
  int reserved = 0;
  bool open = false;
  bool shareMark = false;
  bool lanMark = false;  // a camera on the local network
};

class CTreeCtrlCamera : public QTreeWidget {
  Q_OBJECT
 public:
  // Finds the listed camera of a uid; the panel skips cameras that are on
  // their way out of the list.  Default: the first camera of cameras with
  // that uid.
  using CameraFinder = std::function<CMyCamera*(const std::string& uid)>;

  // cameras: the list whose cameras the items name, and whose cameras the
  // context menu acts on; it outlives the tree.
  CTreeCtrlCamera(QWidget* parent, CCameraDB* db, CCameraList& cameras, WorkerPoster poster = GridWorkerPoster());

  void SetCameraFinder(CameraFinder finder) { finder_ = std::move(finder); }
  // Row height and open-icon size (24 and 14 until an owner sets them).
  void SetItemMetrics(int rowHeight, int iconSize);
  int RowHeight() const { return rowHeight_; }

  QTreeWidgetItem* Insert(const std::string& name, bool open, bool shareMark);
  // Depth-first from start (null: the first top-level item) through its
  // children and then its following siblings; exact, case-sensitive.
  QTreeWidgetItem* Find(const std::string& text, QTreeWidgetItem* start = nullptr) const;
  void MarkClosed(const std::string& name);
  void Rename(const std::string& oldName, const std::string& newName);
  // Opens (1) or closes (0) every listed camera through the worker.
  void SetAll(int value);
  void ClearItems();

  // Marks an item as a camera on the local network ("LAN" after its name).
  void SetLanMark(QTreeWidgetItem* item);
  // Takes the item of that name out of the list (a local camera removed).
  void RemoveItem(const std::string& name);

  CMyCamera* CameraOfItem(QTreeWidgetItem* item) const;
  const CameraItemRecord* Record(QTreeWidgetItem* item) const;
  QTreeWidgetItem* HoveredItem() const { return hovered_; }

 signals:
  // From the context menu: add a camera on the local network, or edit or
  // remove one (by uid).  Local cameras have no settings menu.
  void addLocalCameraRequested();
  void editLocalCameraRequested(const QString& uid);
  void removeLocalCameraRequested(const QString& uid);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // A camera's menu with "Camera Settings" (disabled while it is not connected).
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void OnCurrentItemChanged(QTreeWidgetItem* current);
  void SetHovered(QTreeWidgetItem* item);
  void PaintBackground(QPainter& painter) const;
  void PaintItem(QPainter& painter, QTreeWidgetItem* item, const QRect& row) const;
  QTreeWidgetItem* FindFrom(QTreeWidgetItem* item, const QString& text) const;
  void StartCameraDrag(QTreeWidgetItem* item);

  CCameraDB* db_;
  WorkerPoster post_;
  CCameraList& cameras_;
  CameraFinder finder_;
  std::map<QTreeWidgetItem*, CameraItemRecord> records_;
  QTreeWidgetItem* hovered_ = nullptr;
  int rowHeight_ = 24;
  int iconSize_ = 14;
  CBitmapEx background_;
  QImage openIcon_;
  DragStartTracker dragStart_;
  QTreeWidgetItem* pressedItem_ = nullptr;  // the press a drag may start from
};
