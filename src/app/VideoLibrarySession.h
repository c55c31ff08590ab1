#pragma once
// The video library's life in the process: started before the main window
// asks it for the first object, released after the window and every camera
// are gone.  The cameras of the list hold library objects, so they are
// deleted here, just before the release.
//
// Threads: user-interface thread.  The constructor and the destructor run
// while no grid (and so no worker or drawing thread) exists.
class CCameraList;

class VideoLibrarySession {
 public:
  // Initialises the library with its own log off and lets it post to our
  // message threads.  cameras outlives the session.
  explicit VideoLibrarySession(CCameraList& cameras);
  // Deletes every camera of the list, then releases the library.
  ~VideoLibrarySession();
  VideoLibrarySession(const VideoLibrarySession&) = delete;
  VideoLibrarySession& operator=(const VideoLibrarySession&) = delete;

 private:
  CCameraList& cameras_;
};
