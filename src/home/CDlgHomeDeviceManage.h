#pragma once
// The left-hand panel of the main window: the camera tree on top, one of
// three command pages (functions, camera move pad, account) below it and the
// tab bar that chooses the page.  Nearly every command becomes a message to
// the grid worker.
//
// Threads: user-interface thread.  The list refresh's reply arrives on the
// cloud request thread, which only parses it and hands the accepted entries
// over as a queued call; the merge into the camera list and the tree then runs
// here, so the tree is only ever touched by this thread.  The new cameras'
// Camera.db rows go back to the request thread, which reports when they are
// written.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "camera/Services.h"
#include "cloud/DeviceEntries.h"
#include "controls/ReplyGuard.h"
#include "home/WorkerPost.h"
#include "store/StoreRecords.h"

class CCameraDB;
class CImagePage;
class CMyCamera;
class CPictureEx;
class CSkinButton;
class CSkinTab;
class CTreeCtrlCamera;
class QLabel;

// What the panel asks of windows it does not own.
struct HomePanelHooks {
  std::function<void()> runAppSettings;  // the application settings dialog, modal
  // The move pad pressed (onvifcam::MoveDirection's up, left, down, right):
  // true when the selected pane's camera moves while it is held (an ONVIF
  // camera with PTZ); the click then no longer exchanges panes.
  std::function<bool(int direction)> cameraMovePressed;
  std::function<void()> cameraMoveReleased;
  // A camera on the local network was removed from the list: what the
  // windows keep for it (an ONVIF camera's controls) goes too.
  std::function<void(const std::string& uid)> localCameraRemoved;
};

class CDlgHomeDeviceManage : public QWidget {
  Q_OBJECT
 public:
  // services: the database (tree, reopening), the account tool and the
  // account (the list refresh).
  CDlgHomeDeviceManage(QWidget* parent, const Services& services, WorkerPoster poster = GridWorkerPoster());
  ~CDlgHomeDeviceManage() override;

  void SetHooks(HomePanelHooks hooks) { hooks_ = std::move(hooks); }

  // Lists every visible camera of the camera list; with reopen, a camera that had
  // a pane last time is marked open and sent back to that pane.
  void RefillTree(bool reopen);
  void OnCommand(int id);
  // Starts the list refresh unless one is running; returns at once.
  void RefreshCameraList();
  // The refresh reply, on this thread: code 0 merges the accepted entries.
  // A reply whose epoch is not the current account's, or that arrives while
  // nobody is signed in, changes nothing.
  void FinishRefresh(int code, const std::vector<DeviceEntry>& accepted, uint64_t epoch);
  uint64_t AccountEpoch() const { return accountEpoch_; }
  // Sign Out: ends the account epoch (see EndAccountEpoch) and hands the
  // switch to the worker.
  void SignOut();
  // Whatever the account's requests still answer is no longer wanted: called
  // on this thread before the account is switched away from.
  void EndAccountEpoch();
  void RewriteAccountText();

  CTreeCtrlCamera* Tree() const { return tree_; }
  CSkinTab* TabBar() const { return tabBar_; }
  QWidget* Page(int id) const;
  CSkinButton* Button(int id) const;
  CPictureEx* RefreshAnimation() const { return refreshAnimation_; }
  QLabel* AccountLabel() const { return accountLabel_; }
  // The listed camera of a uid, skipping cameras already handed to the
  // worker for removal (they leave the list as soon as it gets to them).
  CMyCamera* FindListedCamera(const std::string& uid);

  // Cameras on the local network (LocalCameraCommands.cpp): the dialog for
  // a new one or to edit one, opened window-modal (no nested event loop);
  // its saved record is stored and the camera listed after the others.
  void AddLocalCamera();
  void EditLocalCamera(const std::string& uid);
  void RemoveLocalCamera(const std::string& uid);

 signals:
  void refreshFinished(int code);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void CreateFunctionPage();
  void CreateDevicePage();
  void CreateUserPage();
  void CreateTabBar();
  CSkinButton* AddButton(QWidget* page, int id, const QString& normal, const QString& hover, int tipId);
  void LayOutPages();
  void LayOutMovePad();
  // The pad's arrows: held, they move an ONVIF camera; clicked, they move
  // the selected picture to the next pane.
  void MovePadPressed(int id);
  void MovePadReleased();
  void MovePadClicked(int id);
  void ShowRefreshAnimation();
  void Post(unsigned int message, uintptr_t wParam, intptr_t lParam);
  void PruneLeaving();
  // Hands a listed camera to the worker, which closes its pane and removes
  // it (directly when nothing can be posted).
  void RemoveListedCamera(CMyCamera* camera);
  void SaveLocalCamera(LocalCameraRecord record, const std::string& replacedUid);
  // After its rows are written: lists the camera (in place of replacedUid's).
  void ListSavedLocalCamera(const LocalCameraRecord& record, const std::string& replacedUid);
  // Writes the deviceInfo rows of cameras a refresh added on the account
  // tool's request thread, then emits refreshFinished(0) here.
  void StoreNewCameras(const std::vector<DeviceEntry>& added, uint64_t epoch);
  // What request threads post their answers through; made at first use.
  std::shared_ptr<ReplyGuard<CDlgHomeDeviceManage>> ReplyLink();
  // Queues work (and skipped, should the tool go first) for the account
  // tool's request thread; false when there is none, and the caller runs it.
  bool QueueOnRequestThread(std::function<void()> work, std::function<void()> skipped = {});

  Services services_;
  ProcessState& state_;
  CCameraList& cameras_;
  CCameraDB* db_;
  WorkerPoster post_;
  HomePanelHooks hooks_;
  std::shared_ptr<ReplyGuard<CDlgHomeDeviceManage>> replyLink_;
  CTreeCtrlCamera* tree_ = nullptr;  // children: Qt parent ownership
  CImagePage* functionPage_ = nullptr;
  CImagePage* devicePage_ = nullptr;
  CImagePage* userPage_ = nullptr;
  CSkinTab* tabBar_ = nullptr;
  QWidget* movePad_ = nullptr;
  CPictureEx* refreshAnimation_ = nullptr;
  QLabel* accountLabel_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  std::map<int, CSkinButton*> buttons_;
  // Cameras (by identity) posted to the worker for removal and not yet gone.
  std::set<int64_t> leaving_;
  uint64_t accountEpoch_ = 0;    // bumped whenever the account is left
  bool refreshRunning_ = false;  // a refresh of the current epoch awaits its reply
  bool padMovesCamera_ = false;  // the pad's arrow held now moves a camera
};
