/*
 * Every Show and Close call builds a HudRequest and passes it to Dispatch. Dispatch calls the
 * installed service under serviceLock, or only logs the request when no service is installed.
 * SetHudService takes the same lock, so a replacement never overlaps a running call. Because the
 * service runs while the lock is held, it must not call these functions again on the same thread;
 * std::mutex is not recursive.
 */
#include "strings/Hud.h"

#include <mutex>

#include "strings/TextIds.h"
#include "util/Log.h"

namespace {
std::mutex serviceLock;  // guards service
HudService service;

// Durations the system gives its fixed forms.
constexpr int kNoticeMs = 3000;
// Busy forms get 60 s, so one that is never closed still ends.
constexpr int kBusyMs = 60000;

void Dispatch(const HudRequest& request) {
  std::lock_guard<std::mutex> guard(serviceLock);
  if (service) {
    service(request);
  } else if (!request.close) {
    // Close requests are not logged. A text id is logged as its number, since no text lookup
    // happens here.
    WriteLog("HUD(%d): %s", static_cast<int>(request.style),
             request.textId ? std::to_string(request.textId).c_str() : request.text.c_str());
  }
}

HudRequest Make(HudStyle style, int durationMs, int textId, std::string text = {},
                std::string title = {}) {
  HudRequest r;
  r.style = style;
  r.durationMs = durationMs;
  r.textId = textId;
  r.text = std::move(text);
  r.title = std::move(title);
  return r;
}
}  // namespace

void SetHudService(HudService newService) {
  std::lock_guard<std::mutex> guard(serviceLock);
  service = std::move(newService);
}

void ShowHudText(int textId, int durationMs) { Dispatch(Make(HudText, durationMs, textId)); }
void ShowHudText(const std::string& text, int durationMs) {
  Dispatch(Make(HudText, durationMs, 0, text));
}
void ShowHudSuccess(int textId) { Dispatch(Make(HudSuccess, kNoticeMs, textId)); }
void ShowHudSuccess(const std::string& title, const std::string& text, int durationMs) {
  Dispatch(Make(HudSuccess, durationMs, 0, text, title));
}
void ShowHudError(int textId) { Dispatch(Make(HudError, kNoticeMs, textId)); }
void ShowHudError(const std::string& title, const std::string& text, int durationMs) {
  Dispatch(Make(HudError, durationMs, 0, text, title));
}
void ShowHudLoading() { Dispatch(Make(HudBusy, kBusyMs, TextId::kLoading)); }
void ShowHudSetting() { Dispatch(Make(HudBusy, kBusyMs, TextId::kSettingInProgress)); }
// Only the close flag is set; the style, text and duration fields keep their defaults.
void CloseHud() {
  HudRequest r;
  r.close = true;
  Dispatch(r);
}
