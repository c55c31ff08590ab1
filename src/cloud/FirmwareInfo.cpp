#include "cloud/FirmwareInfo.h"

#include <vector>

#include "cloud/CameraServerTool.h"
#include "cloud/CloudSettings.h"
#include "strings/StringTable.h"

const char kKestroVersionPath[] = "/cameraServer2/update/beta/upgrade/ipc/kestro/version.txt";
const char kKestroNotesZhPath[] = "/cameraServer2/update/beta/upgrade/ipc/kestro/release_zh.txt";
const char kKestroNotesEnPath[] = "/cameraServer2/update/beta/upgrade/ipc/kestro/release_en.txt";
const char kPallunNotesZhPath[] = "/cameraServer2/update/beta/upgrade/ipc/pallun/release_zh.txt";
const char kPallunNotesEnPath[] = "/cameraServer2/update/beta/upgrade/ipc/pallun/release_en.txt";

namespace {
std::vector<std::string> SplitAll(const std::string& text, char separator) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == separator) pieces.emplace_back();
    else pieces.back() += c;
  }
  return pieces;
}

// Leading decimal digits of a part; a part without digits counts 0.
int LeadingNumber(const std::string& part) {
  int value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}
}  // namespace

bool PackFirmwareVersionText(const std::string& text, int& packed) {
  std::vector<std::string> halves = SplitAll(text, '_');
  if (halves.size() != 2) return false;
  std::vector<std::string> parts = SplitAll(halves[0], '.');
  if (parts.size() != 3) return false;
  // Unsigned arithmetic: the packing wraps like the 32-bit original instead
  // of overflowing on absurd part values.
  unsigned value = (static_cast<unsigned>(LeadingNumber(parts[0])) * 256u +
                    static_cast<unsigned>(LeadingNumber(parts[1]))) * 256u +
                   static_cast<unsigned>(LeadingNumber(parts[2]));
  packed = static_cast<int>(value);
  return true;
}

FirmwareInfo FetchFirmwareInfo(CameraServerTool* versionTool, CameraServerTool* notesTool,
                               FirmwareInfo info) {
  if (versionTool) {
    std::string text;
    int packed = 0;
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
    if (notesTool->FetchText(
            SecondModelDocumentUrl(chinese ? kPallunNotesZhPath : kPallunNotesEnPath), notes) == 1)
      info.pallunNotes = notes;
  }
  return info;
}
