/*
 * Loads the pane pictures once from a resource folder and gives every caller the same PaneArt. The
 * toolbar list is filled in ToolbarIcon order, and the signal and battery lists follow the index
 * order the header describes.
 */
#include "liveview/PaneArt.h"

#include "controls/ImageUtil.h"

namespace {
// The screen's pictures ("@2x" on a high-density one), loaded once on the
// user-interface thread by the first pane that paints.
QImage Load(const std::string& folder, const std::string& name) {
  return LoadPictureForScreen(QString::fromStdString(folder + name));
}

PaneArt LoadArt(const std::string& folder) {
  PaneArt art;
  // This name order must match the ToolbarIcon enum, because painting indexes the toolbar list by
  // it.
  for (const char* name :
       {"icon_videownd_close.png", "icon_videownd_setting.png", "icon_videownd_recordstop.png",
        "icon_videownd_capture.png", "icon_videownd_mutestart.png", "icon_videownd_speekstop.png",
        "icon_videownd_recordstart.png", "icon_videownd_mutestop.png", "icon_videownd_speekstart.png",
        "icon_live_resolutionSD.png", "icon_live_resolutionHD.png"})
    art.toolbar.push_back(Load(folder, name));
  // 3G bars 0..4 fill signal indices 0..4, and Wi-Fi bars fill 5..9.
  for (const char* row : {"3G", "wifi"})
    for (int bars = 0; bars <= 4; ++bars)
      art.signal.push_back(Load(folder, "icon_live_signal_" + std::string(row) + "_" + std::to_string(bars) + ".png"));
  for (int level = 0; level <= 5; ++level)
    art.battery.push_back(Load(folder, "icon_live_battery_" + std::to_string(level) + ".png"));
  // The mains picture follows levels 0..5, so it sits at battery index 6.
  art.battery.push_back(Load(folder, "icon_live_battery_socket.png"));
  art.recordingDot = Load(folder, "icon_live_record.png");
  art.lan = Load(folder, "icon_live_signal_lan.png");
  return art;
}
}  // namespace

const PaneArt& SharedPaneArt(const std::string& resourceFolder) {
  // This is a function-local static, so the first call's folder is used and the folders of later
  // calls are ignored.
  static const PaneArt art = LoadArt(resourceFolder);
  return art;
}
