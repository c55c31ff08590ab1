#include "app/CRavikView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/CMainFrame.h"
#include "controls/CSkinButton.h"
#include "controls/HudService.h"
#include "controls/Mirroring.h"
#include "controls/UiMetrics.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/GridKeys.h"
#include "liveview/WorkerMessages.h"
#include "store/CameraDB.h"
#include "strings/Hud.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
constexpr int kSideButtonWidth = 20;
constexpr int kSideButtonHeight = 50;
const QColor kGridBackground(4, 20, 32);

// Empty while the view is in its frame; the frame's place while full screen.
QRect savedFrameRect;

int InitialLayout(CCameraDB* db) { return db ? db->GetVideoWndMode() : 4; }
}  // namespace

QRect SavedFrameRect() { return savedFrameRect; }

CRavikView::CRavikView(QWidget* parent, const Services& services, GridUiHooks hooks, WorkerPoster poster)
    : QWidget(parent), post_(std::move(poster)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);

  grid_ = std::make_unique<CVideoWndManager>(this, InitialLayout(services.database), services, std::move(hooks));
  grid_->Create();

  // The side buttons are pictures over the panes; the view itself takes
  // their clicks, so the picture never steals one from the area around it.
  auto makeButton = [this](int id, const char* image, int tipId) {
    auto* button = new CSkinButton(this, id);
    button->setToolTip(QString::fromStdString(LoadText(tipId)));
    button->SetImages(ResourcePath(QString::fromLatin1(image)), ResourcePath(QString::fromLatin1(image)), false);
    button->setGeometry(0, 0, kSideButtonWidth, kSideButtonHeight);
    button->SetShowsDirection(true);
    button->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->hide();
    return button;
  };
  collapseButton_ = makeButton(kCollapseButtonId, "icon_leftbar_shrinmk1.png", TextId::kHidePanel);
  expandButton_ = makeButton(kExpandButtonId, "icon_leftbar_shrinmk2.png", TextId::kShowPanel);

  hideTimer_.setSingleShot(true);
  connect(&hideTimer_, &QTimer::timeout, this, [this] {
    sideButtonsVisible_ = false;
    UpdateSideButtons();
    update();
  });
  hideTimer_.start(kSideButtonsMs);
  startTimer_.setSingleShot(true);
  connect(&startTimer_, &QTimer::timeout, this, [this] {
    if (post_) post_(WM_GRID_UPDATE_CHECK, 1, 0);
  });
  startTimer_.start(kUpdateCheckDelayMs);

  GridKeyHooks keyHooks;
  keyHooks.toggleFullScreen = [this](int index) { ToggleFullScreen(index); };
  AddPaneKeyHooks(keyHooks, *grid_);
  keys_ = new GridKeys(this, *grid_, std::move(keyHooks));

  // The panes' presses and moves near the side buttons are the view's: the
  // filter sees them before the panes do.
  qApp->installEventFilter(this);
  InstallHudService();
  SetHudOwner(this);
  UpdateSideButtons();
}

CRavikView::~CRavikView() {
  qApp->removeEventFilter(this);
  startTimer_.stop();
  hideTimer_.stop();
  // The grid stops its worker and lets every pane store its camera's index,
  // then stores the layout; the cameras and the library go after the view.
  grid_.reset();
  CloseHud();
  if (GetHudOwner() == this) SetHudOwner(nullptr);
}

void CRavikView::SetPageBar(CMainDockPageBar* bar) {
  pageBar_ = bar;
  if (bar) connect(bar, &CMainDockPageBar::expandedChanged, this, [this] { UpdateSideButtons(); });
  UpdateSideButtons();
}

CSkinButton* CRavikView::SideButton(int id) const {
  return id == kCollapseButtonId ? collapseButton_ : id == kExpandButtonId ? expandButton_ : nullptr;
}

void CRavikView::UpdateSideButtons() {
  const bool expanded = !pageBar_ || pageBar_->IsExpanded();
  collapseButton_->setVisible(sideButtonsVisible_ && expanded);
  expandButton_->setVisible(sideButtonsVisible_ && !expanded);
  collapseButton_->raise();
  expandButton_->raise();
}

void CRavikView::ShowSideButtons() {
  hideTimer_.start(kSideButtonsMs);
  if (!sideButtonsVisible_) {
    sideButtonsVisible_ = true;
    UpdateSideButtons();
    update();
  }
}

void CRavikView::ToggleLeftBar() {
  if (!pageBar_) return;
  if (pageBar_->IsExpanded())
    pageBar_->Collapse();
  else
    pageBar_->Expand();
}

void CRavikView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setClipRegion(grid_->GapRegion() + (QRegion(rect()) - QRegion(grid_->GridRect())));
  painter.fillRect(rect(), kGridBackground);
}

