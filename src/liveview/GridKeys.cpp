/*
 * Gives the grid its window-wide keys. Bind makes one QShortcut per key sequence, and the running
 * action receives that key's position in its list. Most actions act on the zoomed pane, or on the
 * selected pane when nothing is zoomed. Grid changes are posted to the worker. Talking and camera
 * moves last while a key is held: an application-wide event filter is installed only while one is
 * held, and it ends the action on the key's release or when the window loses focus. Rows feed the
 * help sheet that F1 opens.
 */
#include "liveview/GridKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

#include "camera/CMyCamera.h"
#include "liveview/CVideoWnd.h"
#include "liveview/CVideoWndManager.h"
#include "liveview/PaneMoves.h"
#include "liveview/PaneRules.h"
#include "liveview/WorkerMessages.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"

namespace {
// Indexed by key position: Ctrl+1 gives 1, Ctrl+4 gives 4, Ctrl+6 gives 6, Ctrl+9 gives 9, and
// Ctrl+0 gives 16.
constexpr int kLayouts[] = {1, 4, 6, 9, 16};

// What the pane's own buttons would allow now (connected camera, model).
PaneButtonState ButtonsOf(const CVideoWnd& pane) {
  CMyCamera* camera = pane.Camera();
  return ButtonStateFor(true, camera && camera->connected, false, camera ? camera->modelIndex : 0);
}
}  // namespace

GridKeys::GridKeys(QWidget* owner, CVideoWndManager& grid, GridKeyHooks hooks)
    : QObject(owner), owner_(owner), grid_(grid), hooks_(std::move(hooks)) {
  using namespace TextId;
  Bind({QKeySequence(Qt::Key_F11)}, QStringLiteral("F11"), kShortcutFullScreen, [this](int) {
    if (!hooks_.toggleFullScreen) return;
    const int zoomed = grid_.ZoomedIndex();
    // Full screen acts on the zoomed pane if there is one, or else on the selected pane.
    hooks_.toggleFullScreen(zoomed >= 0 ? zoomed : grid_.SelectedIndex());
  });
  Bind({QKeySequence(Qt::Key_Escape)}, QStringLiteral("Esc"), kShortcutLeaveFullScreen, [this](int) {
    // Esc does nothing unless a pane is zoomed.
    if (grid_.ZoomedIndex() >= 0 && hooks_.toggleFullScreen) hooks_.toggleFullScreen(grid_.ZoomedIndex());
  });
  Bind({QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::CTRL | Qt::Key_4), QKeySequence(Qt::CTRL | Qt::Key_6),
        QKeySequence(Qt::CTRL | Qt::Key_9), QKeySequence(Qt::CTRL | Qt::Key_0)},
       QStringLiteral("Ctrl+1, Ctrl+4, Ctrl+6, Ctrl+9, Ctrl+0"), kShortcutLayouts,
       [this](int key) { SetLayout(kLayouts[key]); });
  // The same order as the worker's move directions: up, left, down, right.
  Bind({QKeySequence(Qt::Key_Up), QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_Down), QKeySequence(Qt::Key_Right)},
       QStringLiteral("\u2191 \u2190 \u2193 \u2192"), kShortcutMoveSelection, [this](int key) { MoveSelection(key); });
  Bind({QKeySequence(Qt::Key_S)}, QStringLiteral("S"), kShortcutSnapshot, [this](int) {
    if (CVideoWnd* pane = TargetPane(); pane && ButtonsOf(*pane).capture) pane->PressCaptureButton();
  });
  Bind({QKeySequence(Qt::Key_R)}, QStringLiteral("R"), kShortcutRecord, [this](int) {
    if (CVideoWnd* pane = TargetPane(); pane && ButtonsOf(*pane).record) pane->PressRecordButton();
  });
  Bind({QKeySequence(Qt::Key_L)}, QStringLiteral("L"), kShortcutListen, [this](int) {
    if (CVideoWnd* pane = TargetPane(); pane && ButtonsOf(*pane).listen) pane->PressListenButton();
  });
  // Bound only when both hooks exist, since every press must be matched by a release.
  if (hooks_.talkPressed && hooks_.talkReleased)
    Bind({QKeySequence(Qt::Key_Space)}, QString::fromStdString(LoadText(kKeySpace)), kShortcutTalk,
         [this](int) { StartTalking(); });
  if (hooks_.cameraMovePressed && hooks_.cameraMoveReleased) {
    // The same order as onvifcam::MoveDirection: up, left, down, right, then zoom in and out.
    static constexpr int kMoveKeys[] = {Qt::Key_Up, Qt::Key_Left, Qt::Key_Down, Qt::Key_Right};
    Bind({QKeySequence(Qt::SHIFT | Qt::Key_Up), QKeySequence(Qt::SHIFT | Qt::Key_Left),
          QKeySequence(Qt::SHIFT | Qt::Key_Down), QKeySequence(Qt::SHIFT | Qt::Key_Right)},
         QStringLiteral("Shift+\u2191 \u2190 \u2193 \u2192"), kMoveCameraKeys,
         [this](int key) { StartCameraMove(key, kMoveKeys[key]); });
    static constexpr int kZoomKeys[] = {Qt::Key_PageUp, Qt::Key_PageDown};
    // The zoom keys follow the four moves as directions 4 and 5.
    Bind({QKeySequence(Qt::SHIFT | Qt::Key_PageUp), QKeySequence(Qt::SHIFT | Qt::Key_PageDown)},
         QStringLiteral("Shift+PgUp, Shift+PgDn"), kZoomCameraKeys,
         [this](int key) { StartCameraMove(4 + key, kZoomKeys[key]); });
  }
  if (hooks_.toggleStatistics)
    Bind({QKeySequence(Qt::Key_I)}, QStringLiteral("I"), kShortcutStatistics, [this](int) { hooks_.toggleStatistics(); });
  if (hooks_.resetZoom)
    Bind({QKeySequence(Qt::Key_0)}, QStringLiteral("0"), kShortcutResetZoom, [this](int) {
      if (CVideoWnd* pane = TargetPane()) hooks_.resetZoom(*pane);
    });
  Bind({QKeySequence(Qt::Key_F1)}, QStringLiteral("F1"), kShortcutHelp, [this](int) { ShowSheet(); });
}

