/*
 * Fetches the first model's firmware version and both models' release notes one document at a time
 * on the caller's thread. Only the fields whose fetch returned 1 are replaced.
 */
#include "cloud/FirmwareInfo.h"

#include "cloud/CameraServerTool.h"
#include "cloud/CloudSettings.h"
#include "strings/StringTable.h"

const char kKestroVersionPath[] = "/cameraServer2/update/beta/upgrade/ipc/kestro/version.txt";
const char kKestroNotesZhPath[] = "/cameraServer2/update/beta/upgrade/ipc/kestro/release_zh.txt";
const char kKestroNotesEnPath[] = "/cameraServer2/update/beta/upgrade/ipc/kestro/release_en.txt";
const char kPallunNotesZhPath[] = "/cameraServer2/update/beta/upgrade/ipc/pallun/release_zh.txt";
const char kPallunNotesEnPath[] = "/cameraServer2/update/beta/upgrade/ipc/pallun/release_en.txt";

FirmwareInfo FetchFirmwareInfo(CameraServerTool* versionTool, CameraServerTool* notesTool,
                               FirmwareInfo info) {
  if (versionTool) {
    std::string text;
    int packed = 0;
    // The old version stays unless the fetch returns 1 and the text packs. For example, "1.2.3_x"
    // becomes (1*256+2)*256+3 = 66051.
    if (versionTool->FetchText(UpdateDocumentUrl(kKestroVersionPath), text) == 1 &&
        PackFirmwareVersionText(text, packed))
      info.latestFirmwareVersion = packed;
  }
  if (notesTool) {
    const bool chinese = GetUiLanguage() == UiLanguage::Chinese;
    std::string notes;
    if (notesTool->FetchText(UpdateDocumentUrl(chinese ? kKestroNotesZhPath : kKestroNotesEnPath),
                             notes) == 1)
      info.kestroNotes = notes;
    notes.clear();
    // The second model's notes come from its own host through SecondModelDocumentUrl, while the
    // first model's notes come from the account host.
    if (notesTool->FetchText(
            SecondModelDocumentUrl(chinese ? kPallunNotesZhPath : kPallunNotesEnPath), notes) == 1)
      info.pallunNotes = notes;
  }
  return info;
}
