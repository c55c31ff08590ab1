/*
 * Alarm settings page of one camera: it builds fixed-position controls, fills them from the
 * camera's cached settings record, and sends one request per user change. Before sending, each
 * change records what its answer should store, either through ExpectField or in the pending fields
 * guarded by pendingMutex_; CacheAnswer writes that value into the record when the answer arrives,
 * and Answer then refills the page and shows the notice. Slot and ring-mode changes instead update
 * the record before sending and save the old values, which TimedOut or a failed answer restores.
 * Cameras without three-period support get one schedule period; the others get three slots and an
 * all-day switch.
 */
#include "settings/CDlgAlarmSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <array>
#include <iterator>

#include "camera/CMyCamera.h"
#include "camera/IoCtrlAnswers.h"
#include "cloud/CameraModels.h"
#include "controls/FramedControls.h"
#include "controls/Mirroring.h"
#include "controls/TextFit.h"
#include "controls/UiMetrics.h"
#include "settings/PageControls.h"
#include "settings/SettingsNotice.h"
#include "strings/TextIds.h"
#include "util/Validation.h"

namespace {
using settings_page::Place;
using settings_page::Text;
const QColor kAccent(1, 157, 146);
// Limit for each number field and for the prefix stored by CacheAnswer.
constexpr size_t kPhoneDigits = 15;
// What Customize asks for on a six-period camera; the lists show the same.
constexpr AlarmPeriod kCustomPeriod{8, 0, 18, 0};
// A single-period camera counts as all day only when its first period equals this exactly.
constexpr AlarmPeriod kWholeDay{0, 0, 23, 59};


// Entry index equals the hour, so setCurrentIndex(hour) and currentIndex() need no conversion.
QComboBox* HourList(QWidget* parent, int id, const QRect& rect) {
  auto* list = Place(new QComboBox(parent), id, "combo", rect);
  for (int h = 0; h < 24; ++h) list->addItem(QString::asprintf("%02d:00", h));
  return list;
}

QRadioButton* Radio(const QString& text, QWidget* parent, int id, const QRect& rect) {
  auto* radio = Place(new QRadioButton(text, parent), id, "radio", rect);
  // The page decides what is ticked; Qt's grouping would untick on its own.
  radio->setAutoExclusive(false);
  return radio;
}

// The answers of the page's switches and choices: each refills the page and
// says the setting is done.
bool IsSettingAnswer(uint32_t type) {
  // Slot answers and the ring-mode answer are missing here on purpose: they are handled separately
  // in Answer and TimedOut.
  static constexpr uint32_t kTypes[] = {
      SetMotionNotifyResp, SetRecordModeResp,   SetMobileUploadResp, SetAlarmRecordSecondsResp,
      SetMotionDetectResp, SetSoundDetectResp,  SetAllDayAlarmResp,  SetAlarmPeriodsResp,
      SetAlarmPhoneResp};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// Zero-based slot of a slot answer, or -1 for any other type.
int SlotOfAnswer(uint32_t type) {
  switch (type) {
    case SetAlarmSlot1Resp: return 0;
    case SetAlarmSlot2Resp: return 1;
    case SetAlarmSlot3Resp: return 2;
    default: return -1;
  }
}
}  // namespace

// Controls are built once here; their values come later from Fill.
CDlgAlarmSetting::CDlgAlarmSetting(QWidget* parent, CMyCamera& camera) : CSettingsPage(parent, camera) {
  BuildControls();
  Highlight(0);
}

// Longer translations: a control grows toward the free room after it (the
// page's edge, the group's frame), and what follows a grown control on its
// line moves after it; the group widens to keep a grown control inside.
void CDlgAlarmSetting::FitLongerTexts() {
  const int pageRight = 447;    // the last column of the page
  const int groupInside = 434;  // 7 pixels inside the groups' right frame
  // Keeps left, top and height and stretches the width to end on the column right, inclusive: left
  // 21 with right 440 gives width 420.
  const auto limit = [](QWidget* w, int right) {
    const QRect r = LayoutGeometry(w);
    return QRect(r.left(), r.top(), right - r.left() + 1, r.height());
  };
  FitWidgetText(mobileUpload_, limit(mobileUpload_, pageRight - 7));
  const QRect group = LayoutGeometry(groups_[0]);
  // The first group is widened to keep 7 pixels beside the grown check box; it is never narrowed.
  const int needed = LayoutGeometry(mobileUpload_).right() + 7;
  if (needed > group.right()) PlaceWidget(groups_[0], QRect(group.left(), group.top(), needed - group.left() + 1, group.height()));
  FitWidgetText(customize_, limit(customize_, groupInside));
  // Combo boxes grow to their size hint but never shrink below the laid-out width.
  for (QComboBox* combo : {recordLength_, callCount_}) {
    const QRect r = LayoutGeometry(combo);
    PlaceWidget(combo, QRect(r.topLeft(), QSize(std::max(r.width(), combo->sizeHint().width()), r.height())));
  }
  FitWidgetText(callTimesBox_, limit(callTimesBox_, groupInside));
  const QRect box = LayoutGeometry(callTimesBox_);
  const QRect count = LayoutGeometry(callCount_);
  // A left edge within 4 pixels of the box's right edge is moved to start 5 pixels after it.
  if (count.left() <= box.right() + 4) MoveWidget(callCount_, QPoint(box.right() + 5, count.top()));
}

void CDlgAlarmSetting::BuildControls() {
  using namespace TextId;
  AddGroup(1066, kAlarm, QRect(10, 6, 430, 123));
  AddGroup(1068, kAlarmType, QRect(10, 133, 430, 45));
  AddGroup(1074, kAlarmSchedule, QRect(10, 182, 430, 110));
  AddGroup(1069, kNotificationType, QRect(10, 295, 430, 68));
  // The phone group is kept apart so that Fill can hide it on Kestro cameras.
  phoneGroup_ = AddGroup(1084, kSmsPhoneNotification, QRect(10, 367, 430, 107));
  for (CGroupBoxEx* g : groups_) g->SetCaptionColor(kAccent);

  motionNotify_ = Place(new QCheckBox(Text(kNotifyOnMotion), this), 1067, "check", QRect(21, 26, 405, 17));
  recordMode_ = Place(new QCheckBox(Text(kRecordOnMotionOnly), this), 1060, "check", QRect(21, 47, 405, 17));
  mobileUpload_ = Place(new QCheckBox(Text(kMobileDataAlarmUpload), this), 1061, "check", QRect(21, 68, 405, 17));
  recordLengthBox_ = Place(new QCheckBox(Text(kAlarmRecordDuration), this), 1062, "check", QRect(21, 92, 195, 17));
  recordLength_ = Place(new QComboBox(this), 1091, "combo", QRect(225, 89, 75, 22));
  // Entries are 5, 10 and 15 seconds, so index = seconds / 5 - 1, as Fill and ChooseRecordLength
  // assume.
  for (int s : {5, 10, 15}) recordLength_->addItem(QString::asprintf("%02d", s) + Text(kSeconds));
  recordLength_->setAccessibleName(Text(kAlarmRecordDuration));
  motionDetect_ = Place(new QCheckBox(Text(kMotionDetection), this), 1064, "check", QRect(21, 152, 195, 17));
  soundDetect_ = Place(new QCheckBox(Text(kVoiceDetection), this), 1073, "check", QRect(225, 152, 195, 17));

  allDay_ = Radio(Text(kAllDay), this, 1075, QRect(21, 201, 120, 17));
  customize_ = Radio(Text(kCustomize), this, 1076, QRect(150, 201, 120, 17));
  periodStart_ = HourList(this, 1077, QRect(21, 227, 75, 22));
  periodEnd_ = HourList(this, 1078, QRect(105, 227, 75, 22));
  const std::array<int, 3> radioIds{1180, 1181, 1182}, startIds{1184, 1186, 1188}, endIds{1183, 1185, 1187};
  for (size_t i = 0; i < 3; ++i) {
    // Slot rows are 21 pixels apart: y = 224, 245, 266, drawn where the single-period lists sit.
    const int y = 224 + int(i) * 21;
    slotOn_[i] = Radio(QString(), this, radioIds[i], QRect(21, y, 18, 17));
    // Captionless: its name says which period it chooses.
    const QString period = Text(std::array{kFirstPeriod, kSecondPeriod, kThirdPeriod}[i]);
    slotOn_[i]->setAccessibleName(period);
    slotOn_[i]->setToolTip(period);
    slotStart_[i] = HourList(this, startIds[i], QRect(45, y - 2, 75, 19));
    slotEnd_[i] = HourList(this, endIds[i], QRect(129, y - 2, 75, 19));
  }
  scheduleButton_ = Place(new QPushButton(Text(kSetting), this), 1093, "button", QRect(315, 243, 90, 24));

  push_ = Place(new QCheckBox(Text(kPhonePushMessage), this), 1070, "check", QRect(21, 315, 405, 17));
  ring_ = Radio(Text(TextId::kRingAndVibrate), this, 1071, QRect(21, 338, 195, 17));
  mute_ = Radio(Text(TextId::kMute), this, 1072, QRect(225, 338, 195, 17));

  phoneCall_ = Place(new QCheckBox(Text(kPhoneNotification), this), 1087, "check", QRect(21, 386, 195, 17));
  sms_ = Place(new QCheckBox(Text(kSmsNotification), this), 1080, "check", QRect(225, 386, 195, 17));
  callTimesBox_ = Place(new QCheckBox(Text(kPhoneNotificationTimes), this), 1092, "check", QRect(21, 412, 195, 17));
  callCount_ = Place(new QComboBox(this), 1085, "combo", QRect(225, 409, 90, 22));
  // Entry index is the call count minus one.
  for (int id : {kOnce, kTwice, kThreeTimes}) callCount_->addItem(Text(id));
  callCount_->setAccessibleName(Text(kPhoneNotificationTimes));
  const std::array<int, 3> editIds{1086, 1089, 1090};
  for (size_t i = 0; i < 3; ++i) {
    numbers_[i] = Place(new QLineEdit(this), editIds[i], "edit", QRect(21 + int(i) * 108, 442, 102, 21));
    numbers_[i]->setMaxLength(int(kPhoneDigits));
    numbers_[i]->setAccessibleName(Text(std::array{kFirstPhoneNumber, kSecondPhoneNumber, kThirdPhoneNumber}[i]));
  }
  numbersButton_ = Place(new QPushButton(Text(kSetting), this), 1094, "button", QRect(354, 440, 75, 24));
  // Runs after every control exists, because it reads and moves their geometry.
  FitLongerTexts();

  connect(motionNotify_, &QCheckBox::clicked, this, &CDlgAlarmSetting::ToggleMotionNotify);
  connect(recordMode_, &QCheckBox::clicked, this, &CDlgAlarmSetting::ToggleRecordMode);
  connect(mobileUpload_, &QCheckBox::clicked, this, &CDlgAlarmSetting::ToggleMobileUpload);
  connect(recordLength_, &QComboBox::activated, this, &CDlgAlarmSetting::ChooseRecordLength);
  connect(motionDetect_, &QCheckBox::clicked, this, &CDlgAlarmSetting::ToggleMotionDetect);
  connect(soundDetect_, &QCheckBox::clicked, this, &CDlgAlarmSetting::ToggleSoundDetect);
  connect(allDay_, &QRadioButton::clicked, this, &CDlgAlarmSetting::ChooseAllDay);
  connect(customize_, &QRadioButton::clicked, this, &CDlgAlarmSetting::ChooseCustomize);
  connect(scheduleButton_, &QPushButton::clicked, this, &CDlgAlarmSetting::SendSchedule);
  // The global qualifier is needed because "using namespace TextId" brings a text id with the same
  // name into scope.
  connect(ring_, &QRadioButton::clicked, this, [this] { ChooseRingMode(::kRingAndVibrate); });
  connect(mute_, &QRadioButton::clicked, this, [this] { ChooseRingMode(kRingMute); });
  connect(phoneCall_, &QCheckBox::clicked, this, &CDlgAlarmSetting::TogglePhoneCall);
  connect(sms_, &QCheckBox::clicked, this, &CDlgAlarmSetting::ToggleSms);
  connect(callCount_, &QComboBox::activated, this, &CDlgAlarmSetting::ChooseCallCount);
  connect(numbersButton_, &QPushButton::clicked, this, &CDlgAlarmSetting::SendNumbers);
}

bool CDlgAlarmSetting::ThreePeriod() const {
  // Kestro cameras always use the single-period schedule, whatever their firmware.
  return camera_.kind != kKestroKind && uint32_t(camera_.firmwareVersion.load()) >= threePeriodFirmware;
}

void CDlgAlarmSetting::SetSlotRowsVisible(bool visible) {
  for (size_t i = 0; i < 3; ++i)
    for (QWidget* w : std::initializer_list<QWidget*>{slotOn_[i], slotStart_[i], slotEnd_[i]}) w->setVisible(visible);
}

void CDlgAlarmSetting::Fill() {
  // Without cached settings the page shows a default-constructed record.
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  motionNotify_->setChecked(!s.motionNotifyOff());
  recordMode_->setChecked(s.recordMode() == kRecordOnMotion);
  mobileUpload_->setChecked(s.mobileUploadAllowed());
  recordLengthBox_->setChecked(true);
  // 10 seconds gives index 1.
  recordLength_->setCurrentIndex(int(s.alarmRecordSeconds()) / 5 - 1);
  motionDetect_->setChecked(s.motionSensitivity() != 0);
  soundDetect_->setChecked(s.soundSensitivity() != 0);

  // Every schedule control is hidden first; each branch shows only the controls of its schedule
  // shape.
  SetSlotRowsVisible(false);
  for (QWidget* w : std::initializer_list<QWidget*>{periodStart_, periodEnd_, scheduleButton_}) w->setVisible(false);
  bool allDay = false;
  if (!ThreePeriod()) {
    const AlarmPeriod first = s.alarmPeriod(0);
    allDay = first == kWholeDay;
    if (!allDay) {
      for (QWidget* w : std::initializer_list<QWidget*>{periodStart_, periodEnd_, scheduleButton_}) w->setVisible(true);
      periodStart_->setCurrentIndex(first.startHour);
      periodEnd_->setCurrentIndex(first.endHour);
    }
  } else {
    allDay = s.allDayAlarm();
    if (!allDay) {
      scheduleButton_->setVisible(true);
      SetSlotRowsVisible(true);
      for (int i = 0; i < 3; ++i) {
        // Slots are numbered 1 to 3 for the enabled flag but 0 to 2 for the period.
        const bool on = s.alarmSlotEnabled(i + 1);
        slotOn_[size_t(i)]->setChecked(on);
        // A disabled slot shows 00:00 to 00:00, not its stored period.
        slotStart_[size_t(i)]->setCurrentIndex(0);
        slotEnd_[size_t(i)]->setCurrentIndex(0);
        if (!on) continue;
        const AlarmPeriod p = s.alarmPeriod(i);
        slotStart_[size_t(i)]->setCurrentIndex(p.startHour);
        slotEnd_[size_t(i)]->setCurrentIndex(p.endHour);
      }
    }
  }
  allDay_->setChecked(allDay);
  customize_->setChecked(!allDay);

  // The push box, like the call-times box below, is always ticked and cannot be changed.
  push_->setChecked(true);
  push_->setEnabled(false);
  ring_->setChecked(s.ringMode() == kRingAndVibrate);
  mute_->setChecked(s.ringMode() == kRingMute);
  phoneCall_->setChecked(s.phoneCallOn());
  sms_->setChecked(s.smsOn());
  callCount_->setCurrentIndex(int(s.callsPerAlarm()) - 1);
  callTimesBox_->setChecked(true);
  callTimesBox_->setEnabled(false);
  for (int i = 0; i < 3; ++i) numbers_[size_t(i)]->setText(QString::fromStdString(s.alarmPhone(i)));

  // Non-Kestro cameras lose sound detection and the motion switch; Kestro cameras lose the phone
  // group and mobile upload.
  if (camera_.kind != kKestroKind) {
    soundDetect_->setVisible(false);
    motionDetect_->setEnabled(false);
  } else {
    for (QWidget* w : std::initializer_list<QWidget*>{phoneGroup_, phoneCall_, sms_, callTimesBox_, numbersButton_,
                                                      numbers_[0], numbers_[1], numbers_[2], callCount_})
      w->setVisible(false);
    mobileUpload_->setChecked(false);
    mobileUpload_->setEnabled(false);
  }
}

void CDlgAlarmSetting::ToggleMotionNotify() {
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  settings_notice::Setting();
  // The new value, the opposite of the stored one: motion notices now on means 1 is sent.
  const uint8_t off = s.motionNotifyOff() ? 0 : 1;
  // ExpectField notes type, record offset and value; CacheAnswer stores that value when this
  // answer arrives.
  ExpectField(SetMotionNotifyResp, SettingsOffset::MotionNotifyOff, off);
  camera_.Send(BuildSetMotionNotifyReq(off));
}

void CDlgAlarmSetting::ToggleRecordMode() {
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  settings_notice::Setting();
  // Flips between recording on motion and the other mode.
  const int mode = s.recordMode() == kRecordOnMotion ? kRecordOtherMode : kRecordOnMotion;
  ExpectField(SetRecordModeResp, SettingsOffset::RecordMode, uint8_t(mode));
  camera_.Send(BuildSetRecordModeReq(mode));
}

void CDlgAlarmSetting::ToggleMobileUpload() {
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  settings_notice::Setting();
  // The record keeps 2 for allowed and 1 for not; the request says 1 or 0.
  ExpectField(SetMobileUploadResp, SettingsOffset::MobileUpload, s.mobileUploadAllowed() ? 1 : 2);
  camera_.Send(BuildSetMobileUploadReq(s.mobileUploadAllowed() ? 0 : 1));
}

void CDlgAlarmSetting::ChooseRecordLength(int entry) {
  // Entry 0 gives 5 seconds, 1 gives 10, 2 gives 15.
  const int seconds = (entry + 1) * 5;
  settings_notice::Setting();
  ExpectField(SetAlarmRecordSecondsResp, SettingsOffset::AlarmRecordSeconds, uint8_t(seconds));
  camera_.Send(BuildSetAlarmRecordSecondsReq(seconds));
}

void CDlgAlarmSetting::ToggleMotionDetect() {
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  settings_notice::Setting();
  // Off when any sensitivity is set; otherwise the fixed on sensitivity.
  const int sensitivity = s.motionSensitivity() != 0 ? 0 : kMotionOnSensitivity;
  ExpectField(SetMotionDetectResp, SettingsOffset::MotionSensitivity, uint8_t(sensitivity));
  camera_.Send(BuildSetMotionDetectReq(sensitivity));
}

void CDlgAlarmSetting::ToggleSoundDetect() {
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  settings_notice::Setting();
  const int sensitivity = s.soundSensitivity() != 0 ? 0 : kSoundOnSensitivity;
  ExpectField(SetSoundDetectResp, SettingsOffset::SoundSensitivity, uint8_t(sensitivity));
  camera_.Send(BuildSetSoundDetectReq(sensitivity));
}

void CDlgAlarmSetting::ChooseAllDay() {
  allDay_->setChecked(true);
  customize_->setChecked(false);
  settings_notice::Setting();
  // Three-period cameras get their own request; CacheAnswer sets the all-day byte when it is
  // answered.
  if (ThreePeriod()) return camera_.Send(BuildSetAllDayAlarmReq());
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    // CacheAnswer reads pendingPeriod_ under the same mutex when the period answer reports
    // success.
    pendingPeriod_ = kWholeDay;
  }
  camera_.SendSetAlarmPeriodsReq(kWholeDay.startHour, kWholeDay.startMinute, kWholeDay.endHour,
                                 kWholeDay.endMinute);
}