GridKeys::~GridKeys() {
  StopTalking();
  StopCameraMove();
}

void GridKeys::Bind(std::vector<QKeySequence> keys, QString shown, int textId, std::function<void(int)> run) {
  for (size_t i = 0; i < keys.size(); ++i) {
    auto* shortcut = new QShortcut(keys[i], owner_);  // the owner widget owns it
    shortcut->setContext(Qt::WindowShortcut);
    // A held key repeats; none of these actions is meant to run again.
    shortcut->setAutoRepeat(false);
    // Captures the index the binding will have once pushed below and looks it up at run time,
    // because a stored reference would not survive the vector growing.
    connect(shortcut, &QShortcut::activated, this, [this, index = bindings_.size(), i] { bindings_[index].run(int(i)); });
  }
  bindings_.push_back({std::move(keys), std::move(shown), textId, std::move(run)});
}

std::vector<ShortcutRow> GridKeys::Rows() const {
  std::vector<ShortcutRow> rows;
  for (const Binding& binding : bindings_) rows.push_back({binding.shown, binding.textId});
  return rows;
}

void GridKeys::ShowSheet() {
  // A sheet that is still open is brought forward instead of being made twice.
  if (!sheet_) sheet_ = new ShortcutSheet(owner_->window(), Rows());  // deletes itself when closed
  sheet_->show();
  sheet_->raise();
  sheet_->activateWindow();
}

CVideoWnd* GridKeys::TargetPane() const {
  const int zoomed = grid_.ZoomedIndex();
  return grid_.Pane(zoomed >= 0 ? zoomed : grid_.SelectedIndex());
}

