#pragma once
// The entries of the camera settings tree: which text each shows, which
// entry number it stands for, which page that number shows and which group
// box of that page it highlights; and the rule that decides when a new
// selection changes the page.  Pure; any thread.
#include <vector>

enum class SettingsPage { Basic = 0, Network = 1, Alarm = 2, Storage = 3 };
constexpr int kSettingsPageCount = 4;

struct SettingsTreeEntry {
  int textId;
  int entryNumber;
  int groupIndex;  // the group box of its page to highlight; -1 none
  bool root;
};

// The entries in display order (each root followed by its children).  Kestro
// cameras have no phone and SMS notification, so their tree leaves it out.
std::vector<SettingsTreeEntry> SettingsTreeEntries(int cameraKind);

// The page an entry number shows: 7 Network, 8 to 12 Alarm, 13 and 14
// Storage, anything else Basic.
SettingsPage PageOfEntry(int entryNumber);

// Whether moving from entry `previous` to entry `next` keeps the page that
// shows: both within 0 to 6, both within 8 to 12 or both within 13 to 14.
// The Network entry never counts as staying, so selecting it again shows the
// page (and asks for the access points) again.
bool SelectionKeepsPage(int previous, int next);
