// libFuzzer harness for the version texts that come from a server or a
// camera: the application's four-part version, the firmware version document,
// the firmware names a camera reports, and the installer names a version
// document offers.  Any text gives an answer; none overflows or reads past
// its end (the sanitizers watch that).
#include <cstddef>
#include <cstdint>
#include <string>

#include "camera/CameraSettings.h"
#include "cloud/AppUpdate.h"
#include "cloud/FirmwareInfo.h"
#include "util/Versions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int packed = 0;
  PackAppVersionText(text, packed);
  PackFirmwareVersionText(text, packed);
  FirmwareNumberFromText(text);
  firmwareVersionNumber(text);
  VersionToText(TextToVersion(text));
  IsPlainInstallName(text);
  return 0;
}
