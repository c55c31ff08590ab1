#pragma once
// The Alarm page of the camera settings window: motion notification,
// recording on motion only, alarm upload over mobile data, alarm recording
// length, motion and sound detection, the alarm schedule, the phone's ring
// mode and the SMS and phone-call notification with up to three numbers.
// Every control sends its command at once; the answer updates the camera's
// cached record and the page shows it again.
//
// Schedules: Kestro cameras and older firmware keep one period repeated
// into six slots; newer ones have three slots that are each switched on or
// off, plus an all-day switch.  A three-slot Setting writes the new slots
// into the cache before the camera answers and puts the old ones back when
// it does not answer.
//
// Threads: widgets and the remembered ring mode and slots live on the
// user-interface thread.  CacheAnswer runs on the answer thread; what it
// needs of a request the page sent (the length, the period, the phone
// operation and numbers) is kept under pendingMutex_.
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "camera/CameraSettings.h"
#include "settings/CSettingsPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CDlgAlarmSetting : public CSettingsPage {
  Q_OBJECT
 public:
  CDlgAlarmSetting(QWidget* parent, CMyCamera& camera);

  void Fill() override;
  void Answer(uint32_t type, const std::vector<uint8_t>& payload) override;
  void TimedOut(uint32_t type) override;
  void CacheAnswer(uint32_t type, const std::vector<uint8_t>& payload) override;
  bool Handles(uint32_t type) const override;

  bool ThreePeriod() const;

  // The controls' actions (what a click or a choice does).
  void ToggleMotionNotify();
  void ToggleRecordMode();
  void ToggleMobileUpload();
  void ChooseRecordLength(int entry);
  void ToggleMotionDetect();
  void ToggleSoundDetect();
  void ChooseAllDay();
  void ChooseCustomize();
  void SendSchedule();
  void ChooseRingMode(uint8_t mode);
  void TogglePhoneCall();
  void ToggleSms();
  void ChooseCallCount(int entry);
  void SendNumbers();

 private:
  struct Slot {
    bool enabled = false;
    AlarmPeriod period;
  };
  enum PhoneOperation { kPhoneCallSwitch = 0, kSmsSwitch = 1, kCallCount = 2, kNumbers = 3 };

  void BuildControls();
  void FitLongerTexts();
  void SetSlotRowsVisible(bool visible);

  QCheckBox* motionNotify_ = nullptr;
  QCheckBox* recordMode_ = nullptr;
  QCheckBox* mobileUpload_ = nullptr;
  QCheckBox* recordLengthBox_ = nullptr;
  QComboBox* recordLength_ = nullptr;
  QCheckBox* motionDetect_ = nullptr;
  QCheckBox* soundDetect_ = nullptr;
  QRadioButton* allDay_ = nullptr;
  QRadioButton* customize_ = nullptr;
  QComboBox* periodStart_ = nullptr;
  QComboBox* periodEnd_ = nullptr;
  std::array<QRadioButton*, 3> slotOn_{};
  std::array<QComboBox*, 3> slotStart_{};
  std::array<QComboBox*, 3> slotEnd_{};
  QPushButton* scheduleButton_ = nullptr;
  QCheckBox* push_ = nullptr;
  QRadioButton* ring_ = nullptr;
  QRadioButton* mute_ = nullptr;
  QWidget* phoneGroup_ = nullptr;
  QCheckBox* phoneCall_ = nullptr;
  QCheckBox* sms_ = nullptr;
  QCheckBox* callTimesBox_ = nullptr;
  QComboBox* callCount_ = nullptr;
  std::array<QLineEdit*, 3> numbers_{};
  QPushButton* numbersButton_ = nullptr;

  uint8_t ringBefore_ = 0;
  std::array<Slot, 3> slotsBefore_{};

  std::mutex pendingMutex_;  // guards the five below
  AlarmPeriod pendingPeriod_;
  int pendingPhone_ = kPhoneCallSwitch;
  uint8_t pendingSwitch_ = 0;  // the phone-call or SMS switch's value as sent
  int pendingCalls_ = 1;
  std::vector<std::string> pendingNumbers_;
};
