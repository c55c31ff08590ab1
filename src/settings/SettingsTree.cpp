/*
 * Builds the tree entries from a fixed list and drops the SMS and phone entry for kKestroKind.
 * PageOfEntry maps entry numbers to pages, and SelectionKeepsPage decides whether a selection
 * change shows a new page.
 */
#include "settings/SettingsTree.h"

#include "cloud/CameraModels.h"
#include "strings/TextIds.h"

std::vector<SettingsTreeEntry> SettingsTreeEntries(int cameraKind) {
  using namespace TextId;
  // Each entry gives the text, entry number, group index and whether it is a root. A root carries
  // its first child's number (Basic 1, Camera name 1), so selecting a root shows that child's
  // page.
  std::vector<SettingsTreeEntry> entries = {
      {kBasic, 1, -1, true},
      {kCameraName, 1, 0, false},
      {kEnableLed, 2, 1, false},
      {kVideoFlip, 3, 2, false},
      {kNightVisionSetup, 4, 3, false},
      {kTimeSynchronization, 5, 4, false},
      {kFirmwareVersion, 6, 5, false},
      {kNetworkSettings, 7, -1, true},
      {kNetworkSettings, 7, -1, false},
      {kAlarm, 8, -1, true},
      {kEnableAlarm, 8, 0, false},
      {kAlarmType, 9, 1, false},
      {kAlarmSchedule, 10, 2, false},
      {kNotificationType, 11, 3, false},
      {kSmsPhoneNotification, 12, 4, false},
      {kStorage, 13, 0, true},
      {kSdCardStorage, 13, 0, false},
      {kFormatStorage, 14, 1, false},
  };
  if (cameraKind == kKestroKind) {
    // Removal leaves the other numbers unchanged, so Alarm keeps entries 8 to 11.
    std::erase_if(entries, [](const SettingsTreeEntry& e) { return e.textId == kSmsPhoneNotification; });
  }
  return entries;
}

SettingsPage PageOfEntry(int entryNumber) {
  if (entryNumber == 7) return SettingsPage::Network;
  if (entryNumber >= 8 && entryNumber <= 12) return SettingsPage::Alarm;
  if (entryNumber == 13 || entryNumber == 14) return SettingsPage::Storage;
  // Numbers 0 to 6 and any unknown number land here, e.g. 5 gives Basic.
  return SettingsPage::Basic;
}

bool SelectionKeepsPage(int previous, int next) {
  auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  // Entry 7 lies in no range, so 7 to 7 gives false; 6 to 8 gives false and 9 to 12 gives true.
  return (within(previous, 0, 6) && within(next, 0, 6)) ||
         (within(previous, 8, 12) && within(next, 8, 12)) ||
         (within(previous, 13, 14) && within(next, 13, 14));
}
