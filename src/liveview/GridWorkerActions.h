#pragma once
// The grid worker's rules: one handler per worker message, applied to an
// IGridModel.  Runs on the worker thread only, one message at a time, so the
// attaches, detaches, selection changes and sound switches it makes never
// race with each other.
#include <cstdint>

#include "liveview/GridModel.h"

class GridWorkerActions {
 public:
  explicit GridWorkerActions(IGridModel& model) : model_(model) {}

  // Handles one message; false after WM_GRID_QUIT.
  bool Handle(unsigned int message, uintptr_t wParam, intptr_t lParam);

  void OpenClose(int action, CMyCamera* camera);
  // paneIndex -1: the first free pane of the layout.
  void Open(CMyCamera* camera, int paneIndex, int action);
  void Close(CMyCamera* camera);
  void Remove(CMyCamera* camera);
  void SelectCamera(CMyCamera* camera);
  void SelectPane(int index);
  void Move(int direction);
  // Drag and drop: the camera opens in pane `index` (a camera shown elsewhere
  // moves there); the two panes of the layout exchange their cameras.
  void DropCamera(CMyCamera* camera, int index);
  void SwapPanes(int from, int to);
  void SetLayout(int layoutCount);
  void Speak(CMyCamera* camera, unsigned int mode);  // a SpeakMode
  void Listen(CMyCamera* camera, bool start);
  void CaptureAll();
  void RecordAll(bool start, intptr_t silent);
  void BeginAccountSwitch();
  void FinishAccountSwitch(int loginState);

 private:
  int FirstFreePane() const;
  // The pane that shows the camera now, or -1 (closed, moved away or gone).
  int PaneShowing(CMyCamera* camera) const;
  bool InLayout(int index) const;
  // Exchanges the cameras of panes s and t and selects t.
  void Exchange(int s, int t);
  IGridModel& model_;
};
