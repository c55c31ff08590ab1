#pragma once
// The newest camera firmware known to the cloud and the release notes of the
// two camera models, refreshed after every successful sign-in and read by the
// camera settings page.  Values survive sign-out; a failed refresh keeps them.
//
// Threads: RefreshFirmwareInfo runs on a worker thread of its own; readers on
// any thread take a consistent copy.
#include <string>

struct FirmwareInfo {
  int latestFirmwareVersion = 0;     // packed (major*256+minor)*256+patch; 0 until known
  std::string kestroNotes = "None";  // first model's release notes
  std::string pallunNotes = "None";  // second model's release notes
};

FirmwareInfo GetFirmwareInfo();

// Fetches the first model's version document and both models' release notes
// (Chinese notes when the user interface is Chinese) with firmwareVersionTool
// and firmwareNotesTool; a missing tool skips its part.
void RefreshFirmwareInfo();

// Runs RefreshFirmwareInfo on a thread of the cloud layer and returns at
// once; a refresh still running is waited for first.  DestroyCloudTools waits
// for it, so the refresh never uses a tool being destroyed.
void StartFirmwareRefresh();
void WaitFirmwareRefresh();

// Packs "major.minor.patch_anything"; false (packed untouched) unless the text
// has exactly one "_" and exactly three dot parts before it.
bool PackFirmwareVersionText(const std::string& text, int& packed);

// Document paths on the update service.
extern const char kKestroVersionPath[];
extern const char kKestroNotesZhPath[];
extern const char kKestroNotesEnPath[];
extern const char kPallunNotesZhPath[];
extern const char kPallunNotesEnPath[];
