/*
 * Builds the settings listing by appending one "name: value" line per field in a fixed order, with
 * a readable note beside the few values the code names.
 */
#include "camera/SettingsText.h"

#include <cstdio>

namespace {

void Line(std::string& out, const char* name, const std::string& value) {
  out += name;
  out += ": ";
  out += value;
  out += '\n';
}

std::string Num(long long v) { return std::to_string(v); }

std::string Period(const AlarmPeriod& p) {
  char text[32];
  // Hours and minutes are padded to two digits: 8, 0, 17, 30 gives "08:00-17:30".
  std::snprintf(text, sizeof text, "%02d:%02d-%02d:%02d", p.startHour, p.startMinute, p.endHour,
                p.endMinute);
  return text;
}

std::string Packed(uint32_t v) {
  char text[32];
  // The number splits into its bits above 16, its second byte and its low byte, with the raw value
  // after them: 0x010203 gives "1.2.3 (66051)".
  std::snprintf(text, sizeof text, "%u.%u.%u (%u)", v >> 16, (v >> 8) & 0xff, v & 0xff, v);
  return text;
}

}  // namespace

std::string DescribeCameraSettings(const CameraSettings& s) {
  std::string out;
  // Only the values named here get a note (103 on motion, 3 upside down, 2 mute); any other value
  // prints as a bare number.
  Line(out, "recordMode", Num(s.recordMode()) + (s.recordMode() == 103 ? " (on motion)" : ""));
  Line(out, "videoMode", Num(s.videoMode()) + (s.videoMode() == 3 ? " (upside down)" : ""));
  Line(out, "statusLight", s.statusLedOff() ? "off" : "on");
  Line(out, "nightVision", s.nightVision() ? "auto" : "off");
  Line(out, "motionDetection", Num(s.motionSensitivity()));
  Line(out, "motionNotify", s.motionNotifyOff() ? "off" : "on");
  Line(out, "soundDetection", Num(s.soundSensitivity()));
  Line(out, "ringMode", Num(s.ringMode()) + (s.ringMode() == 2 ? " (mute)" : ""));
  std::string periods;
  // All kAlarmPeriodCount periods go on one line, separated by single spaces.
  for (int i = 0; i < kAlarmPeriodCount; ++i) periods += (i ? " " : "") + Period(s.alarmPeriod(i));
  Line(out, "alarmPeriods", periods);
  Line(out, "allDayAlarm", s.allDayAlarm() ? "on" : "off");
  Line(out, "alarmSlots", Num(s.alarmSlotEnabled(1)) + " " + Num(s.alarmSlotEnabled(2)) + " " +
                              Num(s.alarmSlotEnabled(3)));
  Line(out, "kestroFirmware", Packed(s.kestroFirmwareNumber()));
  // Sizes are printed only when a card is present.
  Line(out, "sdCard", s.hasSdCard() ? Num(s.sdFreeMB()) + " MB free of " + Num(s.sdTotalMB()) + " MB"
                                    : "none");
  Line(out, "firmware", s.currentFirmwareText());
  Line(out, "latestFirmware", s.latestFirmwareText());
  Line(out, "mobileUpload", s.mobileUploadAllowed() ? "allowed" : "not allowed");
  // forceMobileData is a three-way value: 2 means not available, any other nonzero value on, zero
  // off.
  Line(out, "forceMobileData",
       s.forceMobileData() == 2 ? "not available" : (s.forceMobileData() ? "on" : "off"));
  Line(out, "alarmRecordSeconds", Num(s.alarmRecordSeconds()));
  Line(out, "alarmPhones", s.alarmPhone(0) + "," + s.alarmPhone(1) + "," + s.alarmPhone(2));
  Line(out, "sms", s.smsOn() ? "on" : "off");
  Line(out, "phoneCall", s.phoneCallOn() ? "on" : "off");
  Line(out, "callsPerAlarm", Num(s.callsPerAlarm()));
  return out;
}
