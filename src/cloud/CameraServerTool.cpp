/*
 * Client for the account service: one request thread runs queued jobs in order, and clientMutex_
 * shares the single HttpClient between that thread and direct FetchText calls. Each job carries a
 * fail action that replaces its run once destruction starts, so a queued request is still answered
 * once through its callback.
 */
#include "cloud/CameraServerTool.h"

#include <sys/stat.h>

#include <system_error>

#include "cloud/CloudSettings.h"
#include "util/Log.h"
#include "util/ThreadSignalStack.h"
#include "util/Validation.h"

CameraServerTool::CameraServerTool() : client_(std::make_unique<HttpClient>()) {
  // The client watches abort_, so the destructor can cut short a request that is in progress.
  client_->SetAbortFlag(&abort_);
}

CameraServerTool::~CameraServerTool() {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    stopping_ = true;
  }
  // Set after stopping_ so the job in flight ends early; jobs still queued then get their fail
  // actions before the thread is joined.
  abort_ = true;
  queueChanged_.notify_all();
  // The request thread uses the client, so it ends before the client goes.
  if (thread_.joinable()) thread_.join();
  client_->Close();
  client_.reset();
}

bool CameraServerTool::Enqueue(Job job) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  // The first job starts the request thread; if the thread cannot be created, the job is not
  // queued and false tells the caller to report the failure itself.
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] {
        ThreadSignalStack signalStack;
        RunJobs();
      });
    } catch (const std::system_error&) {
      return false;
    }
  }
  jobs_.push_back(std::move(job));
  queueChanged_.notify_one();
  return true;
}

void CameraServerTool::RunJobs() {
  for (;;) {
    Job job;
    bool run = true;
    {
      std::unique_lock<std::mutex> lock(queueMutex_);
      queueChanged_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, nothing left to report
      job = std::move(jobs_.front());
      jobs_.pop_front();
      run = !stopping_;
    }
    if (run) job.run();
    else if (job.fail) job.fail();
  }
}

bool CameraServerTool::RunInQueue(std::function<void()> work, std::function<void()> skipped) {
  return Enqueue(Job{std::move(work), std::move(skipped)});
}

void CameraServerTool::QueueApiRequest(std::atomic<int>& pending, void* context, const std::string& endpoint,
                                       std::vector<std::pair<std::string, std::string>> form,
                                       ApiCallback callback) {
  const std::string url = CloudApiBase() + endpoint;
  // The callback is shared so the run and fail actions hold one copy; RunJobs invokes only one of
  // them per job.
  auto shared = std::make_shared<ApiCallback>(std::move(callback));
  // pending counts unanswered requests: it is raised here and lowered once, by run, by fail or
  // below. It is captured by reference, so it must outlive the job.
  ++pending;
  Job job;
  job.run = [this, &pending, context, url, form = std::move(form), shared] {
    std::string body;
    int result;
    {
      std::lock_guard<std::mutex> lock(clientMutex_);
      client_->Close();
      for (const auto& [key, value] : form) client_->AddParameter(key, value);
      result = client_->Request(url, body);
    }
    DeliverResult(result, body, context, *shared);
    --pending;
  };
  job.fail = [&pending, context, shared] {
    DeliverResult(HttpFailed, std::string(), context, *shared);
    --pending;
  };
  if (!Enqueue(std::move(job))) {
    --pending;
    // Without a request thread, the callback gets kCloudNoReply at once on the caller's thread,
    // with an empty message rather than MessageForCode's.
    if (*shared) (*shared)(kCloudNoReply, std::string(), Json::Value(), context);
  }
}

void CameraServerTool::SignIn(void* context, const std::string& account, const std::string& password,
                              ApiCallback callback) {
  QueueApiRequest(signInsPending_, context, "userLogin.api",
                  {{IsEmailText(account) ? "email" : "phone", account}, {"pass", password}},
                  std::move(callback));
}

void CameraServerTool::RenameCamera(void* context, const std::string& account, const std::string& password,
                                    const std::string& uid, const std::string& newName,
                                    ApiCallback callback) {
  QueueApiRequest(renamesPending_, context, "updatename.api",
                  {{"email", account}, {"pass", password}, {"uid", uid}, {"deviceName", newName}},
                  std::move(callback));
}

void CameraServerTool::DeliverResult(int requestResult, const std::string& body, void* context,
                                     const ApiCallback& callback) {
  if (!callback) return;
  int code = kCloudNoReply;
  Json::Value reply;
  switch (requestResult) {
    case HttpOk: code = ResultCodeOfReply(body, reply); break;
    case HttpTimedOut: code = kCloudTimedOut; break;
    case HttpUnverifiedPeer: code = kCloudUnverifiedServer; break;
    default: break;
  }
  // An answer that arrived without a valid "ret" is reported as no reply, and its parsed body is
  // dropped so the callback can use none of it.
  if (code == kCloudNoReply && requestResult == HttpOk) {
    WriteLog("Cloud reply without a valid \"ret\" refused");
    reply = Json::Value();  // nothing of it may be used
  }
  callback(code, MessageForCode(code), reply, context);
}

// Runs on the caller's thread and waits on clientMutex_ while a queued request holds the client;
// returns 1 on HttpOk, else 0.
int CameraServerTool::FetchText(const std::string& url, std::string& text) {
  std::lock_guard<std::mutex> lock(clientMutex_);
  client_->Close();
  return client_->Request(url, text) == HttpOk ? 1 : 0;
}

bool CameraServerTool::StartDownload(void* context, const std::string& url, const std::string& localPath,
                                     DownloadProgress progress, bool reuseExisting,
                                     std::shared_ptr<const std::atomic<bool>> cancel) {
  if (url.empty() || localPath.empty()) return false;
  struct stat info;
  // With reuseExisting, any file already at localPath counts as finished: DownloadDone is reported
  // on the caller's thread with zero sizes and nothing is fetched.
  if (reuseExisting && ::stat(localPath.c_str(), &info) == 0) {
    if (progress) progress(DownloadDone, localPath, 0, 0, context);
    return true;
  }
  Job job;
  job.run = [this, context, url, localPath, progress, cancel] {
    // A download cancelled while it waited in the queue reports DownloadFailed without touching
    // the network; the same flag also goes to DownloadToFile.
    if (cancel && cancel->load()) {
      if (progress) progress(DownloadFailed, localPath, 0, 0, context);
      return;
    }
    std::lock_guard<std::mutex> lock(clientMutex_);
    client_->Close();
    client_->DownloadToFile(url, localPath, progress, context, cancel.get());
  };
  job.fail = [context, localPath, progress] {
    if (progress) progress(DownloadFailed, localPath, 0, 0, context);
  };
  if (!Enqueue(std::move(job))) {
    if (progress) progress(DownloadFailed, std::string(), 0, 0, context);
    return false;
  }
  return true;
}
