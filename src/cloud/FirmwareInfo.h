#pragma once
// The newest camera firmware known to the cloud and the release notes of the
// two camera models: what the documents say and how they are fetched.
// CloudTools keeps the values, refreshes them after every sign-in and hands
// them to the camera settings page.
//
// Threads: FetchFirmwareInfo blocks on the network; any thread but the
// user-interface thread.
#include <string>

class CameraServerTool;

struct FirmwareInfo {
  int latestFirmwareVersion = 0;     // packed (major*256+minor)*256+patch; 0 until known
  std::string kestroNotes = "None";  // first model's release notes
  std::string pallunNotes = "None";  // second model's release notes
};

// Fetches the first model's version document with versionTool and both
// models' release notes (Chinese notes when the user interface is Chinese)
// with notesTool, starting from previous: a missing tool skips its part, and
// a document that could not be fetched (or a version text that does not
// read) keeps the previous value.
FirmwareInfo FetchFirmwareInfo(CameraServerTool* versionTool, CameraServerTool* notesTool,
                               FirmwareInfo previous);

// Packs "major.minor.patch_anything"; false (packed untouched) unless the text
// has exactly one "_" and exactly three dot parts before it.
bool PackFirmwareVersionText(const std::string& text, int& packed);

// Document paths on the update service.
extern const char kKestroVersionPath[];
extern const char kKestroNotesZhPath[];
extern const char kKestroNotesEnPath[];
extern const char kPallunNotesZhPath[];
extern const char kPallunNotesEnPath[];