void CDlgAlarmSetting::ChooseCustomize() {
  allDay_->setChecked(false);
  customize_->setChecked(true);
  if (ThreePeriod()) {
    // Nothing is sent: the rows appear and Setting sends them.
    camera_.UpdateSettings([](CameraSettings& s) { s.setByte(SettingsOffset::AllDayAlarm, 0); });
    return Fill();
  }
  settings_notice::Setting();
  // The lists show the requested period before the camera answers.
  periodStart_->setCurrentIndex(kCustomPeriod.startHour);
  periodEnd_->setCurrentIndex(kCustomPeriod.endHour);
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingPeriod_ = kCustomPeriod;
  }
  camera_.SendSetAlarmPeriodsReq(kCustomPeriod.startHour, kCustomPeriod.startMinute, kCustomPeriod.endHour,
                                 kCustomPeriod.endMinute);
}

void CDlgAlarmSetting::SendSchedule() {
  if (!ThreePeriod()) {
    settings_notice::Setting();
    // Minutes are always 0 because the lists offer whole hours only.
    const AlarmPeriod p{uint8_t(periodStart_->currentIndex()), 0, uint8_t(periodEnd_->currentIndex()), 0};
    {
      std::lock_guard<std::mutex> lock(pendingMutex_);
      pendingPeriod_ = p;
    }
    camera_.SendSetAlarmPeriodsReq(p.startHour, p.startMinute, p.endHour, p.endMinute);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    const size_t k = size_t(i);
    const bool on = slotOn_[k]->isChecked();
    const int start = slotStart_[k]->currentIndex(), end = slotEnd_[k]->currentIndex();
    // The slot's previous state goes into slotsBefore_ for TimedOut, then the record takes the new
    // values before any answer.
    camera_.UpdateSettings([&](CameraSettings& s) {
      slotsBefore_[k] = Slot{s.alarmSlotEnabled(i + 1), s.alarmPeriod(i)};
      s.setByte(SettingsOffset::AlarmSlotEnabled + k, on ? 1 : 0);
      s.setAlarmPeriod(i, AlarmPeriod{uint8_t(start), 0, uint8_t(end), 0});
    });
    // A slot whose request cannot be built is not sent, though the record already holds its new
    // values.
    if (auto request = BuildSetAlarmSlotReq(i + 1, on, start, end)) camera_.Send(*request);
  }
  // One notice stands for all three slot requests.
  settings_notice::Setting();
}

