/*
 * Drops library log lines while the switch is off; otherwise the line goes to the rate limiter
 * under a key made of the library name, the UID and the reason.
 */
#include "videolib/LibraryLog.h"

#include <atomic>
#include <cstdarg>

#include "util/LogLimit.h"

namespace videolib {

namespace {
std::atomic<bool> gEnabled{true};
}  // namespace

void SetLibraryLogEnabled(bool on) { gEnabled = on; }
bool LibraryLogEnabled() { return gEnabled.load(); }

void LibraryLog(const std::string& uid, const std::string& reason, const char* format, ...) {
  if (!gEnabled.load()) return;
  va_list args;
  va_start(args, format);
  WriteLogLimitedV("videolib\n" + uid + "\n" + reason, format, args);
  va_end(args);
}

}  // namespace videolib
