#pragma once
// The one piece of Ravik that talks HTTP: a blocking form POST that returns
// the reply text, and a blocking GET that streams a reply into a file.
//
// Threads: every operation blocks its caller, so callers run them on worker
// threads.  A client has no lock: one operation at a time per client, which
// the four CameraServerTool instances guarantee by giving each kind of
// traffic its own client.  TLS peers are verified against the system store
// plus CloudSettings::caFile, host name included.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum DownloadState { DownloadFailed = 0, DownloadRunning = 1, DownloadDone = 2 };

// Called on the downloading thread: DownloadRunning while data arrives, then
// exactly one DownloadDone or DownloadFailed whose total and done both carry
// the final total.
using DownloadProgress = std::function<void(int state, const std::string& localPath,
                                            int64_t total, int64_t done, void* context)>;

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Appends key=value to the form, both percent-encoded byte by byte (UTF-8)
  // outside the unreserved set, so "&", "=", "+" and blanks stay data.
  void AddParameter(const std::string& key, const std::string& value);
  const std::string& Form() const { return form_; }

  // POSTs the form to url.  1: status 200, body holds the whole reply;
  // 0: not http(s), other status, or a transport/TLS failure; -1: timed out.
  // body is untouched unless 1.  Ends with Close() once past the URL check.
  int Request(const std::string& url, std::string& body);

  // Clears the form and ends whatever the last operation left open.
  void Close();

  // GETs url into localPath.  The file is created only after a 200 status.
  void DownloadToFile(const std::string& url, const std::string& localPath,
                      const DownloadProgress& progress, void* context);

  // The agent string sent with every request.
  static const std::string& AgentString();

  struct Handle;  // defined in HttpTransport.h, internal to the cloud layer

 private:
  std::unique_ptr<Handle> handle_;  // the libcurl easy handle, kept for connection reuse
  std::string form_;
};
