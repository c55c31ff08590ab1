/*
 * Implements IGridModel over plain records and an in-memory message queue, so the worker's handler
 * can run in a test with no widgets or threads. FakeCamera addresses stand in for CMyCamera
 * pointers: Cam hands them out and every fake method casts back with Fake before reading or
 * writing a field. Each override either changes these records or appends a line to calls, and
 * tests compare the records and the exact log text. FakeGridWorker owns one grid and one
 * GridWorkerActions bound to it, and after each message it drains whatever the handler queued.
 */
#pragma once
// A grid of plain records for the worker's rules: panes hold fake cameras,
// button presses post into a local queue that the test drains through the
// same handler, so the order of queued stops is exactly the worker's.
#include <deque>
#include <string>
#include <vector>

#include "liveview/GridLayout.h"
#include "liveview/GridModel.h"
#include "liveview/GridWorkerActions.h"
#include "liveview/WorkerMessages.h"

// Facts reports a non-empty uid as its first flag. inPane, videoWndIndex and the three on/off
// flags are what the worker reads back through Facts.
struct FakeCamera {
  std::string uid = "UID";
  bool inPane = false;
  int videoWndIndex = -1;
  bool listening = false;
  bool speaking = false;
  int speakStarts = 0;  // SetSpeaking(true) calls
  bool recording = false;
  bool treeClosed = false;
  // A close stores -1, which GridDropTest checks, so -2 still shows that nothing was ever stored.
  int storedIndex = -2;  // -2: never stored
  bool removed = false;
};

// These casts only reinterpret the pointer. A CMyCamera* made by Cam must come back through Fake
// and never be used as a real camera.
inline CMyCamera* Cam(FakeCamera& fake) { return reinterpret_cast<CMyCamera*>(&fake); }
inline FakeCamera& Fake(CMyCamera* camera) { return *reinterpret_cast<FakeCamera*>(camera); }
inline const FakeCamera& Fake(const CMyCamera* camera) { return *reinterpret_cast<const FakeCamera*>(camera); }

struct PostedMessage {
  unsigned int message;
  uintptr_t wParam;
  intptr_t lParam;
};

class FakeGrid : public IGridModel {
 public:
  int layout = 4;
  int selected = 0;
  // All panes start empty. Methods index this array without range checks, so callers must pass 0
  // to kPaneCount-1.
  CMyCamera* panes[kPaneCount] = {};
  CMyCamera* talking = nullptr;
  std::deque<PostedMessage> posted;
  std::vector<int> errors;
  std::vector<std::string> calls;
  std::vector<int> snapshots;  // panes asked for a snapshot, in order
  std::vector<CMyCamera*> retried;  // cameras asked to try again now
  bool settingsOpen[kPaneCount] = {};

  // Runs every queued message through the worker's handler, like its loop.
  void Drain(GridWorkerActions& actions) {
    // Each message is copied and popped before Handle runs. Anything Handle posts therefore lands
    // behind the queued rest, and the loop runs it too, in FIFO order.
    while (!posted.empty()) {
      PostedMessage m = posted.front();
      posted.pop_front();
      actions.Handle(m.message, m.wParam, m.lParam);
    }
  }
  // For example, pane 3 travels as 0x1003, and PaneIndexOf maps it back to 3.
  intptr_t PaneParam(int index) const { return 0x1000 + index; }

  int LayoutCount() const override { return layout; }
  int SelectedIndex() const override { return selected; }
  void SelectPane(int index) override { selected = index; }
  void LayOut(int n) override { calls.push_back("layout " + std::to_string(n)); }
  void RetryCamera(CMyCamera* camera) override { retried.push_back(camera); }
  void SetLayoutCount(int n) override { layout = n; }
  void InvalidateView() override {}
  void PostToWorker(unsigned int message, uintptr_t wParam, intptr_t lParam) override {
    posted.push_back({message, wParam, lParam});
  }
  void MouseMovedOverPane(int) override {}
  CMyCamera* TalkingCamera() const override { return talking; }
  void SetTalkingCamera(CMyCamera* camera) override { talking = camera; }

