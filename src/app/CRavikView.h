#pragma once
// The view: the area right of the left panel that holds the pane grid.  It
// owns the grid and the HUD's place (notices are centred over it), the side
// buttons that fold the left panel away, full screen
// with zoom on a double click (and F11, Esc through the grid's keys), the
// grid's keyboard shortcuts, and the automatic update check shortly after
// the window opens.
//
// Threads: user-interface thread.  Posts to the grid worker never wait.
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "camera/Services.h"
#include "home/WorkerPost.h"
#include "liveview/GridUiHooks.h"

class CMainDockPageBar;
class CSkinButton;
class CVideoWndManager;
class GridKeys;

class CRavikView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGridId = 1004;
  static constexpr int kCollapseButtonId = 1043;
  static constexpr int kExpandButtonId = 1158;
  static constexpr int kSideButtonsMs = 30000;
  static constexpr int kUpdateCheckDelayMs = 1500;

  // Creates the grid in the layout stored in services' database (4 without
  // one) and hands it the services.  The video library must be up.
  CRavikView(QWidget* parent, const Services& services, GridUiHooks hooks, WorkerPoster poster = GridWorkerPoster());
  // Destroys the grid (which stores layout and pane indexes) and closes the
  // HUD.  The cameras and the video library outlive the view.
  ~CRavikView() override;

  // The left page bar the side buttons fold and unfold; the buttons follow
  // its state whoever changes it.
  void SetPageBar(CMainDockPageBar* bar);
  CVideoWndManager* Grid() const { return grid_.get(); }
  bool SideButtonsVisible() const { return sideButtonsVisible_; }
  QRect ClickArea() const { return clickArea_; }
  QRect HoverArea() const { return hoverArea_; }
  CSkinButton* SideButton(int id) const;
  int HoveredIndex() const { return hoveredIndex_; }

  // What a double click at point (view coordinates) does: full screen and
  // zoom, or back.
  void DoubleClickAt(const QPoint& point);
  // Full screen with pane `index` zoomed, or back to the frame (F11, Esc).
  void ToggleFullScreen(int index);
  void ShowSideButtons();
  GridKeys* Keys() const { return keys_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A new direction lays the grid out again (its cells follow the rule).
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceSideButtons();
  bool PressAt(const QPoint& point);
  void MoveAt(const QPoint& point);
  void ToggleLeftBar();
  void UpdateSideButtons();
  void RepaintPane(int index);

  WorkerPoster post_;
  QTimer hideTimer_;   // 1026: the side buttons' 30 seconds
  QTimer startTimer_;  // 1035: the automatic update check
  std::unique_ptr<CVideoWndManager> grid_;
  CSkinButton* collapseButton_ = nullptr;  // children: Qt parent ownership
  CSkinButton* expandButton_ = nullptr;
  bool sideButtonsVisible_ = true;
  QRect clickArea_;
  QRect hoverArea_;
  int hoveredIndex_ = -1;
  int previousHoveredIndex_ = -1;
  QPointer<CMainDockPageBar> pageBar_;
  GridKeys* keys_ = nullptr;  // child: Qt parent ownership
};

// The frame rectangle saved while the view fills the screen; empty otherwise.
QRect SavedFrameRect();
