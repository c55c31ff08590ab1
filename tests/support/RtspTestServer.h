#pragma once
// GStreamer's RTSP server (rtsp-test-server.py, run by the system python3)
// for the tests and benchmarks of local cameras: test streams encoded here
// with FFmpeg's libx264 / libx265, served in a loop on a free loopback port
// behind basic authentication.  The server's output goes to <dir>/rtsp.log.
#include <sys/types.h>

#include <string>
#include <vector>

class RtspTestServer {
 public:
  struct Mount {
    std::string path;  // "/main"
    // .h264 or .h265 from MakeStream, or another source the script serves:
    // "stalled:FILE" (stamps that never advance) or "live:CODEC:WxH:FPS:BFRAMES".
    std::string file;
  };

  // Encodes `seconds` of a moving test picture at 25 fps, one key picture a
  // second, no B-frames, into dir/<name>; codec "h264" or "h265".  The
  // file's path, or "" when FFmpeg failed.
  static std::string MakeStream(const std::string& dir, const std::string& codec, int width,
                                int height, int seconds);

  RtspTestServer() = default;
  ~RtspTestServer() { Stop(); }
  RtspTestServer(const RtspTestServer&) = delete;
  RtspTestServer& operator=(const RtspTestServer&) = delete;

  // port 0: a free one (see Port()).  tone: a G.711 sine track with each stream.
  bool Start(const std::vector<Mount>& mounts, const std::string& user,
             const std::string& password, const std::string& logDir, int port = 0,
             bool tone = false);
  // Ends the server (SIGTERM, then SIGKILL) and waits for it.
  void Stop();
  bool Running() const { return pid_ > 0; }
  int Port() const { return port_; }
  const std::string& Error() const { return error_; }
  // rtsp://127.0.0.1:<port><path>, without credentials.
  std::string Url(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string error_;
};
