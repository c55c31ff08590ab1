#pragma once
// The settings pages' notices.  Every notice of this folder goes through
// here, so that the process-wide HUD is named in one place only.
//
// Threads: any thread (the HUD queues to the user-interface thread).
#include <string>

namespace settings_notice {
void Success(int textId);
void Error(int textId);
// A text of the server's, shown as an error for durationMs.
void ErrorText(const std::string& text, int durationMs);
void Setting();
void Loading();
// A plain text notice (no success or error mark) for durationMs.
void Text(int textId, int durationMs);
void Close();
}  // namespace settings_notice
