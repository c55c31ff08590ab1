#pragma once
// Recordings whose camera was released before their files were complete.  A
// camera's release hands its finisher over here and returns at once: on a
// slow disk the last seconds of sixteen recordings may take a long while,
// and whoever releases a camera (the grid at sign-out, the window at exit)
// must not wait for them.  The library's release waits here for every file,
// so a process that ends through it leaves none unfinished.
//
// Threads: any.  Wait must not run on a finisher's own thread.
#include <memory>

#include "videolib/RecordingFinisher.h"

namespace videolib {

// The finisher's files complete on its own thread; `done` must no longer
// reach a released object (the camera closes its gate first).
void KeepFinishing(std::unique_ptr<RecordingFinisher> finisher);
// Returns once every file handed over so far is complete.
void WaitForReleasedRecordings();

}  // namespace videolib
