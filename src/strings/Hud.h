#pragma once
// The transient message HUD, callable from any layer and any thread.
// The control kit installs the service that actually shows HUD windows
// (SetHudService); until one is installed, requests are only logged, so the
// layers below the windows can raise notices without depending on Qt.
// It sits with the text tables: a request names its text by id, and strings
// lies below both the camera layer, the lowest that raises notices, and the
// control kit that shows them.
#include <functional>
#include <string>

enum HudStyle { HudText = 0, HudBusy = 1, HudSuccess = 2, HudError = 3 };

// One request; its four values always travel together to the service.
struct HudRequest {
  std::string title;  // empty: the default "MessageBoxHud"
  std::string text;   // UTF-8; used when textId is 0
  int textId = 0;     // a string-table id, resolved by the service in the UI language
  int durationMs = 0; // 0 or less: no automatic close
  HudStyle style = HudText;
  bool close = false; // true: only close the HUD that is showing
};

using HudService = std::function<void(const HudRequest&)>;
void SetHudService(HudService service);

void ShowHudText(int textId, int durationMs);
void ShowHudText(const std::string& text, int durationMs);
void ShowHudSuccess(int textId);
void ShowHudSuccess(const std::string& title, const std::string& text, int durationMs);
void ShowHudError(int textId);
void ShowHudError(const std::string& title, const std::string& text, int durationMs);
void ShowHudLoading();
void ShowHudSetting();
void CloseHud();
