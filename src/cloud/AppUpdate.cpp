/*
 * Fetches the version document through the account tool and passes its text to
 * ReadAppVersionDocument; a null tool or a failed fetch gives kAppUpdateUnknown.
 */
#include "cloud/AppUpdate.h"

#include "cloud/CameraServerTool.h"
#include "cloud/CloudSettings.h"

const char kAppVersionPath[] = "/cameraServer2/update/upgrade/pc/version.txt";

int CheckAppUpdate(CameraServerTool* tool, AppUpdateOffer& offer, const std::string& programVersion) {
  if (!tool) return kAppUpdateUnknown;
  std::string text;
  if (tool->FetchText(UpdateDocumentUrl(kAppVersionPath), text) != 1) return kAppUpdateUnknown;
  return ReadAppVersionDocument(text, programVersion, offer);
}