void CRavikView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Laid out even before the first show: the frame sizes the view while it
  // is still hidden, and no later resize may follow.
  if (width() > 0 && height() > 0) {
    grid_->SetGridRect(rect());
    // A zoomed pane keeps covering the screen through a new layout.
    if (grid_->ZoomedIndex() >= 0) grid_->Zoom(grid_->ZoomedIndex());
  }
  PlaceSideButtons();
}

void CRavikView::PlaceSideButtons() {
  const int y = height() / 2 - kSideButtonHeight;
  // At the leading edge by the kit's rule: on the right of a right-to-left
  // view, beside the docking bar, with its arrow mirrored.
  MoveWidget(collapseButton_, QPoint(0, y));
  MoveWidget(expandButton_, QPoint(0, y));
  clickArea_ = collapseButton_->geometry();
  hoverArea_ = VisualRect(this, LayoutGeometry(collapseButton_).adjusted(0, -30, -10, 30));
}

void CRavikView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LayoutDirectionChange && width() > 0 && height() > 0) {
    grid_->SetGridRect(rect());
    if (grid_->ZoomedIndex() >= 0) grid_->Zoom(grid_->ZoomedIndex());
  }
  if (event->type() == QEvent::LayoutDirectionChange) PlaceSideButtons();
}

bool CRavikView::PressAt(const QPoint& point) {
  if (!clickArea_.contains(point)) return false;
  ToggleLeftBar();
  ShowSideButtons();
  return true;
}

void CRavikView::mousePressEvent(QMouseEvent* event) {
  // Presses on a pane reach the grid through the pane itself (it selects);
  // what arrives here is the view's own area or a pane's unhandled press.
  if (event->button() == Qt::LeftButton) PressAt(event->position().toPoint());
  QWidget::mousePressEvent(event);
}

void CRavikView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) DoubleClickAt(event->position().toPoint());
}

void CRavikView::DoubleClickAt(const QPoint& point) { ToggleFullScreen(grid_->HitTest(point)); }

void CRavikView::ToggleFullScreen(int index) {
  if (index < 0 || index >= 32) return;
  QWidget* frame = window();
  if (savedFrameRect.isEmpty()) {
    if (pageBar_) pageBar_->Collapse();
    savedFrameRect = frame->geometry();
    // The view's offset inside the frame, once the collapsed bar's room is gone.
    const QPoint offset = mapTo(frame, QPoint(0, 0));
    const QSize around = frame->size() - size();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect target = screen ? screen->geometry() : QRect(QPoint(0, 0), size());
    frame->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    frame->setGeometry(target.x() - offset.x(), target.y() - offset.y(), target.width() + around.width(),
                       target.height() + around.height());
    frame->show();
  } else {
    if (pageBar_) pageBar_->Expand();
    frame->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    frame->setGeometry(savedFrameRect);
    frame->show();
    savedFrameRect = QRect();
  }
  if (grid_->ZoomedIndex() >= 0 && grid_->ZoomedIndex() == index) {
    grid_->UnZoom(index);
    // While zoomed, the grid moved only the zoomed pane with the view's size
    // changes; the others still hold cells of an older size.
    grid_->SetGridRect(rect());
  } else {
    grid_->Zoom(index);
  }
}

void CRavikView::RepaintPane(int index) {
  if (CVideoWnd* pane = grid_->Pane(index)) pane->RequestRepaint();
}

void CRavikView::MoveAt(const QPoint& point) {
  if (hoverArea_.contains(point)) {
    ShowSideButtons();
    return;
  }
  if (grid_->ZoomedIndex() >= 0) return;
  const int index = grid_->HitTest(point);
  if (index < 0 || index >= 32 || index == hoveredIndex_) return;
  // The pane itself tells the worker about the move; the view only keeps
  // the hovered pane and has the two affected panes redrawn.
  previousHoveredIndex_ = hoveredIndex_;
  hoveredIndex_ = index;
  RepaintPane(index);
  if (previousHoveredIndex_ >= 0) RepaintPane(previousHoveredIndex_);
}

void CRavikView::mouseMoveEvent(QMouseEvent* event) {
  MoveAt(event->position().toPoint());
  QWidget::mouseMoveEvent(event);
}

void CRavikView::leaveEvent(QEvent* event) {
  if (!rect().contains(mapFromGlobal(QCursor::pos())) && hoveredIndex_ >= 0) {
    const int left = hoveredIndex_;
    hoveredIndex_ = -1;
    previousHoveredIndex_ = -1;
    RepaintPane(left);
  }
  QWidget::leaveEvent(event);
}

bool CRavikView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      // A press in the side buttons' area folds the bar instead of selecting
      // the pane beneath.
      auto* pane = qobject_cast<QWidget*>(watched);
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (pane && pane->parentWidget() == this && mouse->button() == Qt::LeftButton)
        return PressAt(pane->mapTo(this, mouse->position().toPoint()));
      break;
    }
    case QEvent::MouseMove: {
      auto* pane = qobject_cast<QWidget*>(watched);
      if (pane && pane->parentWidget() == this)
        MoveAt(pane->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()));
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