void CDlgAlarmSetting::ChooseRingMode(uint8_t mode) {
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  QRadioButton* chosen = mode == kRingAndVibrate ? ring_ : mute_;
  QRadioButton* other = mode == kRingAndVibrate ? mute_ : ring_;
  chosen->setChecked(true);
  // Clicking the mode already in force only keeps its button ticked; nothing is sent.
  if (s.ringMode() == mode) return;
  other->setChecked(false);
  settings_notice::Setting();
  // ringBefore_ is restored by Answer when the camera refuses and by TimedOut when it never
  // answers.
  ringBefore_ = s.ringMode();
  camera_.UpdateSettings([mode](CameraSettings& c) { c.setByte(SettingsOffset::RingMode, mode); });
  camera_.Send(BuildSetRingModeReq(mode));
}

void CDlgAlarmSetting::TogglePhoneCall() {
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  settings_notice::Setting();
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    // pendingPhone_ says which phone setting the next SetAlarmPhoneResp confirms; a second change
    // before that answer replaces it.
    pendingPhone_ = kPhoneCallSwitch;
    pendingSwitch_ = s.phoneCallOn() ? 0 : 1;
  }
  camera_.SendSetAlarmPhoneReq(AlarmPhoneCall, s.phoneCallOn() ? 0 : 1);
}

