#pragma once
// The one piece of Ravik that talks HTTP: a blocking form POST that returns
// the reply text, and a blocking GET that streams a reply into a file.
//
// Threads: every operation blocks its caller, so callers run them on worker
// threads.  A client has no lock: one operation at a time per client, which
// the four CameraServerTool instances guarantee by giving each kind of
// traffic its own client.  The abort flag may be raised from any thread.
// TLS peers are verified against the system store plus CloudSettings::caFile,
// host name included.
//
// Everything a server sends is bounded: an API reply by kMaxReplyBytes, a
// download by kMaxDownloadBytes, the free space of its disk and its own
// Content-Length, and every operation by a total time (CloudSettings).
#include <atomic>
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

// Request results.
enum HttpResult {
  HttpUnverifiedPeer = -2,  // the server's certificate is not trusted, expired or for another name
  HttpTimedOut = -1,
  HttpFailed = 0,
  HttpOk = 1,
};

class HttpClient {
 public:
  // Largest reply body Request accepts; a longer one is a failure.
  static constexpr size_t kMaxReplyBytes = 1024 * 1024;
  // Largest file DownloadToFile writes, whatever the server announces.
  static constexpr int64_t kMaxDownloadBytes = int64_t{1} << 30;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Appends key=value to the form, both percent-encoded byte by byte (UTF-8)
  // outside the unreserved set, so "&", "=", "+" and blanks stay data.
  void AddParameter(const std::string& key, const std::string& value);
  const std::string& Form() const { return form_; }

  // POSTs the form to url.  HttpOk: status 200, body holds the whole reply;
  // HttpFailed: not http(s), other status, a reply over kMaxReplyBytes, an
  // abort or a transport/TLS failure; HttpTimedOut; HttpUnverifiedPeer.
  // body is untouched unless HttpOk.  Ends with Close() once past the URL check.
  int Request(const std::string& url, std::string& body);

  // While *abort is true every operation of this client ends within about a
  // second as failed.  The flag must outlive the client; null: none.
  void SetAbortFlag(const std::atomic<bool>* abort) { abort_ = abort; }

  // Clears the form and ends whatever the last operation left open.
  void Close();

  // GETs url into localPath.  The file is created only after a 200 status,
  // and only when the announced length fits kMaxDownloadBytes and the disk;
  // more bytes than announced end the download as failed, and so does
  // *cancel (null: none) turning true, within about a second.
  void DownloadToFile(const std::string& url, const std::string& localPath,
                      const DownloadProgress& progress, void* context,
                      const std::atomic<bool>* cancel = nullptr);

  // The agent string sent with every request.
  static const std::string& AgentString();

  struct Handle;  // defined in HttpTransport.h, internal to the cloud layer

 private:
  std::unique_ptr<Handle> handle_;  // the libcurl easy handle, kept for connection reuse
  std::string form_;
  const std::atomic<bool>* abort_ = nullptr;
};
