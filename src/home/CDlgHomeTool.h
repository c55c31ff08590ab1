#pragma once
// The container the main frame docks on its left: a one-page skinned tab
// holding the device manager panel, and the two operations by which other
// windows change the camera tree without knowing the panel.
//
// Threads: user-interface thread.
#include <QWidget>
#include <string>

#include "camera/Services.h"
#include "home/WorkerPost.h"

class CCameraDB;
class CDlgHomeDeviceManage;
class CSkinTab;

class CDlgHomeTool : public QWidget {
  Q_OBJECT
 public:
  // services go on to the device manager panel.
  CDlgHomeTool(QWidget* parent, const Services& services, WorkerPoster poster = GridWorkerPoster());

  // After a successful rename in the camera settings window.
  void RenameCamera(const std::string& oldName, const std::string& newName);
  // The worker closed a camera's pane.
  void MarkCameraClosed(const std::string& name);
  // The same for a camera known only by uid (it may have left the list).
  void MarkCameraClosedByUid(const std::string& uid);

  CDlgHomeDeviceManage* Panel() const { return panel_; }
  CSkinTab* Tab() const { return tab_; }
  // Read at creation; the desktop's taskbar (0 without one) and frame metrics.
  int TaskbarHeight() const { return taskbarHeight_; }
  // No layout of its own; the bar that hosts it may shrink it freely.
  QSize minimumSizeHint() const override { return QSize(0, 0); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The children paint everything.
  void paintEvent(QPaintEvent*) override {}

 private:
  CSkinTab* tab_ = nullptr;  // children: Qt parent ownership
  CDlgHomeDeviceManage* panel_ = nullptr;
  CCameraDB* db_;
  int taskbarHeight_ = 0;
  int edgeHeight_ = 0;
  int frameWidth_ = 0;
};