void CDlgAlarmSetting::ToggleSms() {
  const CameraSettings s = camera_.Settings().value_or(CameraSettings());
  settings_notice::Setting();
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingPhone_ = kSmsSwitch;
    pendingSwitch_ = s.smsOn() ? 0 : 1;
  }
  camera_.SendSetAlarmPhoneReq(AlarmPhoneSms, s.smsOn() ? 0 : 1);
}

void CDlgAlarmSetting::ChooseCallCount(int entry) {
  settings_notice::Setting();
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingPhone_ = kCallCount;
    pendingCalls_ = entry + 1;
  }
  // The call count goes with a switch value of 1.
  camera_.SendSetAlarmPhoneReq(AlarmPhoneCallCount, 1, entry + 1);
}

void CDlgAlarmSetting::SendNumbers() {
  static constexpr int kInvalidText[3] = {TextId::kFirstPhoneInvalid, TextId::kSecondPhoneInvalid,
                                          TextId::kThirdPhoneInvalid};
  std::vector<std::string> numbers;
  for (size_t i = 0; i < 3; ++i) {
    std::string n = numbers_[i]->text().toStdString();
    // An empty field is accepted; any invalid number stops the whole send with that field's
    // message.
    if (!n.empty() && !IsMobileNumberText(n)) {
      settings_notice::Error(kInvalidText[i]);
      numbers_[2]->clear();
      return;
    }
    numbers.push_back(std::move(n));
  }
  settings_notice::Setting();
  {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingPhone_ = kNumbers;
    // A copy is kept so the answer can store the numbers that were sent.
    pendingNumbers_ = numbers;
  }
  camera_.SendSetAlarmPhoneReq(numbers);
}

