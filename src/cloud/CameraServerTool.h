#pragma once
// Client of the cloud account service: sign-in (whose reply carries the
// account's camera list), camera rename, update documents and installer
// downloads.  Each of the four process-wide tools owns one HttpClient, so the
// account, firmware and update traffic never share a client.
//
// Threads: SignIn, RenameCamera, StartDownload and RunInQueue never wait: they queue
// the request for the tool's own request thread, which runs one at a time in
// the order given (they share the tool's client) and reports from there.
// So they may be called from the user-interface thread and from a callback.
// FetchText blocks its caller (never call it there).  The destructor aborts
// the running request, reports every queued one as failed and waits for the
// request thread before the client goes away.
#include <json/json.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cloud/HttpClient.h"
#include "cloud/ReplyCode.h"

// code: the reply's "ret", or one of the codes above.  message is
// MessageForCode(code).  reply lives only during the call.  Runs on the
// request thread.
using ApiCallback = std::function<void(int code, const std::string& message, const Json::Value& reply,
                                       void* context)>;

// The user text of a result code in the current language (empty for 0).
std::string MessageForCode(int code);

class CameraServerTool {
 public:
  CameraServerTool();
  virtual ~CameraServerTool();
  CameraServerTool(const CameraServerTool&) = delete;
  CameraServerTool& operator=(const CameraServerTool&) = delete;

  // Posts "email" (or "phone" when the account is no e-mail address) and
  // "pass" to userLogin.api.
  void SignIn(void* context, const std::string& account, const std::string& password,
              ApiCallback callback);
  // Posts "email", "pass", "uid", "deviceName" to updatename.api; the account
  // always goes under "email", whatever form it has.
  void RenameCamera(void* context, const std::string& account, const std::string& password,
                    const std::string& uid, const std::string& newName, ApiCallback callback);

  // POSTs an empty form to url on the calling thread; text is set only on 1.
  int FetchText(const std::string& url, std::string& text);

  // Downloads url into localPath on a thread of its own, reporting through
  // progress with context.  False (no report) for an empty url or path.
  // reuseExisting with an existing localPath reports DownloadDone, 0, 0 at once.
  // Once *cancel (null: none) is true the download ends as DownloadFailed,
  // or is reported so without starting when it is still queued.
  bool StartDownload(void* context, const std::string& url, const std::string& localPath,
                     DownloadProgress progress, bool reuseExisting,
                     std::shared_ptr<const std::atomic<bool>> cancel = {});

  // Runs work on the request thread after everything queued before it: the
  // store writes that follow a sign-in or a list refresh go there, off the
  // caller's thread and in order with the tool's replies.  skipped runs
  // instead when the tool goes away first.  False (neither runs) when the
  // request thread cannot start.
  bool RunInQueue(std::function<void()> work, std::function<void()> skipped = {});

  // True while a sign-in / rename of this tool is queued or running.
  bool SignInRunning() const { return signInsPending_.load() > 0; }
  bool RenameRunning() const { return renamesPending_.load() > 0; }

 private:
  // A queued request: run() does the work and reports; fail() reports it
  // failed without running (the tool is going away).
  struct Job {
    std::function<void()> run;
    std::function<void()> fail;
  };

  // False (job not queued, nothing reported) when the thread cannot start.
  bool Enqueue(Job job);
  void RunJobs();
  void QueueApiRequest(std::atomic<int>& pending, void* context, const std::string& endpoint,
                       std::vector<std::pair<std::string, std::string>> form, ApiCallback callback);
  static void DeliverResult(int requestResult, const std::string& body, void* context,
                            const ApiCallback& callback);

  std::atomic<bool> abort_{false};  // raised by the destructor; the client checks it
  std::mutex clientMutex_;          // one operation at a time on client_
  std::unique_ptr<HttpClient> client_;

  std::mutex queueMutex_;  // guards jobs_, stopping_ and thread_'s start
  std::condition_variable queueChanged_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // started with the first request

  std::atomic<int> signInsPending_{0};
  std::atomic<int> renamesPending_{0};
};

