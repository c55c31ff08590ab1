#pragma once
// The add dialog's "Test": one connection to a local camera's URL that
// reports what the stream is (codec, size, frame rate) with its first
// picture, or why there is none.
//
// Threads: any thread but a user-interface one (it blocks up to its time-out).
#include <string>

#include "videolib/VelmorVideoSDK.h"

namespace videolib {

// A VELMOR_LOCAL_PROBE_RESULT; *probe filled (pixels allocated with new[])
// only for LOCAL_PROBE_OK.
int ProbeLocalCamera(const std::string& url, const std::string& user, const std::string& password,
                     int timeoutMs, VelmorLocalProbe* probe);

// Ends every probe running now within a fraction of a second (as timed out),
// so that the library's release leaves no probe thread talking to a camera
// while the process winds down; probes started later run normally.
void CancelLocalProbes();
// How many probes are running now (for tests).
int LocalProbesRunning();

}  // namespace videolib