void GridKeys::SetLayout(int count) {
  // The new layout is seen, not hidden behind a full-screen pane.
  if (grid_.ZoomedIndex() >= 0 && hooks_.toggleFullScreen) hooks_.toggleFullScreen(grid_.ZoomedIndex());
  // The layout change is posted to the worker with the count in wParam.
  grid_.Post(WM_GRID_LAYOUT, static_cast<uintptr_t>(count), 0);
}

void GridKeys::MoveSelection(int direction) {
  // In full screen, as for clicks, the selection stays.
  if (grid_.ZoomedIndex() >= 0) return;
  // MoveTarget picks the neighbour from the layout count, the current pane and the direction. A
  // result outside the panes gives null and nothing is posted.
  const int target = MoveTarget(grid_.LayoutCount(), grid_.SelectedIndex(), direction);
  if (CVideoWnd* pane = grid_.Pane(target)) grid_.Post(WM_GRID_SELECT, 0, pane->AsParam());
}

void GridKeys::WatchReleases() {
  // Installed once while anything is held (installing again only moves it first).
  if (talkingPane_ || movingPane_)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

void GridKeys::StartTalking() {
  CVideoWnd* pane = TargetPane();
  // A second press while talking is ignored. The pane is kept so the release reaches the same pane
  // even if the selection moves.
  if (!pane || talkingPane_) return;
  talkingPane_ = pane;
  WatchReleases();
  hooks_.talkPressed(*pane);
}

void GridKeys::StopTalking() {
  if (!talkingPane_) return;
  CVideoWnd* pane = talkingPane_;
  // Cleared before WatchReleases so the filter comes off when nothing else is held.
  talkingPane_ = nullptr;
  WatchReleases();
  hooks_.talkReleased(*pane);
}

void GridKeys::StartCameraMove(int direction, int key) {
  CVideoWnd* pane = TargetPane();
  // Only one camera move at a time; a second move key is ignored until the first is released.
  if (!pane || movingPane_) return;
  movingPane_ = pane;
  movingKey_ = key;
  WatchReleases();
  hooks_.cameraMovePressed(*pane, direction);
}

void GridKeys::StopCameraMove() {
  if (!movingPane_) return;
  CVideoWnd* pane = movingPane_;
  movingPane_ = nullptr;
  WatchReleases();
  hooks_.cameraMoveReleased(*pane);
}

bool GridKeys::eventFilter(QObject* watched, QEvent* event) {
  // Talking ends when Space comes up, or when the window loses the keyboard
  // (the release would go elsewhere).
  // A camera key held ends the same ways; its release counts with or
  // without Shift still down.
  if (event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat releases are skipped, or holding a key would end its action at the first repeat.
    if (key->isAutoRepeat()) return QObject::eventFilter(watched, event);
    if (key->key() == Qt::Key_Space) StopTalking();
    // Matched against the plain key kept at press time, so releasing Left ends a Shift+Left move.
    if (movingPane_ && key->key() == movingKey_) StopCameraMove();
  } else if (event->type() == QEvent::WindowDeactivate && watched == owner_->window()) {
    StopTalking();
    StopCameraMove();
  }
  // Events are only watched, never consumed.
  return QObject::eventFilter(watched, event);
}

// Fills the hooks to forward to the pane's own methods. The statistics hook holds grid by
// reference, so grid must outlive the hooks.
void AddPaneKeyHooks(GridKeyHooks& hooks, CVideoWndManager& grid) {
  hooks.talkPressed = [](CVideoWnd& pane) { pane.BeginPushToTalk(); };
  hooks.talkReleased = [](CVideoWnd& pane) { pane.EndPushToTalk(); };
  hooks.toggleStatistics = [&grid] { grid.ToggleStatistics(); };
  hooks.resetZoom = [](CVideoWnd& pane) { pane.ResetZoom(); };
  hooks.cameraMovePressed = [](CVideoWnd& pane, int direction) { pane.StartCameraMove(direction); };
  hooks.cameraMoveReleased = [](CVideoWnd& pane) { pane.StopCameraMove(); };
}