bool CDlgAlarmSetting::Handles(uint32_t type) const {
  // Every answer type that CacheAnswer, Answer and TimedOut act on.
  return IsSettingAnswer(type) || SlotOfAnswer(type) >= 0 || type == SetRingModeResp;
}

void CDlgAlarmSetting::CacheAnswer(uint32_t type, const std::vector<uint8_t>& payload) {
  using namespace SettingsOffset;
  // A switch or a choice stores the value the page sent.
  if (StoreExpectedField(type)) return;
  // Held across the record update so the pending fields cannot change while they are copied in.
  std::lock_guard<std::mutex> lock(pendingMutex_);
  camera_.UpdateSettings([&](CameraSettings& s) {
    switch (type) {
      case SetAllDayAlarmResp: s.setByte(AllDayAlarm, 1); break;
      case SetAlarmPeriodsResp: {
        const auto result = DecodeInt32Result(payload.data(), payload.size());
        // What the page sent is what the camera now holds.
        if (result && *result == 0) s.setAlarmPeriod(0, pendingPeriod_);
        break;
      }
      case SetAlarmPhoneResp:
        switch (pendingPhone_) {
          case kPhoneCallSwitch: s.setByte(PhoneCallOn, pendingSwitch_); break;
          case kSmsSwitch: s.setByte(SmsOn, pendingSwitch_); break;
          case kCallCount: s.setByte(CallsPerAlarm, uint8_t(pendingCalls_)); break;
          // Any pending kind other than the three above is treated as the number list; at most
          // three numbers are stored.
          default:
            for (size_t i = 0; i < pendingNumbers_.size() && i < 3; ++i)
              s.setAlarmPhone(int(i), Utf8Prefix(pendingNumbers_[i], kPhoneDigits));
            break;
        }
        break;
      default: break;
    }
  });
}

