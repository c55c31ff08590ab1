#pragma once
// The docking-bar kit of the main window, the least it needs: a side bar
// that can be resized against the view, with a gripper (its title and an
// auto-hide button), hosting one page; and a frame with an auto-hide strip
// on each of its four sides into which a bar collapses and from which it
// comes back.  Floating and persistence are left out: the bar stays docked.
//
// Threads: user-interface thread only.
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <vector>

class QGridLayout;

// Where the page bar docks: the leading side (the right in right-to-left).
Qt::DockWidgetArea LeadingDockArea(Qt::LayoutDirection direction);

// A resizable docked bar with a gripper.  The gripper's button asks for the
// bar to be hidden into its frame's auto-hide strip (collapseRequested).
class CSizingControlBar : public QDockWidget {
  Q_OBJECT
 public:
  static constexpr int kGripperHeight = 18;

  CSizingControlBar(const QString& title, QWidget* parent, int id, const QSize& defaultSize);
  int Id() const { return id_; }
  QSize sizeHint() const override { return defaultSize_; }

 signals:
  void collapseRequested();

 private:
  int id_;
  QSize defaultSize_;
};

// A sizing bar whose content is a page (a dialog of the program).
class CDockPageBar : public CSizingControlBar {
  Q_OBJECT
 public:
  using CSizingControlBar::CSizingControlBar;
  // The bar takes the page as its content; the page keeps its own object.
  void AddPage(QWidget* page);
  QWidget* Page() const { return widget(); }
};

// One auto-hide strip: a tab per collapsed bar; a click on a tab asks for
// that bar back.  Takes no room while empty.
class CAutoHideBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kThickness = 24;

  CAutoHideBar(Qt::DockWidgetArea side, QWidget* parent);
  Qt::DockWidgetArea Side() const { return side_; }
  void AddBar(CDockPageBar* bar);
  void RemoveBar(CDockPageBar* bar);
  bool Holds(const CDockPageBar* bar) const;
  int Count() const { return static_cast<int>(bars_.size()); }
  // The tab of the bar at index, in strip coordinates.
  QRect TabRect(int index) const;

 signals:
  void expandRequested(CDockPageBar* bar);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool Vertical() const { return side_ == Qt::LeftDockWidgetArea || side_ == Qt::RightDockWidgetArea; }
  void UpdateThickness();

  Qt::DockWidgetArea side_;
  std::vector<QPointer<CDockPageBar>> bars_;
};

// A main window whose central area is surrounded by the four auto-hide
// strips.  The program's view goes into the middle with SetView.
class CAutoHideFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CAutoHideFrame(QWidget* parent = nullptr);

  // Creates the strip of each side that has none yet.
  void EnableAutoHide();
  void SetView(QWidget* view);
  CAutoHideBar* AutoHideStrip(Qt::DockWidgetArea side) const;

  // Moves a docked bar into the strip of its side, or back; both lay the
  // frame out again at once.
  void HideIntoStrip(CDockPageBar* bar);
  void ShowFromStrip(CDockPageBar* bar);

 protected:
  // A click on a strip's tab; frames that track their bars' state override it.
  virtual void ExpandFromStrip(CDockPageBar* bar) { ShowFromStrip(bar); }

 private:
  QWidget* centre_ = nullptr;
  QGridLayout* grid_ = nullptr;
  std::array<CAutoHideBar*, 4> strips_{};  // left, right, top, bottom
};
