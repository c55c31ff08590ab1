#pragma once
// The Network page of the camera settings window: the Wi-Fi networks the
// camera sees, the one it is on, a move to another network, and the forced
// mobile-data link.  Both changes drop the camera's link; the page then
// counts ticks of its reconnection timer until the camera is back and
// confirms the change from the next list (Wi-Fi) or the next settings
// record (mobile data), or gives up after 30 ticks.
//
// Threads: widgets, the timer and the page state live on the user-interface
// thread; the page changes nothing on the answer thread.
#include <QTimer>
#include <string>
#include <vector>

#include "camera/IoCtrlAnswers.h"
#include "settings/CSettingsPage.h"

class QCheckBox;
class QPushButton;
class QTreeWidgetItem;
class CTreeCtrlNetwork;

class CDlgNetSetting : public CSettingsPage {
  Q_OBJECT
 public:
  enum class Pending { None, Wifi, ForcedLink };
  static constexpr int kReconnectTimerId = 1028;
  // More ticks than this without the camera back end the wait.
  static constexpr int kMaxReconnectTicks = 30;

  CDlgNetSetting(QWidget* parent, CMyCamera& camera);

  void Fill() override;
  void Answer(uint32_t type, const std::vector<uint8_t>& payload) override;
  bool Handles(uint32_t type) const override;
  void TimedOut(uint32_t type) override;

  // The controls' actions.
  void Refresh();
  void ToggleForcedLink();
  void Join(QTreeWidgetItem* item);

  CTreeCtrlNetwork* Tree() const { return tree_; }
  Pending PendingChange() const { return pending_; }
  int ReconnectTicks() const { return counter_; }
  bool ReconnectTimerRunning() const { return timer_.isActive(); }
  int ReconnectInterval() const { return timer_.interval(); }

 private:
  void BuildList(const std::vector<uint8_t>& payload);
  void WifiAnswered(const std::vector<uint8_t>& payload);
  void ForcedLinkAnswered();
  void SettingsArrived();
  void Tick();
  void StartTimer(int realMs);
  void StopTimer();
  void Disconnect();

  QCheckBox* forceCheck_ = nullptr;
  QPushButton* refreshButton_ = nullptr;
  CTreeCtrlNetwork* tree_ = nullptr;
  QTimer timer_;

  std::vector<WifiApEntry> entries_;
  std::string lastConnectedSsid_;
  uint8_t shownForcedLink_ = 0;
  int counter_ = 0;
  Pending pending_ = Pending::None;
};
