#pragma once
// The grid's keyboard: F11 full screen for the selected pane and back, Esc
// back; Ctrl+1, Ctrl+4, Ctrl+6, Ctrl+9 and Ctrl+0 for the 1, 4, 6, 9 and 16
// layouts; the arrow keys move the selection; S, R and L take a snapshot,
// record and listen on the selected pane (the zoomed one in full screen), as
// its buttons would; F1 opens the sheet that lists them.
//
// Shift with an arrow moves the camera of the target pane (the zoomed one,
// else the selected one) while held, Shift with Page Up / Page Down zooms it:
// plain arrows keep moving the selection, so no key changes meaning with the
// camera shown.  A hold is one press and one release whatever the key's
// auto-repeat; it also ends when the window loses the keyboard.  Keys whose action
// is a hook (talk, statistics, digital zoom) are bound, and listed, only when
// the hook is given.
//
// One table holds every binding: the shortcuts are made from it and the
// sheet shows it, so what the sheet says is what the keys do.  The keys are
// window shortcuts of the main window, so a text field that takes typing
// keeps its letters and digits.
//
// Threads: user-interface thread.  Everything that changes a camera goes to
// the grid worker as the pane buttons' own messages.
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "liveview/ShortcutSheet.h"

class CVideoWnd;
class CVideoWndManager;
class QWidget;

struct GridKeyHooks {
  // Full screen with the pane zoomed, or back (the view's double click).
  std::function<void(int paneIndex)> toggleFullScreen;
  // Space held over the selected pane: talk while held.
  std::function<void(CVideoWnd& pane)> talkPressed;
  std::function<void(CVideoWnd& pane)> talkReleased;
  // I: the statistics overlay of every pane.
  std::function<void()> toggleStatistics;
  // 0: the selected pane's digital zoom back to the whole picture.
  std::function<void(CVideoWnd& pane)> resetZoom;
  // Shift+arrows, Shift+Page Up/Down held over the target pane: move its
  // camera (onvifcam::MoveDirection) until released.
  std::function<void(CVideoWnd& pane, int direction)> cameraMovePressed;
  std::function<void(CVideoWnd& pane)> cameraMoveReleased;
};

// The hooks of the keys that act on the panes themselves: Space talks while
// held, I shows or hides every pane's statistics, 0 resets the selected
// pane's digital zoom, the camera keys move the pane's ONVIF camera.  The
// view adds its own full screen.
void AddPaneKeyHooks(GridKeyHooks& hooks, CVideoWndManager& grid);

class GridKeys : public QObject {
  Q_OBJECT
 public:
  // Binds the keys as shortcuts of the window `owner` is in (the grid's
  // view); they act while that window has the keyboard.
  GridKeys(QWidget* owner, CVideoWndManager& grid, GridKeyHooks hooks);
  ~GridKeys() override;

  // The sheet's rows: every key bound, in the order the sheet lists them.
  std::vector<ShortcutRow> Rows() const;
  void ShowSheet();
  ShortcutSheet* Sheet() const { return sheet_; }

 protected:
  // Watches for the release of a held Space (shortcuts see only presses).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Binding {
    std::vector<QKeySequence> keys;
    QString shown;
    int textId;
    std::function<void(int keyIndex)> run;  // keyIndex: which of keys was pressed
  };
  void Bind(std::vector<QKeySequence> keys, QString shown, int textId, std::function<void(int)> run);
  // The pane the keys act on: the zoomed one, else the selected one.
  CVideoWnd* TargetPane() const;
  void SetLayout(int count);
  void MoveSelection(int direction);
  void StartTalking();
  void StopTalking();
  void StartCameraMove(int direction, int key);
  void StopCameraMove();
  // The filter watches releases while Space or a camera key is held.
  void WatchReleases();

  QWidget* const owner_;
  CVideoWndManager& grid_;
  const GridKeyHooks hooks_;
  std::vector<Binding> bindings_;
  QPointer<ShortcutSheet> sheet_;
  QPointer<CVideoWnd> talkingPane_;  // while Space is held
  QPointer<CVideoWnd> movingPane_;   // while a camera key is held
  int movingKey_ = 0;
};
