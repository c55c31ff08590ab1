/*
 * Supplies the docking pieces of the main window. Sizing bars are QDockWidgets with a drawn
 * gripper whose hide button only emits collapseRequested. A frame's central widget is a 3×3 grid
 * with a strip at each edge and the view in the centre. Hiding a bar parks it as a tab in the
 * strip on its visible side; a tab click emits expandRequested, which the frame routes to
 * ExpandFromStrip. EnableAutoHide has to run first: without strips HideIntoStrip leaves the bar
 * shown.
 */
#include "app/DockPageBar.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "controls/Mirroring.h"
#include "controls/UiMetrics.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {

// The gripper: grip lines to drag the bar by and the auto-hide button.
class BarGripper : public QWidget {
 public:
  // The hide button emits the bar's collapseRequested signal; whatever collapses the bar is
  // connected by the bar's user.
  BarGripper(CSizingControlBar* bar) : QWidget(bar) {
    setFixedHeight(CSizingControlBar::kGripperHeight);
    auto* hide = new QToolButton(this);
    hide->setObjectName(QStringLiteral("AutoHideButton"));
    hide->setAutoRaise(true);
    hide->setArrowType(Qt::LeftArrow);
    hide->setFixedSize(CSizingControlBar::kGripperHeight - 2, CSizingControlBar::kGripperHeight - 2);
    const QString hideText = QString::fromStdString(LoadText(TextId::kHidePanel));
    hide->setToolTip(hideText);
    hide->setAccessibleName(hideText);
    QObject::connect(hide, &QToolButton::clicked, bar, &CSizingControlBar::collapseRequested);
    button_ = hide;
  }
  // The bar's layout reads the title's height from its size hint.
  QSize sizeHint() const override { return QSize(4 * CSizingControlBar::kGripperHeight, CSizingControlBar::kGripperHeight); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  // Keeps the button 1 px in from the top and far end on every resize, so the grip lines painted 6
  // px short of it follow.
  void resizeEvent(QResizeEvent*) override { MoveWidget(button_, QPoint(width() - button_->width() - 1, 1)); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), TitleBarColor());
    painter.setPen(QColor(60, 90, 120));
    const int right = button_->x() - 6;
    for (int y = height() / 2 - 2; y <= height() / 2 + 2; y += 4) painter.drawLine(6, y, right, y);
  }

 private:
  QToolButton* button_;
};

}  // namespace

CSizingControlBar::CSizingControlBar(const QString& title, QWidget* parent, int id, const QSize& defaultSize)
    : QDockWidget(title, parent), id_(id), defaultSize_(defaultSize) {
  setObjectName(title);
  // Docked on any side, never floating and never closed: the panel is the
  // only way to many commands.
  setFeatures(QDockWidget::DockWidgetMovable);
  setAllowedAreas(Qt::AllDockWidgetAreas);
  setTitleBarWidget(new BarGripper(this));
}

void CDockPageBar::AddPage(QWidget* page) { setWidget(page); }

CAutoHideBar::CAutoHideBar(Qt::DockWidgetArea side, QWidget* parent) : QWidget(parent), side_(side) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Its tabs bring the folded bars back.
  const QString showText = QString::fromStdString(LoadText(TextId::kShowPanel));
  setToolTip(showText);
  setAccessibleName(showText);
  setCursor(Qt::PointingHandCursor);
  UpdateThickness();
}

// An empty strip drops to zero thickness and hides, so the view takes its room; width sets the
// thickness of side strips, height that of top and bottom ones.
void CAutoHideBar::UpdateThickness() {
  const int thickness = bars_.empty() ? 0 : kThickness;
  if (Vertical())
    setFixedWidth(thickness);
  else
    setFixedHeight(thickness);
  setVisible(!bars_.empty());
  update();
}

// Null and duplicate bars are ignored, so a bar never gets two tabs.
void CAutoHideBar::AddBar(CDockPageBar* bar) {
  if (!bar || Holds(bar)) return;
  bars_.emplace_back(bar);
  UpdateThickness();
}

void CAutoHideBar::RemoveBar(CDockPageBar* bar) {
  // Also drops bars that no longer exist, keeping tab indexes aligned with live bars.
  std::erase_if(bars_, [bar](const QPointer<CDockPageBar>& held) { return held == bar || !held; });
  UpdateThickness();
}

bool CAutoHideBar::Holds(const CDockPageBar* bar) const {
  for (const auto& held : bars_)
    if (held == bar) return true;
  return false;
}

// Tabs are 120 px long with 4-px gaps: tab 1 starts at 4 + 124 = 128. Only horizontal strips are
// mirrored for right-to-left.
QRect CAutoHideBar::TabRect(int index) const {
  constexpr int kTabLength = 120;
  return Vertical() ? QRect(0, 4 + index * (kTabLength + 4), kThickness, kTabLength)
                    : VisualRect(this, QRect(4 + index * (kTabLength + 4), 0, kTabLength, kThickness));
}

void CAutoHideBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), TitleBarColor());
  for (int i = 0; i < Count(); ++i) {
    const QRect tab = TabRect(i);
    painter.fillRect(tab.adjusted(2, 0, -2, 0), SkinQColor());
    // The arrow points into the frame: where the bar comes out.
    painter.setPen(Qt::white);
    painter.setFont(MakeUiFont(14, 700));
    // Strips sit in a grid layout, which Qt mirrors: the left strip shows on
    // the right of a right-to-left frame.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool left = side_ == Qt::LeftDockWidgetArea, right = side_ == Qt::RightDockWidgetArea;
    // A left strip in a right-to-left frame shows on the right, so it gets the left-pointing
    // arrow, as a right strip does in a left-to-right one.
    const QString arrow = (left && !rtl) || (right && rtl) ? QStringLiteral("\u25B6")
                          : left || right                  ? QStringLiteral("\u25C0")
                          : side_ == Qt::TopDockWidgetArea   ? QStringLiteral("\u25BC")
                                                             : QStringLiteral("\u25B2");
    painter.drawText(tab, Qt::AlignCenter, arrow);
  }
}

// A click between tabs, or on a tab whose bar is gone, does nothing.
void CAutoHideBar::mousePressEvent(QMouseEvent* event) {
  for (int i = 0; i < Count(); ++i)
    if (TabRect(i).contains(event->position().toPoint()) && bars_[i]) {
      emit expandRequested(bars_[i]);
      return;
    }
}

Qt::DockWidgetArea LeadingDockArea(Qt::LayoutDirection direction) {
  return direction == Qt::RightToLeft ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea;
}

// Only row 1 and column 1 stretch, so the centre cell takes all spare room and the edge strips
// keep their fixed thickness.
CAutoHideFrame::CAutoHideFrame(QWidget* parent) : QMainWindow(parent) {
  centre_ = new QWidget(this);
  grid_ = new QGridLayout(centre_);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(0);
  grid_->setRowStretch(1, 1);
  grid_->setColumnStretch(1, 1);
  setCentralWidget(centre_);
}

// Strips are made only where missing, so a second call creates and connects nothing new; strip i
// sits in the grid cell given by kPlaces[i].
void CAutoHideFrame::EnableAutoHide() {
  static constexpr struct {
    Qt::DockWidgetArea side;
    int row, column;
  } kPlaces[] = {{Qt::LeftDockWidgetArea, 1, 0},
                 {Qt::RightDockWidgetArea, 1, 2},
                 {Qt::TopDockWidgetArea, 0, 1},
                 {Qt::BottomDockWidgetArea, 2, 1}};
  for (size_t i = 0; i < strips_.size(); ++i) {
    if (strips_[i]) continue;
    strips_[i] = new CAutoHideBar(kPlaces[i].side, centre_);
    grid_->addWidget(strips_[i], kPlaces[i].row, kPlaces[i].column);
    connect(strips_[i], &CAutoHideBar::expandRequested, this, [this](CDockPageBar* bar) { ExpandFromStrip(bar); });
  }
}

void CAutoHideFrame::SetView(QWidget* view) { grid_->addWidget(view, 1, 1); }

// Null before EnableAutoHide has made the strips.
CAutoHideBar* CAutoHideFrame::AutoHideStrip(Qt::DockWidgetArea side) const {
  for (CAutoHideBar* strip : strips_)
    if (strip && strip->Side() == side) return strip;
  return nullptr;
}

// A bar docked left in a right-to-left frame goes to the right strip, which the mirrored grid
// shows on the left, beside where the bar was.
void CAutoHideFrame::HideIntoStrip(CDockPageBar* bar) {
  // The strip on the bar's side as shown: the grid of strips is mirrored in
  // right-to-left, the docking areas are not.
  Qt::DockWidgetArea side = dockWidgetArea(bar);
  if (layoutDirection() == Qt::RightToLeft && (side == Qt::LeftDockWidgetArea || side == Qt::RightDockWidgetArea))
    side = side == Qt::LeftDockWidgetArea ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea;
  CAutoHideBar* strip = AutoHideStrip(side);
  // Falls back to the left strip; with no strips at all the bar stays shown.
  if (!strip) strip = AutoHideStrip(Qt::LeftDockWidgetArea);
  if (!strip) return;
  strip->AddBar(bar);
  bar->hide();
  // Activating both layouts at once hands the freed room to the view now instead of on a later
  // event pass.
  if (layout()) layout()->activate();
  grid_->activate();
}

// Removes the bar from every strip, so it is shown whichever strip held it, or none.
void CAutoHideFrame::ShowFromStrip(CDockPageBar* bar) {
  for (CAutoHideBar* strip : strips_)
    if (strip) strip->RemoveBar(bar);
  bar->show();
  if (layout()) layout()->activate();
  grid_->activate();
}
