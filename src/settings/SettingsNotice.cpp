/*
 * Forwards each settings notice to its matching HUD call; ErrorText passes an empty first text,
 * then the server's text and its duration.
 */
#include "settings/SettingsNotice.h"

#include "strings/Hud.h"

namespace settings_notice {
void Success(int textId) { ShowHudSuccess(textId); }
void Error(int textId) { ShowHudError(textId); }
void ErrorText(const std::string& text, int durationMs) { ShowHudError("", text, durationMs); }
void Setting() { ShowHudSetting(); }
void Loading() { ShowHudLoading(); }
void Text(int textId, int durationMs) { ShowHudText(textId, durationMs); }
void Close() { CloseHud(); }
}  // namespace settings_notice
