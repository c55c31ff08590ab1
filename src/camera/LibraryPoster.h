#pragma once
// Lets the video library post its thread messages (0x401 to 0x404) to our
// message threads by id; the 0x401 status record is copied into the
// message's data, since the library's record lives only for the call.
//
// Threads: install once at start-up, before any camera object exists; the
// poster then runs on library threads.
void InstallVideoLibraryPoster();
