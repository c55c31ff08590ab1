#pragma once
// The Storage page of the camera settings window: the Micro SD card's size,
// used and free space with a bar, and formatting after a confirmation.  A
// card of 10 MB or less counts as no card: the page says 0 and offers no
// format.
//
// Threads: widgets live on the user-interface thread; only CacheAnswer runs
// on the answer thread, changing the camera's cached record under its lock.
#include "settings/CSettingsPage.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CDlgStorageSetting : public CSettingsPage {
  Q_OBJECT
 public:
  static constexpr int kFormatNoticeMs = 15000;

  CDlgStorageSetting(QWidget* parent, CMyCamera& camera);

  void Fill() override;
  void Answer(uint32_t type, const std::vector<uint8_t>& payload) override;
  void TimedOut(uint32_t type) override;
  void CacheAnswer(uint32_t type, const std::vector<uint8_t>& payload) override;
  bool Handles(uint32_t type) const override;

  // Button 1104: asks first, then formats.
  void AskFormat();

 private:
  QLabel* leftEnd_ = nullptr;
  QLabel* rightEnd_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* used_ = nullptr;
  QLabel* free_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* formatButton_ = nullptr;
};