void CDlgAlarmSetting::Answer(uint32_t type, const std::vector<uint8_t>& payload) {
  // The record already holds the new value, so refilling shows it.
  if (IsSettingAnswer(type)) {
    Fill();
    settings_notice::Success(TextId::kSetupComplete);
    return;
  }
  // The record was updated before the slot request was sent; only the notice is left to show.
  if (SlotOfAnswer(type) >= 0) {
    settings_notice::Success(TextId::kSetupComplete);
    return;
  }
  switch (type) {
    case SetRingModeResp: {
      // A result byte of 0 means the camera took the new mode.
      const auto result = DecodeResultByte(payload.data(), payload.size());
      if (result && *result == 0) {
        settings_notice::Success(TextId::kSetupComplete);
        break;
      }
      // The camera kept its mode: so does the page.
      camera_.UpdateSettings([this](CameraSettings& s) { s.setByte(SettingsOffset::RingMode, ringBefore_); });
      settings_notice::Error(TextId::kSetupFailed);
      Fill();
      break;
    }
    default:
      break;
  }
}

void CDlgAlarmSetting::TimedOut(uint32_t type) {
  // The slot's record is put back to the state saved by SendSchedule.
  if (const int slot = SlotOfAnswer(type); slot >= 0) {
    const Slot before = slotsBefore_[size_t(slot)];
    camera_.UpdateSettings([&](CameraSettings& s) {
      s.setByte(SettingsOffset::AlarmSlotEnabled + size_t(slot), before.enabled ? 1 : 0);
      s.setAlarmPeriod(slot, before.period);
    });
    if (IsShownPage()) settings_notice::Error(TextId::kSetupFailed);
    Fill();
    return;
  }
  switch (type) {
    // The ring mode is restored first, then handled like the other timed-out switches.
    case SetRingModeResp:
      camera_.UpdateSettings([this](CameraSettings& s) { s.setByte(SettingsOffset::RingMode, ringBefore_); });
      [[fallthrough]];
    case SetRecordModeResp:
    case SetMotionDetectResp:
    case SetAlarmPeriodsResp:
    case SetSoundDetectResp:
    case SetMotionNotifyResp:
    case SetAlarmPhoneResp:
    case SetAlarmRecordSecondsResp:
    case SetMobileUploadResp:
      // Refilling puts the controls back to the record, which for these types still holds the
      // value from before the change.
      if (IsShownPage()) settings_notice::Error(TextId::kSetupFailed);
      Fill();
      break;
    default:
      break;  // the all-day switch of three-slot cameras passes silently
  }
}
