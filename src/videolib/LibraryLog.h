#pragma once
// The library's own log: its account of what each camera sends and how its
// link goes (refused frames and messages, link lost, connection results).
// apiEnableVelmorVideoSDKLog switches it; it is on until a caller turns it
// off.  Lines go through the shared limiter under the camera's UID and the
// reason, so a camera repeating a fault at its frame rate costs a few lines
// and then one a minute.  Failures of a caller's own request on this machine
// (a file, an encoder, a sound device) are not part of it and are always
// written.
//
// Threads: any thread.
#include <string>

namespace videolib {

void SetLibraryLogEnabled(bool on);
bool LibraryLogEnabled();

// key: what repeats (the camera's UID and a reason that does not carry
// values the peer chose).
void LibraryLog(const std::string& uid, const std::string& reason, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace videolib