  // 0x0fff gives -1, and so does 0x1000 + kPaneCount. Only offsets inside the pane array name a
  // pane.
  int PaneIndexOf(intptr_t pane) const override {
    const intptr_t index = pane - 0x1000;
    return index >= 0 && index < kPaneCount ? static_cast<int>(index) : -1;
  }
  CMyCamera* PaneCamera(int index) const override { return panes[index]; }
  // Nothing here clears the camera's previous pane, so a camera that moves must have its old slot
  // emptied by the handler. keep only shows up in the log.
  void Attach(int index, CMyCamera* camera, bool keep) override {
    panes[index] = camera;
    Fake(camera).inPane = true;
    Fake(camera).videoWndIndex = index;
    calls.push_back("attach " + std::to_string(index) + (keep ? " keep" : ""));
  }
  // With keep the camera keeps its flags, so a moved camera stays listening or recording. Either
  // way the slot is emptied and logged, even when it was already empty.
  void Detach(int index, bool keep) override {
    CMyCamera* camera = panes[index];
    if (camera && !keep) {
      FakeCamera& fake = Fake(camera);
      fake.inPane = false;
      fake.videoWndIndex = -1;
      fake.listening = fake.speaking = fake.recording = false;
    }
    panes[index] = nullptr;
    calls.push_back("detach " + std::to_string(index));
  }
  // Swaps the pointers only. It adds no log line and leaves videoWndIndex and storedIndex
  // untouched.
  void ExchangePanes(int a, int b) override { std::swap(panes[a], panes[b]); }
  // Every request is logged, even for an empty pane, which returns 0.
  int Snapshot(int index) override {
    snapshots.push_back(index);
    return panes[index] ? 1 : 0;
  }
  // Returns -1 on an empty pane or on no change, so a second start in a row gives -1. Otherwise it
  // returns 1 for start and 0 for stop.
  int Record(int index, bool start) override {
    if (!panes[index] || Fake(panes[index]).recording == start) return -1;
    Fake(panes[index]).recording = start;
    return start ? 1 : 0;
  }
  // The pane must hold a camera. The toggle travels through the queue (0 while listening, 1
  // otherwise), so the state changes only when the queue is drained.
  void PressListenButton(int index) override {
    CMyCamera* camera = panes[index];
    PostToWorker(WM_GRID_LISTEN, Fake(camera).listening ? 0 : 1, reinterpret_cast<intptr_t>(camera));
  }
  void PressSpeakButton(int index) override {
    CMyCamera* camera = panes[index];
    PostToWorker(WM_GRID_SPEAK, Fake(camera).speaking ? 0 : 1, reinterpret_cast<intptr_t>(camera));
  }
  bool HasSettingsWindow(int index) const override { return settingsOpen[index]; }
  void OpenSettingsWindow(int index) override {
    settingsOpen[index] = true;
    calls.push_back("settings " + std::to_string(index));
  }

  // Fake cameras travel as their addresses; a removed one no longer resolves.
  CMyCamera* CameraFromParam(intptr_t param) const override {
    CMyCamera* camera = reinterpret_cast<CMyCamera*>(param);
    return Fake(camera).removed ? nullptr : camera;
  }
  intptr_t ParamOf(const CMyCamera* camera) const override {
    return reinterpret_cast<intptr_t>(camera);
  }
  CameraFacts Facts(const CMyCamera* camera) const override {
    const FakeCamera& fake = Fake(camera);
    return {!fake.uid.empty(), fake.inPane, fake.videoWndIndex, fake.listening, fake.speaking};
  }
  // Only starts are counted, so a test can tell a fresh start from speaking left on.
  void SetSpeaking(CMyCamera* camera, bool on) override {
    Fake(camera).speaking = on;
    if (on) ++Fake(camera).speakStarts;
  }
  void SetListening(CMyCamera* camera, bool on) override { Fake(camera).listening = on; }
  void MarkTreeItemClosed(CMyCamera* camera) override { Fake(camera).treeClosed = true; }
  void StoreVideoWndIndex(CMyCamera* camera, int index) override { Fake(camera).storedIndex = index; }
  void RemoveCamera(CMyCamera* camera) override { Fake(camera).removed = true; }
  void ShowError(int textId) override { errors.push_back(textId); }

  // These hooks only log, so tests can check their order against attach and detach.
  void StartReconnectPoll() override { calls.push_back("poll on"); }
  void RunReconnectPoll() override { calls.push_back("poll tick"); }
  void StartUpdateCheck(int kind) override { calls.push_back("update " + std::to_string(kind)); }
  void StopReconnectPoll() override { calls.push_back("poll off"); }
  void ClearAccountRecords() override { calls.push_back("clear records"); }
  void DeleteAllCameras() override { calls.push_back("delete cameras"); }
  void RequestLogin() override { calls.push_back("login"); }
  void SignedInAgain() override { calls.push_back("signed in"); }
  void ForgetPassword() override { calls.push_back("forget password"); }
  void MinimiseMainWindow() override { calls.push_back("minimise"); }
};

// The worker's handler over a fake grid: a message is handled, then every
// message it queued, like the worker's loop.
class FakeGridWorker {
 public:
  // Matches the worker's loop, where a message is handled and then everything it queued.
  void Post(unsigned int message, uintptr_t wParam, intptr_t lParam) {
    actions.Handle(message, wParam, lParam);
    grid.Drain(actions);
  }
  void Post(unsigned int message, uintptr_t wParam, FakeCamera& camera) {
    Post(message, wParam, reinterpret_cast<intptr_t>(Cam(camera)));
  }
  // Puts a camera straight into a pane, as an earlier open would have.
  void Show(FakeCamera& camera, int index) {
    grid.panes[index] = Cam(camera);
    camera.inPane = true;
    camera.videoWndIndex = index;
  }

  // grid must be declared before actions: members are built in declaration order, and actions
  // keeps a reference to grid.
  FakeGrid grid;
  GridWorkerActions actions{grid};
};
