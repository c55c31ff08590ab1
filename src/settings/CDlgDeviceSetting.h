#pragma once
// The camera settings window: the tree of setting names on the left and one
// of four pages on the right (Basic, Network, Alarm, Storage).  It opens
// after the camera answered GetSettingsReq, takes the HUD while it is open,
// and has an answer thread of its own to which the command channel posts
// every answer and time-out for this camera (the window registers its
// poster with the channel for its camera while it is open).
//
// Threads: the window, its pages, their timers and the tree belong to the
// user-interface thread.  The answer thread takes each message, lets the
// pages of its type change the camera's cached record (under the camera's
// lock) and hands the rest to those pages on the user-interface thread as a
// queued call; nothing there touches a widget or waits for the
// user-interface thread.  Message 0 ends it.  A queued call for a page that
// has gone is dropped by Qt, so an answer after the window closed changes
// nothing.  The answer thread also drops the camera's link when the upgrade
// asks (a stop waits for the camera's threads).  The window's destructor
// ends the thread and waits for it: a bounded wait, since a handler only
// takes the camera's lock, queues, or stops one link.
#include <QDialog>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "settings/SettingsEnv.h"
#include "settings/SettingsTree.h"
#include "util/MessageThread.h"

class CMyCamera;
class CSettingsPage;
class CDlgBasicSetting;
class CTreeCtrlSetting;
class QTreeWidgetItem;

class CDlgDeviceSetting : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 652;
  static constexpr int kHeight = 481;
  static constexpr int kTreeWidth = 201;

  // The camera must outlive the window (its pane keeps it while the window
  // is open).  Starts the answer thread at once.
  CDlgDeviceSetting(QWidget* parent, CMyCamera& camera, SettingsWindowEnv env);
  ~CDlgDeviceSetting() override;

  // What the command channel posts answers through; any thread.  It stays
  // safe to call after the window is gone (it then returns false).
  std::function<bool(ThreadMessage)> AnswerPoster() const;

  CTreeCtrlSetting* Tree() const { return tree_; }
  CSettingsPage* Page(SettingsPage page) const { return pages_[size_t(page)]; }
  CDlgBasicSetting* BasicPage() const { return basic_; }
  SettingsPage ShownPage() const { return SettingsPage(shown_.load()); }
  // The tree item of a text id (the first one with that text id).
  QTreeWidgetItem* ItemOf(int textId, bool root = false) const;

 private:
  void BuildTree(int cameraKind);
  void OnSelectionChanged(QTreeWidgetItem* current);
  void ShowPage(SettingsPage page);
  bool HandleMessage(const ThreadMessage& message);

  CMyCamera& camera_;
  SettingsWindowEnv env_;
  QWidget* previousHudOwner_ = nullptr;
  CTreeCtrlSetting* tree_ = nullptr;  // children: Qt parent ownership
  CDlgBasicSetting* basic_ = nullptr;
  std::array<CSettingsPage*, kSettingsPageCount> pages_{};  // fixed before the thread starts
  std::atomic<int> shown_{0};
  int lastEntry_ = 0;
  std::shared_ptr<CMessageThread> answers_;
};
