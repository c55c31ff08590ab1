#pragma once
// Client of the cloud account service: sign-in (whose reply carries the
// account's camera list), camera rename, update documents and installer
// downloads.  Each of the four process-wide tools owns one HttpClient, so the
// account, firmware and update traffic never share a client.
//
// Threads: SignIn, RenameCamera and StartDownload return at once and report
// on a thread of their own; FetchText blocks its caller.  One request at a
// time per tool: a new SignIn/RenameCamera first waits for the tool's
// previous sign-in or rename thread, a new StartDownload for its previous
// download (they share the tool's client).  The destructor waits for every
// request thread before the client goes away.
#include <json/json.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "cloud/HttpClient.h"

// code: the reply's "ret", 100 for a time-out, -1 for no reply.  message is
// MessageForCode(code) (empty when the request thread could not start).
// reply lives only during the call.  Runs on the request thread.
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
  bool StartDownload(void* context, const std::string& url, const std::string& localPath,
                     DownloadProgress progress, bool reuseExisting);

  // True while a sign-in / rename thread of this tool has not finished.
  bool SignInRunning() const { return signInThread_.running.load(); }
  bool RenameRunning() const { return renameThread_.running.load(); }

 private:
  // The last request thread of one kind; `running` drops when its work ends.
  struct ThreadRecord {
    std::thread thread;
    std::atomic<bool> running{false};
    void Wait();
  };

  void StartRequest(ThreadRecord& record, void* context, const std::string& endpoint,
                    ApiCallback callback);
  void DeliverResult(int requestResult, const std::string& body, void* context,
                     const ApiCallback& callback);

  std::unique_ptr<HttpClient> client_;
  ThreadRecord signInThread_;
  ThreadRecord renameThread_;
  ThreadRecord downloadThread_;
};

// The four tools, one per kind of traffic.  Created by CreateCloudTools at
// start-up (each unless it exists) and destroyed in the same order.
extern std::unique_ptr<CameraServerTool> accountTool;
extern std::unique_ptr<CameraServerTool> firmwareVersionTool;
extern std::unique_ptr<CameraServerTool> firmwareNotesTool;
extern std::unique_ptr<CameraServerTool> updateTool;

void CreateCloudTools();
void DestroyCloudTools();
